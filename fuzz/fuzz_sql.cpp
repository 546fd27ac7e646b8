// The SQL tokenizer and the translation of the station's Oracle SQL for both backends.
#include "Fuzz.h"

#include "DbError.h"
#include "Dialect.h"
#include "GeradorOracle.h"
#include "SqlTokenizer.h"

using namespace tervo;
using namespace tervo::db;

namespace {

/// The tokens cover the text exactly, in order, none empty.
void verificarTokens(const QString &sql, const QVector<SqlToken> &tokens)
{
    const QStringView texto(sql);  // views, not copies: the check must not cost more than the tokenizing
    qsizetype pos = 0;
    for (const SqlToken &t : tokens) {
        if (t.kind == SqlToken::Kind::Param) {
            FUZZ_CHECK(!t.text.isEmpty() && texto.mid(pos, 1) == u":" && texto.mid(pos + 1, t.text.size()) == t.text);
            pos += t.text.size() + 1;
        } else if (t.kind == SqlToken::Kind::Punct && t.text == u":" && texto.mid(pos, 2) == u"::") {
            pos += 2;  // a doubled colon stands for one literal colon
        } else {
            FUZZ_CHECK(!t.text.isEmpty() && texto.mid(pos, t.text.size()) == t.text);
            pos += t.text.size();
        }
    }
    FUZZ_CHECK(pos == sql.size());
}

QStringList literais(const QVector<SqlToken> &tokens)
{
    QStringList out;
    for (const SqlToken &t : tokens)
        if (t.kind == SqlToken::Kind::String && t.text != u"''")  // Oracle's empty text is null: no text to keep
            out << t.text;
    return out;
}

QStringList literais(const QString &sql) { return literais(tokenizeSql(sql)); }

/// Whether every literal ends with its quote (an even count: doubled ones are text).
bool fechados(const QStringList &literais)
{
    for (const QString &l : literais)
        if (l.count(u'\'') % 2 != 0)
            return false;
    return true;
}

/// Whether `parte` appears in `todo` in order, gaps allowed.
bool subsequencia(const QStringList &parte, const QStringList &todo)
{
    qsizetype i = 0;
    for (const QString &s : todo)
        if (i < parte.size() && s == parte[i])
            ++i;
    return i == parte.size();
}

/// Whether every text of `parte` appears in `todo`, as often, in any order.
bool contidos(QStringList parte, const QStringList &todo)
{
    for (const QString &s : todo)
        parte.removeOne(s);
    return parte.isEmpty();
}

/// The translation, or the error that refused it (the dialect refuses what it cannot honour).
struct Traducao {
    QVector<PreparedStatement> comandos;
    QString erro;
};

Traducao traduzir(const QString &sql, BackendKind kind)
{
    try {
        return {prepareStatements(sql, kind), {}};
    } catch (const Error &e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return {{}, e.message()};
    }
}

bool iguais(const Traducao &a, const Traducao &b)
{
    if (a.erro != b.erro || a.comandos.size() != b.comandos.size())
        return false;
    for (qsizetype i = 0; i < a.comandos.size(); ++i) {
        const PreparedStatement &x = a.comandos[i], &y = b.comandos[i];
        if (x.text != y.text || x.parameters != y.parameters || x.tiposColunas != y.tiposColunas
            || x.derivados.size() != y.derivados.size())
            return false;
        for (qsizetype d = 0; d < x.derivados.size(); ++d)
            if (x.derivados[d].posicao != y.derivados[d].posicao || x.derivados[d].nls != y.derivados[d].nls)
                return false;
    }
    return true;
}

/// A statement of the dialect's grammar drawn from the input's bytes: its expressions
/// reach the rewriting of operators, models and dates, which raw bytes seldom do.
QString gerado(const std::uint8_t *data, size_t size)
{
    size_t pos = 0;
    test::GeradorOracle gerador([&]() -> std::uint32_t {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (pos < size ? data[pos++] : 0u);
        return v;
    });
    return QStringLiteral("select ") + gerador.expressao() + QStringLiteral(" r, ") + gerador.expressao()
           + QStringLiteral(" s from dual");
}

void verificarTraducao(const QString &sql, const QStringList &literaisEntrada)
{
    for (const BackendKind kind : {BackendKind::Sqlite, BackendKind::Postgres}) {
        const Traducao ta = traduzir(sql, kind);
        const Traducao tb = traduzir(sql, kind);
        // The same statement translates the same way every time, refusal included.
        FUZZ_CHECK(iguais(ta, tb));
        const QVector<PreparedStatement> &a = ta.comandos;
        const QVector<PreparedStatement> &b = tb.comandos;
        FUZZ_CHECK(a.size() == b.size());
        QStringList literaisSaida;
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The same statement translates the same way every time.
            FUZZ_CHECK(a[i].text == b[i].text && a[i].parameters == b[i].parameters);
            // One placeholder per name, besides those bound to a plan compiled from a name's value.
            QStringList proprios = a[i].parameters;
            for (qsizetype d = a[i].derivados.size() - 1; d >= 0; --d) {
                const int posicao = a[i].derivados[d].posicao;
                FUZZ_CHECK(posicao >= 0 && posicao < a[i].parameters.size());
                proprios[posicao].clear();
            }
            for (const QString &p : a[i].parameters)
                FUZZ_CHECK(!p.isEmpty() && p == p.toUpper());
            for (const QString &p : std::as_const(proprios))
                FUZZ_CHECK(p.isEmpty() || proprios.count(p) == 1);
            literaisSaida += literais(a[i].text);
        }
        // Text inside string literals is never changed, dropped or reordered; only
        // DECODE, whose subject is evaluated once ahead of its cases, moves it.
        // (A literal left open to the end of the text is no literal: the
        // statement is wrong whatever the translation makes of it.)
        if (ta.erro.isEmpty() && fechados(literaisEntrada))
            FUZZ_CHECK(sql.contains(u"decode", Qt::CaseInsensitive) ? contidos(literaisEntrada, literaisSaida)
                                                                    : subsequencia(literaisEntrada, literaisSaida));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVector<SqlToken> tokens = tokenizeSql(sql);
    verificarTokens(sql, tokens);
    verificarTraducao(sql, literais(tokens));
    const QString expressao = gerado(data, size);
    verificarTraducao(expressao, literais(expressao));
    return 0;
}
