/*
 * Parameterised tests that run Oracle forms on each backend in TERVO_BACKENDS and compare the
 * results with Oracle's text. The number-model test checks two paths against the same expected
 * string: to_char evaluated on the backend, and db::oracleFormatNumber called directly in C++. A
 * db::Query checks RPAD, TRIM and quoted upper-case column names. Another checks that an empty
 * result still reports each column's kind.
 */
#include "DbFixture.h"

#include "OracleFunctions.h"
#include "Query.h"

using namespace tervo;

namespace {
class OracleFormsTest : public test::DbTest {};
} // namespace

TEST_P(OracleFormsTest, NumberModelsGiveTheSameTextOnBothBackends)
{
    const struct {
        double valor;
        const char *modelo;
        const char *texto;
    } casos[] = {
        {12.5, "9990D00", "   12,50"},
        {12.5, "FM9990D00", "12,50"},
        {12.5, "FM9990D99", "12,5"},
        {12, "FM9990D99", "12,"},
        {-12.5, "9990D00", "  -12,50"},
        {-12.5, "FM9990D00", "-12,50"},
        {0.5, "990D00", "   0,50"},
        {0.5, "999D99", "    ,50"},
        {0, "999", "   0"},
        {7, "000", " 007"},
        {1234567.891, "9G999G990D00", " 1.234.567,89"},
        {1234.5, "9G999G990D00", "     1.234,50"},
        {1234.5, "FM9G999G990D00", "1.234,50"},
        {2.675, "FM990D00", "2,68"},
        {24.45, "FM999990D000", "24,450"},
        // A number too wide for its model: every position of the model, sign included, is a '#'.
        {12345, "999", "####"},
    };
    // A single row is inserted once; each case only updates its numero, so every select returns
    // exactly one value.
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero) values (1, 0)"));
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.valor));
        exec(QStringLiteral("update tervo.clausula_in set numero = :v"), {{QStringLiteral("v"), c.valor}});
        // The NLS argument makes the decimal mark a comma and the group mark a dot, matching u','
        // and u'.' at 199. For example, 1234.5 with FM9G999G990D00 gives "1.234,50" on both paths.
        const QString sql = QStringLiteral("select to_char(numero, :modelo, 'NLS_NUMERIC_CHARACTERS='',.''') from "
                                           "tervo.clausula_in");
        EXPECT_EQ(scalar(sql, {{QStringLiteral("modelo"), QString::fromLatin1(c.modelo)}}).toString(),
                  QString::fromUtf8(c.texto));
        EXPECT_EQ(db::oracleFormatNumber(c.valor, QString::fromLatin1(c.modelo), u',', u'.'), QString::fromUtf8(c.texto));
    }
}

TEST_P(OracleFormsTest, RpadTrimAndQuotedUpperCaseNames)
{
    // RPAD and its cut count characters, so the multi-byte ç still gives "Peç" for a length of 3.
    exec(QStringLiteral("insert into tervo.clausula_in (chave, caracter) values (1, 'Peças')"));
    db::Query q;
    // Quoted "CARACTER" must resolve to the subquery's lower-case column caracter.
    q.Add(QStringLiteral("SELECT RPAD(\"CARACTER\", 8) AS X1, RPAD(\"CARACTER\", 3) AS X2, TRIM('  a b  ') AS X3,"));
    q.Add(QStringLiteral("       RPAD('it''s', 6) AS X4"));
    q.Add(QStringLiteral("  FROM (select chave, caracter from tervo.clausula_in)"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("X1")).AsString(), QStringLiteral("Peças   "));
    EXPECT_EQ(q.FieldByName(QStringLiteral("X2")).AsString(), QStringLiteral("Peç"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("X3")).AsString(), QStringLiteral("a b"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("X4")).AsString(), QStringLiteral("it's  "));
}

TEST_P(OracleFormsTest, ResultSetsTellEachColumnsKindEvenWithoutRows)
{
    db::Query q;
    // This test inserts no row, so the kinds can only come from the statement itself.
    q.Add(QStringLiteral("select chave, numero, data, caracter from tervo.clausula_in where chave = -1"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    ASSERT_EQ(q.Rows().kinds.size(), 4);
    // Kind 0 (chave) is not checked.
    EXPECT_EQ(q.Rows().kinds[1], db::FieldKind::Float);
    EXPECT_EQ(q.Rows().kinds[2], db::FieldKind::DateTime);
    EXPECT_EQ(q.Rows().kinds[3], db::FieldKind::Text);
}

// Each TEST_P runs once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, OracleFormsTest, TERVO_BACKENDS);
