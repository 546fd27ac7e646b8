#include "SqliteRoutines.h"

#include "OracleFunctions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <vector>

namespace tervo::db {

namespace {

using State = SqliteBackend::SessionState;

QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultVariant(sqlite3_context *ctx, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        sqlite3_result_null(ctx);
    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        sqlite3_result_int64(ctx, v.toLongLong());
    else if (v.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, v.toDouble());
    else
        resultText(ctx, v.toString());
}

QVariant argVariant(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default:
        return argText(v);
    }
}

State *state(sqlite3_context *ctx) { return static_cast<State *>(sqlite3_user_data(ctx)); }

/// Runs a statement from inside a routine on the routine's own connection.
/// Returns the first column of the first row; sets an error on failure.
bool runInner(sqlite3_context *ctx, const char *sql, const std::vector<QVariant> &args,
              QVariant *first = nullptr)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return false;
    }
    for (int i = 0; i < int(args.size()); ++i) {
        const QVariant &a = args[i];
        if (!a.isValid() || a.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Int)
            sqlite3_bind_int64(st, i + 1, a.toLongLong());
        else if (a.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, a.toDouble());
        else {
            const QByteArray b = a.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && first) {
        sqlite3_value *v = sqlite3_column_value(st, 0);
        *first = argVariant(v);
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// --- Oracle functions -----------------------------------------------------

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, nowText()); }

void fnUser(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, state(ctx)->user); }

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString name = argText(argv[0]).toLower();
    QVariant v;
    if (!runInner(ctx, "update \"tervo.sequencia\" set valor = valor + incremento where nome = ?1 returning valor",
                  {name}, &v))
        return;
    if (!v.isValid()) {
        const QByteArray msg = QStringLiteral("sequence %1 does not exist").arg(name).toUtf8();
        sqlite3_result_error(ctx, msg.constData(), -1);
        return;
    }
    sqlite3_result_int64(ctx, v.toLongLong());
}

void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;  // DECODE matches Null with Null
    if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT))
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    return argText(a) == argText(b);
}

void fnDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (sameValue(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
    } else if (t == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    } else if (t == SQLITE_FLOAT) {
        const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
        const double f = std::pow(10.0, places);
        sqlite3_result_double(ctx, std::trunc(sqlite3_value_double(argv[0]) * f) / f);
    } else {
        const QDateTime dt = parseDateTimeText(argText(argv[0]));
        if (!dt.isValid()) {
            sqlite3_result_error(ctx, "ORA-01858: a non-numeric character was found where a numeric was expected", -1);
            return;
        }
        resultText(ctx, QDateTime(dt.date(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && argc == 3 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        // The number model with its NLS characters (Oracle's default ones without them).
        QChar decimal = u'.';
        QChar group = u',';
        oracleNumericCharacters(argText(argv[2]), &decimal, &group);
        resultText(ctx, oracleFormatNumber(sqlite3_value_double(argv[0]), argText(argv[1]), decimal, group));
        return;
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || argc < 2) {
        resultText(ctx, argText(argv[0]));
        return;
    }
    const QDateTime dt = parseDateTimeText(argText(argv[0]));
    resultText(ctx, dt.isValid() ? oracleFormatDate(dt, argText(argv[1])) : argText(argv[0]));
}

/// RPAD as PostgreSQL has it: cut to the width or filled up to it (blanks by default).
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 largura = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const QString enchimento = argc > 2 ? argText(argv[2]) : QStringLiteral(" ");
    QString texto = argText(argv[0]).left(largura);
    while (texto.size() < largura && !enchimento.isEmpty())
        texto += enchimento.left(largura - texto.size());
    resultText(ctx, texto);
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = argc > 1 ? oracleParseDate(argText(argv[0]), argText(argv[1]))
                                  : parseDateTimeText(argText(argv[0]));
    if (!dt.isValid()) {
        sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
        return;
    }
    resultText(ctx, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL || t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    bool ok = false;
    const QString s = argText(argv[0]).trimmed();
    const qlonglong i = s.toLongLong(&ok);
    if (ok) {
        sqlite3_result_int64(ctx, i);
        return;
    }
    const double d = s.toDouble(&ok);
    if (!ok) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return;
    }
    sqlite3_result_double(ctx, d);
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double b = sqlite3_value_double(argv[1]);
    if (b == 0) {  // Oracle: MOD(a, 0) is a
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) % sqlite3_value_int64(argv[1]));
    else
        sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(argv[0]), b));
}

// --- Package variables and routines --------------------------------------

// Package state lives in the connection's temporary table, so it outlasts
// every backend object that adopts the connection, as Oracle's lasts the session.
constexpr const char *kEmpresa = "tervo.pkg_tervo.empresa";

void setSessionValue(sqlite3_context *ctx, const QString &name, const QVariant &value)
{
    if (runInner(ctx, "insert or replace into temp.sessao_pacote (nome, valor) values (?1, ?2)", {name, value}))
        sqlite3_result_null(ctx);
}

void fnSetPackageVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    setSessionValue(ctx, argText(argv[0]).toLower(), argVariant(argv[1]));
}

void fnPackageVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant v;
    if (runInner(ctx, "select valor from temp.sessao_pacote where nome = ?1", {argText(argv[0]).toLower()}, &v))
        resultVariant(ctx, v);
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    setSessionValue(ctx, QString::fromLatin1(kEmpresa), qlonglong(sqlite3_value_int64(argv[0])));
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    QVariant v;
    if (runInner(ctx, "select valor from temp.sessao_pacote where nome = ?1", {QString::fromLatin1(kEmpresa)}, &v))
        sqlite3_result_int64(ctx, v.isValid() ? v.toLongLong() : 1);  // never set: company 1
}

void fnNoop(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_null(ctx); }

void fnHabilitarPapel(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant ok;
    if (!runInner(ctx, "select tervo__verificar_senha_papel(?1)", {argVariant(argv[0])}, &ok))
        return;
    if (ok.toLongLong() != 1) {
        sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role 'TERVO_USER'", -1);
        return;
    }
    sqlite3_result_null(ctx);
}

void fnVerificarSenhaPapel(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant stored;
    if (!runInner(ctx, "select senha_papel_sha256 from \"tervo.config_papel\" limit 1", {}, &stored))
        return;
    // No password configured: the role is open, as a fresh installation's.
    const QString given = QString::fromLatin1(
        QCryptographicHash::hash(argText(argv[0]).toUtf8(), QCryptographicHash::Sha256).toHex());
    const bool ok = !stored.isValid() || stored.toString().isEmpty()
                    || stored.toString().compare(given, Qt::CaseInsensitive) == 0;
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

void fnMensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString raw = argText(argv[0]);
    QVariant wording;
    if (!runInner(ctx,
                  "select mensagem from \"tervo.mensagem_erro\" where instr(?1, padrao) > 0 "
                  "order by length(padrao) desc, id_mensagem_erro limit 1",
                  {raw}, &wording))
        return;
    resultText(ctx, wording.isValid() ? wording.toString() : raw);
}

void fnVisualizaOpTurno(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An order bound to a shift is visible only while that shift runs.
    QVariant v;
    if (!runInner(ctx,
                  "select case when t.hora_inicio_turno is null or t.hora_fim_turno is null then 1 "
                  "when strftime('%H:%M', 'now', 'localtime') between t.hora_inicio_turno "
                  "and t.hora_fim_turno then 1 else 0 end "
                  "from \"tervo_pcp.tabela_pcp\" t where t.id_tabela_pcp = ?1",
                  {argVariant(argv[0])}, &v))
        return;
    sqlite3_result_int(ctx, v.isValid() ? v.toInt() : 1);
}

void fnSituacaoTabelaPcp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant v;
    if (!runInner(ctx,
                  "select case situacao when 'I' then 'Iniciada' when 'F' then 'Finalizada' "
                  "when 'C' then 'Cancelada' else 'Programada' end "
                  "from \"tervo_pcp.tabela_pcp\" where id_tabela_pcp = ?1",
                  {argVariant(argv[0])}, &v))
        return;
    resultVariant(ctx, v);
}

void fnSetarPortaSerialBalanca(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (runInner(ctx,
                 "update \"tervo_pcp.parametro_balanca_item\" set porta = ?2 "
                 "where id_parametro_balanca_item = ?1",
                 {argVariant(argv[0]), argVariant(argv[1])}))
        sqlite3_result_null(ctx);
}

void fnSetarDataUtilizacao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (runInner(ctx, "update \"tervo_ven.layout_exp\" set data_utilizacao = ?2 where id_layout_exp = ?1",
                 {argVariant(argv[0]), nowText()}))
        sqlite3_result_null(ctx);
}

void fnGravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Pending rows of the failed posting become the visible list.
    if (runInner(ctx,
                 "insert into \"tervo_fis.inconsistencia_contabilizacao\" (codigo_empresa, data, chave, "
                 "especie, documento, descricao_erro) select codigo_empresa, data, chave, especie, "
                 "documento, descricao_erro from \"tervo_fis.inconsistencia_pendente\"",
                 {})
        && runInner(ctx, "delete from \"tervo_fis.inconsistencia_pendente\"", {}))
        sqlite3_result_null(ctx);
}

void fnIncluirContaCorrenteLote(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::vector<QVariant> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argVariant(argv[i]));
    if (runInner(ctx,
                 "insert into \"tervo_pcp.conta_corrente_lote\" (id_conta_corrente_lote, id_lote_entrada, "
                 "id_documento, id_item_documento, id_nota_fiscal, id_item_nota_fiscal, id_ordem, "
                 "sequencial_produto, codigo_almoxarifado, numero_caixa, data_producao, peso, id_lote_origem, "
                 "tipo_movimento, especie_movimento, observacao, estorno, quantidade, data_criacao) values "
                 "(ora_nextval('tervo_pcp.sq_conta_corrente_lote'), ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                 "?11, ?12, ?13, ?14, ?15, ?16, ?17, ora_sysdate())",
                 args))
        sqlite3_result_null(ctx);
}

// The lowest change counter that a production record the calling statement does
// not see yet can carry: writers draw it under the file's write lock, in commit
// order, and this reads it within the caller's own read.
void fnHorizonteVersao(sqlite3_context *ctx, int, sqlite3_value **)
{
    QVariant v;
    if (runInner(ctx,
                 "select valor + 1 from \"tervo.sequencia\" where nome = 'tervo_pcp.sq_versao_producao_automatica'",
                 {}, &v))
        sqlite3_result_int64(ctx, v.isValid() ? v.toLongLong() : 0);
}

struct Fn {
    const char *name;
    int argc;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

const Fn kFunctions[] = {
    {"ora_sysdate", 0, fnSysdate, false},
    {"ora_user", 0, fnUser, false},
    {"ora_nextval", 1, fnNextval, false},
    {"nvl", 2, fnNvl, true},
    {"decode", -1, fnDecode, true},
    {"trunc", 1, fnTrunc, true},
    {"trunc", 2, fnTrunc, true},
    {"to_char", 1, fnToChar, true},
    {"to_char", 2, fnToChar, true},
    {"to_char", 3, fnToChar, true},
    {"rpad", 2, fnRpad, true},
    {"rpad", 3, fnRpad, true},
    {"to_date", 1, fnToDate, true},
    {"to_date", 2, fnToDate, true},
    {"to_number", 1, fnToNumber, true},
    {"mod", 2, fnMod, true},
    {"ora_set_package_var", 2, fnSetPackageVar, false},
    {"ora_package_var", 1, fnPackageVar, false},
    {"tervo__pkg_tervo__set_empresa", 1, fnSetEmpresa, false},
    {"tervo__pkg_tervo__get_empresa", 0, fnGetEmpresa, false},
    {"tervo__set_nls_parameters", 0, fnNoop, false},
    {"tervo__habilitar_papel", 1, fnHabilitarPapel, false},
    {"tervo__verificar_senha_papel", 1, fnVerificarSenhaPapel, false},
    {"tervo__pkg_erro__mensagem_erro", 1, fnMensagemErro, false},
    {"tervo_pcp__pkg_linha_producao__visualizaopturno", 1, fnVisualizaOpTurno, false},
    {"tervo_pcp__pkg_historico_horas_tabela_pcp__situacao_tabela_pcp", 1, fnSituacaoTabelaPcp, false},
    {"tervo_pcp__pkg_parametro_balanca_item__setar_porta_serial_balanca", 2, fnSetarPortaSerialBalanca, false},
    {"tervo_ven__pkg_layout_exp__setar_data_utilizacao", 1, fnSetarDataUtilizacao, false},
    {"tervo_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, fnGravaInconsistencia, false},
    {"tervo_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, fnNoop, false},
    // A box's transaction already holds the file's write lock (BEGIN IMMEDIATE).
    {"tervo_pcp__pkg_lote_separacao__bloquear_dia", 1, fnNoop, false},
    {"tervo_pcp__pkg_conta_corrente_lote__incluir", 17, fnIncluirContaCorrenteLote, false},
    {"tervo_pcp__pkg_producao_automatica__horizonte_versao", 0, fnHorizonteVersao, false},
};

} // namespace

void registerSqliteRoutines(sqlite3 *db, State *st)
{
    for (const Fn &f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, st, f.fn, nullptr, nullptr, nullptr);
    }
}

void unregisterSqliteRoutines(sqlite3 *db)
{
    for (const Fn &f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace tervo::db
