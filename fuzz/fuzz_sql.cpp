// The SQL tokenizer and the translation of the station's Oracle SQL for both backends.
#include "Fuzz.h"

#include "Dialect.h"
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
        if (t.kind == SqlToken::Kind::String)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVector<SqlToken> tokens = tokenizeSql(sql);
    verificarTokens(sql, tokens);
    const QStringList literaisEntrada = literais(tokens);
    for (const BackendKind kind : {BackendKind::Sqlite, BackendKind::Postgres}) {
        const QVector<PreparedStatement> a = prepareStatements(sql, kind);
        const QVector<PreparedStatement> b = prepareStatements(sql, kind);
        FUZZ_CHECK(a.size() == b.size());
        QStringList literaisSaida;
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The same statement translates the same way every time.
            FUZZ_CHECK(a[i].text == b[i].text && a[i].parameters == b[i].parameters);
            for (const QString &p : a[i].parameters)
                FUZZ_CHECK(!p.isEmpty() && p == p.toUpper() && a[i].parameters.count(p) == 1);
            literaisSaida += literais(a[i].text);
        }
        // Text inside string literals is never changed, dropped or reordered.
        // (A literal left open to the end of the text is no literal: the
        // statement is wrong whatever the translation makes of it.)
        if (fechados(literaisEntrada))
            FUZZ_CHECK(subsequencia(literaisEntrada, literaisSaida));
    }
    return 0;
}
