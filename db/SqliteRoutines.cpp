/*
 * Registers scalar functions on a SQLite connection so that statements written for Oracle can call
 * Oracle built-ins (dates, numbers, text, NLS settings) and the station's package routines. Each
 * callback reads its sqlite3_value arguments, converts them as Oracle would (dates are kept as
 * date-time text), and sets either a result or an error on the context. Every callback gets the
 * same SessionState pointer as user data, which holds the user, the NLS settings and the compiled
 * session date format. Package variables live in the connection's temp.sessao_pacote table
 * instead. Models given as constant arguments are compiled once per statement and cached through
 * SQLite auxdata.
 */
#include "SqliteRoutines.h"

#include "DbError.h"
#include "ModeloFormato.h"
#include "OracleFunctions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tervo::db {

namespace {

using State = SqliteBackend::SessionState;

// Passes the byte length explicitly, so the whole UTF-8 text is read, including any embedded NUL.
// A NULL value yields an empty string.
QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because `b` is destroyed when
// this function returns.
void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Both Int and LongLong become SQLite integers and Double becomes a real. Any other valid type is
// sent as its text, for example a bool is sent as "true".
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

// The inverse of resultVariant. NULL becomes an invalid QVariant, which callers test with
// isValid(). Blobs fall into the default branch and are read as text.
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

// This is the SessionState pointer that registerSqliteRoutines passed as user data for every
// function.
State *state(sqlite3_context *ctx) { return static_cast<State *>(sqlite3_user_data(ctx)); }

/// Runs a statement from inside a routine on the routine's own connection.
/// Returns the first column of the first row; sets an error on failure.
bool runInner(sqlite3_context *ctx, const char *sql, const std::vector<QVariant> &args,
              QVariant *first = nullptr)
{
    // Uses the handle of the calling statement's connection, so the inner statement sees the same
    // open transaction and the same temp tables. The statement is prepared again on every call and
    // is never cached.
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return false;
    }
    // SQLite parameters are numbered from 1, so args[0] binds to ?1, args[1] to ?2, and so on.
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
    // Only column 0 of the first row is captured. If there is no row, `*first` is left as it was,
    // and callers pass an invalid QVariant so they can detect that case.
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && first) {
        // The value is converted to a QString or number right away, because a column value becomes
        // invalid on the next sqlite3_step.
        sqlite3_value *v = sqlite3_column_value(st, 0);
        *first = argVariant(v);
    }
    // The remaining rows are stepped through so the statement runs to its end and an error at any
    // row is still reported.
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

// Uses local time. The result has the same text form that argData and lerDataHoraTexto read back.
QString nowText()
{
    DataHora d = DataHora::de(QDateTime::currentDateTime());
    d.micro = 0;  // SYSDATE is to the second
    return textoDataHora(d);
}

// --- Oracle functions -----------------------------------------------------

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, nowText()); }

// The session user that the backend put in SessionState.
void fnUser(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, state(ctx)->user); }

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The name is lowercased before lookup, so the case used in the statement does not matter.
    const QString name = argText(argv[0]).toLower();
    QVariant v;
    if (!runInner(ctx, "update \"tervo.sequencia\" set valor = valor + incremento where nome = ?1 returning valor",
                  {name}, &v))
        return;
    // An invalid value here means the UPDATE matched no row, so no sequence with that name exists.
    if (!v.isValid()) {
        const QByteArray msg = QStringLiteral("sequence %1 does not exist").arg(name).toUtf8();
        sqlite3_result_error(ctx, msg.constData(), -1);
        return;
    }
    sqlite3_result_int64(ctx, v.toLongLong());
}

// Returns the chosen argument unchanged, keeping its SQLite type, so an integer stays an integer
// and text stays text.
void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// --- Values as Oracle's types ----------------------------------------------

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Passes the UTF-8 byte length explicitly instead of relying on a NUL terminator.
void resultError(sqlite3_context *ctx, const QString &msg)
{
    const QByteArray b = msg.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

/// A number argument; text is converted as Oracle converts it. False (with the error set) when it is none.
bool argNumero(sqlite3_context *ctx, sqlite3_value *v, double *out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = double(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(v);
        return true;
    default: {
        bool ok = false;
        *out = argText(v).trimmed().toDouble(&ok);
        if (!ok)
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return ok;
    }
    }
}

/// A date argument (the stored date-time text). False (with the error set) when it is none.
bool argData(sqlite3_context *ctx, sqlite3_value *v, DataHora *out)
{
    // Only text that parses as the stored date-time form counts as a date. Unparseable text gives
    // ORA-01861, and every non-text type gives ORA-00932. Callers test for NULL before calling
    // this.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        if (const auto d = lerDataHoraTexto(argText(v))) {
            *out = *d;
            return true;
        }
        sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
        return false;
    }
    sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER", -1);
    return false;
}

/// Whether a value is a date: date-time text, as dates are kept.
bool eData(sqlite3_value *v)
{
    // Used to choose between the date and number meaning of an operand. Numeric text such as "42"
    // fails the parse and is therefore not a date.
    return sqlite3_value_type(v) == SQLITE_TEXT && lerDataHoraTexto(argText(v)).has_value();
}

void resultNumero(sqlite3_context *ctx, const Fixo &f)
{
    // Whole values stay integers, as the database gives back whole numbers.
    if (std::all_of(f.fracao.begin(), f.fracao.end(), [](char c) { return c == '0'; }) && f.inteiros.size() < 18) {
        // The 18-digit limit keeps the value within qint64, whose maximum has 19 digits. For
        // example inteiros "125" with fracao "00" gives the integer 125, and empty integer digits
        // give 0.
        const qint64 v = f.inteiros.isEmpty() ? 0 : f.inteiros.toLongLong();
        sqlite3_result_int64(ctx, f.negativo ? -v : v);
        return;
    }
    sqlite3_result_double(ctx, f.valor());
}

/// A computed number: whole values stay integers (as the other backend gives them back whole).
void resultDecimal(sqlite3_context *ctx, double v)
{
    // For example 6.0 is returned as the integer 6 and 2.5 stays a real. Magnitudes of 1e15 and
    // above stay reals even when they are whole.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

void resultData(sqlite3_context *ctx, const DataHora &d)
{
    // Any year outside 1..9999 is rejected with Oracle's out-of-range error, instead of being
    // written as date text that lerDataHoraTexto could not read back.
    if (d.ano < 1 || d.ano > 9999) {
        sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
        return;
    }
    resultText(ctx, textoDataHora(d));
}

/// Compiled forms kept with the statement for as long as SQLite keeps a constant argument.
template <typename T>
const T *cacheado(sqlite3_context *ctx, int arg)
{
    // Returns null on the first row, or whenever SQLite has discarded what was kept. The cache is
    // kept separately for each argument index.
    return static_cast<const T *>(sqlite3_get_auxdata(ctx, arg));
}

/// The compiled form of argument `arg`: the one kept from an earlier row, or
/// `compilar()` now (held in `local` for this row, a copy kept for the next).
template <typename T, typename F>
const T *compilado(sqlite3_context *ctx, int arg, std::unique_ptr<T> &local, F compilar)
{
    // On later rows with the same constant argument, this returns the form compiled earlier and
    // skips `compilar` entirely.
    if (const T *c = cacheado<T>(ctx, arg))
        return c;
    // If `compilar` throws, the exception reaches the caller before anything is cached.
    local = compilar();
    // SQLite may discard auxdata at any time, even before set_auxdata returns. It therefore gets
    // its own copy, and the row keeps using `local`, which stays valid until the caller returns.
    sqlite3_set_auxdata(ctx, arg, new T(*local), [](void *x) { delete static_cast<T *>(x); });
    return local.get();
}

// A TO_CHAR model compiled both as a date model and as a number model. The kind of the first
// argument can differ from row to row, so a compile error is stored as a message and raised only
// when that kind is actually used.
struct ModeloToChar {
    std::optional<ModeloData> data;
    QString erroData;
    std::optional<ModeloNumero> numero;
    QString erroNumero;
};

std::unique_ptr<ModeloToChar> compilarToChar(const QString &texto)
{
    // Each compile is tried separately, so a model that is valid only for dates still yields a
    // usable `data` form.
    auto m = std::make_unique<ModeloToChar>();
    try {
        m->data = compilarModeloData(texto);
    } catch (const Error &e) {
        m->erroData = e.message();
    }
    try {
        m->numero = compilarModeloNumero(texto);
    } catch (const Error &e) {
        m->erroNumero = e.message();
    }
    return m;
}

/// The `nlsparam` argument at `arg`, or none.
bool argNls(sqlite3_context *ctx, int argc, sqlite3_value **argv, int arg, NlsArgumento *out)
{
    // An absent or NULL nlsparam leaves `*out` at its defaults and is not an error. Only a parse
    // failure returns false, with the error already set.
    if (argc <= arg || isNull(argv[arg]))
        return true;
    try {
        std::unique_ptr<NlsArgumento> local;
        *out = *compilado(ctx, arg, local,
                          [&] { return std::make_unique<NlsArgumento>(lerNlsArgumento(argText(argv[arg]))); });
    } catch (const Error &e) {
        resultError(ctx, e.message());
        return false;
    }
    return true;
}

/// The session's date format compiled, again only when ALTER SESSION changed it.
State::FormatoCompilado &formatoSessao(State *st)
{
    // When the session's format text has changed since the last compile, emplace resets every
    // compiled form. TO_CHAR and TO_DATE then fill `saida`, `entrada` and `expressao` lazily, each
    // on its first use.
    if (!st->formato || st->formato->texto != st->nls.formatoData) {
        st->formato.emplace();
        st->formato->texto = st->nls.formatoData;
    }
    return *st->formato;
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // This is a reference into the shared state, so a later ALTER SESSION on this connection is
    // seen by the next call.
    const NlsSessao &nls = state(ctx)->nls;
    if (isNull(argv[0]) || (argc > 1 && (isNull(argv[1]) || sqlite3_value_bytes(argv[1]) == 0))) {
        sqlite3_result_null(ctx);  // a null or empty model gives null, as in Oracle
        return;
    }
    // The choice between the date path and the number path is made per row, from the value itself.
    const bool data = eData(argv[0]);
    if (argc == 1) {
        if (data) {
            // The dereference is safe because eData has just confirmed that the text parses.
            const DataHora d = *lerDataHoraTexto(argText(argv[0]));
            try {
                State::FormatoCompilado &f = formatoSessao(state(ctx));
                // Compiled once per session format. If compilation throws, `saida` stays empty and
                // the next call tries again.
                if (!f.saida)
                    f.saida = compilarModeloData(f.texto);
                resultText(ctx, formatarData(d, *f.saida, nls.nomes()));
            } catch (const Error &e) {
                resultError(ctx, e.message());
            }
            return;
        }
        double v = 0;
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
            sqlite3_result_value(ctx, argv[0]);  // TO_CHAR of text is the text
        else if (argNumero(ctx, argv[0], &v))
            resultText(ctx, textoNumero(v, nls.decimal));
        return;
    }
    NlsArgumento arg;
    // The nlsparam is argument 2. Its parsed form is cached under that argument index, while the
    // model is cached under index 1.
    if (!argNls(ctx, argc, argv, 2, &arg))
        return;
    std::unique_ptr<ModeloToChar> local;
    const ModeloToChar *m = compilado(ctx, 1, local, [&] { return compilarToChar(argText(argv[1])); });
    if (data) {
        if (!m->data)
            return resultError(ctx, m->erroData);
        const DataHora d = *lerDataHoraTexto(argText(argv[0]));
        // Month and day names given in the nlsparam take precedence over the session's names.
        resultText(ctx, formatarData(d, *m->data, arg.nomes ? *arg.nomes : nls.nomes()));
        return;
    }
    double v = 0;
    if (!argNumero(ctx, argv[0], &v))
        return;
    // The number model is checked only after the value is known to be numeric, so a text that is
    // not a number reports ORA-01722 first.
    if (!m->numero)
        return resultError(ctx, m->erroNumero);
    resultText(ctx, formatarNumero(v, *m->numero, nls, arg));
}

// A TO_DATE or TO_TIMESTAMP model together with the regular expression that matches input against
// it, cached per statement under argument 1.
struct ModeloToDate {
    ModeloEntrada modelo;
    QRegularExpression re;
};

void toDate(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool timestamp)
{
    const NlsSessao &nls = state(ctx)->nls;
    // An empty string counts as NULL here, as it does in Oracle, for both the value and the model.
    if (isNull(argv[0]) || sqlite3_value_bytes(argv[0]) == 0 || (argc > 1 && (isNull(argv[1]) || sqlite3_value_bytes(argv[1]) == 0))) {
        sqlite3_result_null(ctx);
        return;
    }
    NlsArgumento arg;
    if (!argNls(ctx, argc, argv, 2, &arg))
        return;
    try {
        const auto compilar = [&] {
            auto m = std::make_unique<ModeloToDate>();
            // The lambda is only ever called when a model argument is present, so the
            // session-format fallback in it is never taken.
            m->modelo = compilarModeloEntrada(argc > 1 ? argText(argv[1]) : nls.formatoData, timestamp);
            m->re = expressaoEntrada(m->modelo);
            return m;
        };
        if (argc == 1) {
            // Without a model the session's date format is read, compiled while it stays the same.
            State::FormatoCompilado &f = formatoSessao(state(ctx));
            // Slot 0 holds the TO_DATE form of the session format and slot 1 the TO_TIMESTAMP
            // form, because the two compile the same text differently.
            const int i = timestamp ? 1 : 0;
            if (!f.entrada[i]) {
                ModeloEntrada e = compilarModeloEntrada(f.texto, timestamp);
                f.expressao[i] = expressaoEntrada(e);
                // The entry is moved in only after its expression has been built, so a throw from
                // compilarModeloEntrada or expressaoEntrada leaves the slot empty and it is
                // retried on the next call.
                f.entrada[i] = std::move(e);
            }
            resultData(ctx, lerData(argText(argv[0]), f.expressao[i], f.entrada[i]->campos, nls.nomes(),
                                    QDate::currentDate()));
            return;
        }
        std::unique_ptr<ModeloToDate> local;
        // Both a model compile error and a parse error are thrown as Error and reported through
        // the shared catch below.
        const ModeloToDate *m = compilado(ctx, 1, local, compilar);
        resultData(ctx, lerData(argText(argv[0]), m->re, m->modelo.campos, arg.nomes ? *arg.nomes : nls.nomes(),
                                QDate::currentDate()));
    } catch (const Error &e) {
        resultError(ctx, e.message());
    }
}

// TO_DATE reads the input with the date model.
void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv) { toDate(ctx, argc, argv, false); }
// TO_TIMESTAMP reads the input with the timestamp model, using the second compiled slot.
void fnToTimestamp(sqlite3_context *ctx, int argc, sqlite3_value **argv) { toDate(ctx, argc, argv, true); }

/// TRUNC and ROUND: of a number to places, of a date to a unit.
void truncOuRound(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool truncar)
{
    // A NULL value or a NULL second argument gives NULL, for dates and numbers alike.
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (eData(argv[0])) {
        try {
            // A date with no unit is truncated or rounded to the day ("DD").
            const QString unidade = argc > 1 ? unidadeData(argText(argv[1])) : QStringLiteral("DD");
            const DataHora d = *lerDataHoraTexto(argText(argv[0]));
            resultData(ctx, truncar ? truncarData(d, unidade) : arredondarData(d, unidade));
        } catch (const Error &e) {
            resultError(ctx, e.message());
        }
        return;
    }
    // The number of places is cut toward zero, so ROUND(2.567, 1.9) uses one place and gives 2.6.
    double v = 0, casas = 0;
    if (!argNumero(ctx, argv[0], &v) || (argc > 1 && !argNumero(ctx, argv[1], &casas)))
        return;
    // The value passes through Decimal15 and fixar, and resultNumero returns whole results as
    // integers. For example TRUNC(7.9) gives the integer 7.
    resultNumero(ctx, fixar(Decimal15::de(v), int(std::trunc(casas)), truncar));
}

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOuRound(ctx, argc, argv, true); }
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOuRound(ctx, argc, argv, false); }

/// Oracle's division: exact, and an error for a zero divisor.
void fnDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Division here follows Oracle: NULL in either operand gives NULL, and a zero divisor is an
    // error rather than NULL.
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!argNumero(ctx, argv[0], &a) || !argNumero(ctx, argv[1], &b))
        return;
    if (b == 0) {
        sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
        return;
    }
    // Whole quotients become integers: 10/5 gives 2, while 10/4 gives the real 2.5.
    resultDecimal(ctx, quocienteDecimal(a, b));
}

/// date + days (either order of the operands is given date first).
void fnDataMais(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The date must be the first argument. A number in the first position fails argData with
    // ORA-00932.
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    DataHora d;
    double dias = 0;
    // argNumero is evaluated only when the date parsed, so at most one error is set.
    if (argData(ctx, argv[0], &d) && argNumero(ctx, argv[1], &dias))
        resultData(ctx, somarDias(d, dias));
}

/// date - days, or date - date in days.
void fnDataMenos(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    DataHora d;
    if (!argData(ctx, argv[0], &d))
        return;
    // Subtracting two dates gives the difference in days as a real, with a fraction when the times
    // differ. Otherwise the second operand is a number of days.
    if (eData(argv[1])) {
        sqlite3_result_double(ctx, diasEntre(d, *lerDataHoraTexto(argText(argv[1]))));
        return;
    }
    double dias = 0;
    if (argNumero(ctx, argv[1], &dias))
        resultData(ctx, somarDias(d, -dias));
}

/// + of operands whose kind the statement did not tell: dates (date-time text) add days, numbers add.
void fnMais(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Each operand is classified by parsing its text. Two dates are rejected, as Oracle rejects
    // them.
    const bool dataA = eData(argv[0]), dataB = eData(argv[1]);
    if (dataA && dataB) {
        sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
        return;
    }
    if (dataA || dataB) {
        // Whichever side holds the date, the other side is taken as the number of days.
        DataHora d = *lerDataHoraTexto(argText(argv[dataA ? 0 : 1]));
        double dias = 0;
        if (argNumero(ctx, argv[dataA ? 1 : 0], &dias))
            resultData(ctx, somarDias(d, dias));
        return;
    }
    // sqlite3_value_numeric_type applies numeric affinity, so the text '5' plus '3' also takes
    // this exact integer path and gives 8.
    qint64 inteiro = 0;
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER
        && !__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &inteiro)) {
        // When the sum would overflow qint64, for example the largest value plus 1, this branch is
        // skipped and the double path below is used.
        sqlite3_result_int64(ctx, inteiro);
        return;
    }
    double a = 0, b = 0;
    if (argNumero(ctx, argv[0], &a) && argNumero(ctx, argv[1], &b))
        resultDecimal(ctx, somaDecimal(a, b));
}

/// - of operands whose kind the statement did not tell: a date less days, days between dates, numbers.
void fnMenos(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // A date on the left makes this date arithmetic, so the call is handed to fnDataMenos.
    if (eData(argv[0])) {
        fnDataMenos(ctx, 2, argv);
        return;
    }
    // A number minus a date has no meaning and is rejected.
    if (eData(argv[1])) {
        sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE", -1);
        return;
    }
    qint64 inteiro = 0;
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER
        && !__builtin_sub_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &inteiro)) {
        sqlite3_result_int64(ctx, inteiro);
        return;
    }
    double a = 0, b = 0;
    if (argNumero(ctx, argv[0], &a) && argNumero(ctx, argv[1], &b))
        resultDecimal(ctx, somaDecimal(a, -b));
}

/// * of numbers: exact whole products, else the decimal product at 15 digits.
void fnVezes(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 inteiro = 0;
    // An integer product that would overflow, such as 2^40 times 2^40, falls through to
    // produtoDecimal.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER
        && !__builtin_mul_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &inteiro)) {
        sqlite3_result_int64(ctx, inteiro);
        return;
    }
    double a = 0, b = 0;
    if (argNumero(ctx, argv[0], &a) && argNumero(ctx, argv[1], &b))
        resultDecimal(ctx, produtoDecimal(a, b));
}

void fnAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    DataHora d;
    double n = 0;
    // The month count is passed as a double, so a fractional count reaches adicionarMeses as it
    // is.
    if (argData(ctx, argv[0], &d) && argNumero(ctx, argv[1], &n))
        resultData(ctx, adicionarMeses(d, n));
}

void fnLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DataHora d;
    // NULL gives NULL. Non-date input gets the error that argData sets.
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else if (argData(ctx, argv[0], &d))
        resultData(ctx, ultimoDiaDoMes(d));
}

void fnMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DataHora a, b;
    // Both dates must parse. The result is always a real.
    if (isNull(argv[0]) || isNull(argv[1]))
        sqlite3_result_null(ctx);
    else if (argData(ctx, argv[0], &a) && argData(ctx, argv[1], &b))
        sqlite3_result_double(ctx, mesesEntre(a, b));
}

/// ALTER SESSION SET name = value ...: the session's NLS settings.
void fnAlterSession(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The settings are changed on a copy and written back only after every pair succeeds, so a bad
    // pair leaves the session exactly as it was.
    NlsSessao nls = state(ctx)->nls;
    try {
        // Arguments are read as name/value pairs. An odd trailing argument has no value and is
        // ignored.
        for (int i = 0; i + 1 < argc; i += 2)
            alterarSessao(nls, argText(argv[i]), argText(argv[i + 1]));
    } catch (const Error &e) {
        resultError(ctx, e.message());
        return;
    }
    state(ctx)->nls = nls;
    sqlite3_result_null(ctx);
}

/// RPAD as PostgreSQL has it: cut to the width or filled up to it (blanks by default).
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative width becomes 0. A text or real width is truncated to an integer by
    // sqlite3_value_int64, and the width counts UTF-16 units.
    const qint64 largura = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const QString enchimento = argc > 2 ? argText(argv[2]) : QStringLiteral(" ");
    QString texto = argText(argv[0]).left(largura);
    // For example rpad('ab', 5, 'xy') appends 'xy' and then 'x', giving 'abxyx'. An empty fill
    // text adds nothing, which also keeps the loop from running forever.
    while (texto.size() < largura && !enchimento.isEmpty())
        texto += enchimento.left(largura - texto.size());
    if (texto.isEmpty())
        sqlite3_result_null(ctx);  // Oracle's empty text is null
    else
        resultText(ctx, texto);
}

void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Width and fill follow the same rules as in fnRpad.
    const qint64 largura = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const QString enchimento = argc > 2 ? argText(argv[2]) : QStringLiteral(" ");
    const QString texto = argText(argv[0]).left(largura);
    QString antes;
    // For example lpad('ab', 5, 'xy') builds 'xy' and then 'xyx', giving 'xyxab'. A text longer
    // than the width is cut from its right end.
    while (antes.size() + texto.size() < largura && !enchimento.isEmpty())
        antes += enchimento.left(largura - texto.size() - antes.size());
    const QString r = antes + texto;
    if (r.isEmpty())
        sqlite3_result_null(ctx);  // Oracle's empty text is null
    else
        resultText(ctx, r);
}

/// Oracle INITCAP: each word's first letter upper case, the rest lower; words are runs of letters and digits.
void fnInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Each UTF-16 unit is handled on its own. For example "hello WORLD-x1y" becomes "Hello
    // World-X1y", because the '-' starts a new word and the '1' does not.
    QString t = argText(argv[0]);
    bool inicio = true;
    for (QChar &c : t) {
        c = inicio ? c.toUpper() : c.toLower();
        inicio = !c.isLetterOrNumber();
    }
    resultText(ctx, t);
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    // Numbers and NULL are returned unchanged, keeping their SQLite type.
    if (t == SQLITE_NULL || t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    bool ok = false;
    const QString s = argText(argv[0]).trimmed();
    // An integer parse is tried first, so "42" gives an integer, while "4.2e1" gives the real 42.
    // An empty text fails both parses and gives ORA-01722.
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
    // Only values already stored as integers take this path. Numeric text falls through to
    // restoDecimal.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 b = sqlite3_value_int64(argv[1]);
        // This also avoids the overflow of INT64_MIN % -1. For other divisors C++ % keeps the sign
        // of the dividend, so MOD(-7, 3) gives -1, as in Oracle.
        if (b == 0 || b == -1)  // Oracle: MOD(a, 0) is a; and no overflow for -1
            sqlite3_result_int64(ctx, b == 0 ? sqlite3_value_int64(argv[0]) : 0);
        else
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) % b);
        return;
    }
    double a = 0, b = 0;
    if (argNumero(ctx, argv[0], &a) && argNumero(ctx, argv[1], &b))
        sqlite3_result_double(ctx, restoDecimal(a, b));
}

// --- Package variables and routines --------------------------------------

// Package state lives in the connection's temporary table, so it outlasts
// every backend object that adopts the connection, as Oracle's lasts the session.
constexpr const char *kEmpresa = "tervo.pkg_tervo.empresa";

// The variable is written to the connection's temp table. The result is NULL on success, and
// otherwise runInner has already set the error.
void setSessionValue(sqlite3_context *ctx, const QString &name, const QVariant &value)
{
    if (runInner(ctx, "insert or replace into temp.sessao_pacote (nome, valor) values (?1, ?2)", {name, value}))
        sqlite3_result_null(ctx);
}

void fnSetPackageVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The name is lowercased, as it is in fnPackageVar, so reads and writes match whatever case a
    // statement uses.
    setSessionValue(ctx, argText(argv[0]).toLower(), argVariant(argv[1]));
}

void fnPackageVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A variable that was never set has no row, so resultVariant returns NULL.
    QVariant v;
    if (runInner(ctx, "select valor from temp.sessao_pacote where nome = ?1", {argText(argv[0]).toLower()}, &v))
        resultVariant(ctx, v);
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The company is stored under the fixed kEmpresa key, always as an integer.
    setSessionValue(ctx, QString::fromLatin1(kEmpresa), qlonglong(sqlite3_value_int64(argv[0])));
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    QVariant v;
    // A missing row and a stored NULL both produce an invalid QVariant, so either one yields
    // company 1.
    if (runInner(ctx, "select valor from temp.sessao_pacote where nome = ?1", {QString::fromLatin1(kEmpresa)}, &v))
        sqlite3_result_int64(ctx, v.isValid() ? v.toLongLong() : 1);  // never set: company 1
}

// Accepts the call and does nothing, for routines that have no work to do on SQLite.
void fnNoop(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_null(ctx); }

void fnHabilitarPapel(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant ok;
    // The check goes through SQL to the registered tervo__verificar_senha_papel, so both functions
    // must be registered on this connection.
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
    // Only one row of the configuration is read. If the table has no rows, `stored` stays invalid
    // and the role is open.
    if (!runInner(ctx, "select senha_papel_sha256 from \"tervo.config_papel\" limit 1", {}, &stored))
        return;
    // No password configured: the role is open, as a fresh installation's.
    const QString given = QString::fromLatin1(
        QCryptographicHash::hash(argText(argv[0]).toUtf8(), QCryptographicHash::Sha256).toHex());
    // The stored hex digest is compared case-insensitively with the SHA-256 hex of the given text.
    const bool ok = !stored.isValid() || stored.toString().isEmpty()
                    || stored.toString().compare(given, Qt::CaseInsensitive) == 0;
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

void fnMensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The raw message is returned unchanged when no pattern matches.
    const QString raw = argText(argv[0]);
    QVariant wording;
    // Looks for a pattern contained anywhere in the raw message. The longest matching pattern
    // wins, and ties go to the lowest id, so for patterns "AB" and "ABC" that both match, "ABC" is
    // chosen.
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
    // Shift times are compared as 'HH:MM' text with an inclusive BETWEEN against the current local
    // time. A shift missing either time counts as always running.
    if (!runInner(ctx,
                  "select case when t.hora_inicio_turno is null or t.hora_fim_turno is null then 1 "
                  "when strftime('%H:%M', 'now', 'localtime') between t.hora_inicio_turno "
                  "and t.hora_fim_turno then 1 else 0 end "
                  "from \"tervo_pcp.tabela_pcp\" t where t.id_tabela_pcp = ?1",
                  {argVariant(argv[0])}, &v))
        return;
    // An order with no row in the table counts as visible.
    sqlite3_result_int(ctx, v.isValid() ? v.toInt() : 1);
}

void fnSituacaoTabelaPcp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QVariant v;
    // Unknown codes, and a NULL situacao, map to 'Programada'.
    if (!runInner(ctx,
                  "select case situacao when 'I' then 'Iniciada' when 'F' then 'Finalizada' "
                  "when 'C' then 'Cancelada' else 'Programada' end "
                  "from \"tervo_pcp.tabela_pcp\" where id_tabela_pcp = ?1",
                  {argVariant(argv[0])}, &v))
        return;
    // An id with no row gives NULL.
    resultVariant(ctx, v);
}

void fnSetarPortaSerialBalanca(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // ?1 is the item parameter id and ?2 the port. An update that matches no row still succeeds.
    if (runInner(ctx,
                 "update \"tervo_pcp.parametro_balanca_item\" set porta = ?2 "
                 "where id_parametro_balanca_item = ?1",
                 {argVariant(argv[0]), argVariant(argv[1])}))
        sqlite3_result_null(ctx);
}

void fnSetarDataUtilizacao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Stamps the layout with the current time in date-time text form, the same value ora_sysdate
    // gives.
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
    // The 17 arguments bind in order to ?1..?17 below. The id comes from ora_nextval and the
    // creation date from ora_sysdate, so both must be registered on this connection.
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
    // One more than the sequence's current value. If the sequence row is missing, the result is 0.
    if (runInner(ctx,
                 "select valor + 1 from \"tervo.sequencia\" where nome = 'tervo_pcp.sq_versao_producao_automatica'",
                 {}, &v))
        sqlite3_result_int64(ctx, v.isValid() ? v.toLongLong() : 0);
}

// One registration entry. An argc of -1 accepts any number of arguments. `deterministic` lets
// SQLite treat calls with equal arguments as equal within a statement.
struct Fn {
    const char *name;
    int argc;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// SQLite registers each name and argument count pair separately, so every arity of ora_to_char,
// rpad and the others gets its own entry pointing at the same callback.
const Fn kFunctions[] = {
    {"ora_sysdate", 0, fnSysdate, false},
    {"ora_user", 0, fnUser, false},
    {"ora_nextval", 1, fnNextval, false},
    {"nvl", 2, fnNvl, true},
    {"ora_div", 2, fnDiv, true},
    {"ora_trunc", 1, fnTrunc, true},
    {"ora_trunc", 2, fnTrunc, true},
    {"ora_round", 1, fnRound, true},
    {"ora_round", 2, fnRound, true},
    // The session's NLS settings shape these: not deterministic across statements.
    {"ora_to_char", 1, fnToChar, false},
    {"ora_to_char", 2, fnToChar, false},
    {"ora_to_char", 3, fnToChar, false},
    {"ora_to_date", 1, fnToDate, false},
    {"ora_to_date", 2, fnToDate, false},
    {"ora_to_date", 3, fnToDate, false},
    {"ora_to_timestamp", 1, fnToTimestamp, false},
    {"ora_to_timestamp", 2, fnToTimestamp, false},
    {"ora_to_timestamp", 3, fnToTimestamp, false},
    {"ora_data_mais", 2, fnDataMais, true},
    {"ora_data_menos", 2, fnDataMenos, true},
    {"ora_mais", 2, fnMais, true},
    {"ora_vezes", 2, fnVezes, true},
    {"ora_menos", 2, fnMenos, true},
    {"add_months", 2, fnAddMonths, true},
    {"last_day", 1, fnLastDay, true},
    {"months_between", 2, fnMonthsBetween, true},
    {"ora_alter_session", -1, fnAlterSession, false},
    {"rpad", 2, fnRpad, true},
    {"rpad", 3, fnRpad, true},
    {"lpad", 2, fnLpad, true},
    {"lpad", 3, fnLpad, true},
    {"initcap", 1, fnInitcap, true},
    {"to_number", 1, fnToNumber, true},
    {"ora_mod", 2, fnMod, true},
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

// Every function receives `st` as user data, and no destructor is given for it. `st` must
// therefore stay valid for as long as the functions stay registered.
void registerSqliteRoutines(sqlite3 *db, State *st)
{
    for (const Fn &f : kFunctions) {
        // With SQLITE_UTF8, the callbacks receive text arguments as UTF-8, which is what argText
        // decodes.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, st, f.fn, nullptr, nullptr, nullptr);
    }
}

void unregisterSqliteRoutines(sqlite3 *db)
{
    // Registering the same name and argument count with null callbacks removes each function that
    // registerSqliteRoutines added.
    for (const Fn &f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace tervo::db
