// The same generated Oracle expressions on SQLite and on PostgreSQL, through
// the station's own layer: every one must print alike (or fail on both).
#include "DbFixture.h"
#include "GeradorOracle.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "PostgresBackend.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"

#include <random>

using namespace tervo;

namespace {

class DialectDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::postgresTestServer().isEmpty())
            GTEST_SKIP() << "TERVO_TEST_PG_URL not set: no PostgreSQL server to compare with";
        sqlite = std::make_unique<db::Database>(QStringLiteral("Diferencial_Sqlite"));
        sqlite->attachBackend(db::SqliteBackend::open(dir.filePath(QStringLiteral("d.db")), QStringLiteral("TERVO"), true));
        schema::installSchema(*sqlite);
        postgres = std::make_unique<db::Database>(QStringLiteral("Diferencial_Postgres"));
        postgres->attachBackend(db::PostgresBackend::open(test::createPostgresDatabase(false, &pgName)));
    }

    void TearDown() override
    {
        postgres.reset();
        if (!pgName.isEmpty())
            test::dropPostgresDatabase(pgName);
    }

    /// The value as the station prints it; "<null>", or "<erro>" when the statement failed.
    static QString resultado(db::Database &d, const QString &expressao)
    {
        try {
            const db::ResultSet rs = d.execute(QStringLiteral("select ") + expressao + QStringLiteral(" r from dual"), {});
            const QVariant &v = rs.rows.value(0).value(0);
            return db::isNullValue(v) ? QStringLiteral("<null>") : db::variantToText(v);
        } catch (const db::DatabaseError &) {
            return QStringLiteral("<erro>");
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<db::Database> sqlite, postgres;
    QString pgName;
};

} // namespace

TEST_F(DialectDifferentialTest, GeneratedExpressionsGiveTheSameTextOnBothBackends)
{
    // A fixed seed; another (TERVO_DIFERENCIAL_SEMENTE, TERVO_DIFERENCIAL_CASOS) explores further.
    const QString semente = qEnvironmentVariable("TERVO_DIFERENCIAL_SEMENTE");
    std::mt19937 aleatorio(semente.isEmpty() ? 20261215u : semente.toUInt());
    test::GeradorOracle gerador([&aleatorio] { return std::uint32_t(aleatorio()); });
    const int kCasos = qEnvironmentVariableIntValue("TERVO_DIFERENCIAL_CASOS") > 0
                           ? qEnvironmentVariableIntValue("TERVO_DIFERENCIAL_CASOS")
                           : 3000;
    int diferentes = 0, erros = 0, nulos = 0;
    for (int i = 0; i < kCasos; ++i) {
        const QString e = gerador.expressao();
        const QString a = resultado(*sqlite, e);
        const QString b = resultado(*postgres, e);
        if (a == u"<erro>")
            ++erros;
        if (a == u"<null>")
            ++nulos;
        if (a != b && ++diferentes <= 25)
            ADD_FAILURE() << "case " << i << ": " << e.toStdString() << "\n  SQLite:     " << a.toStdString()
                          << "\n  PostgreSQL: " << b.toStdString();
    }
    EXPECT_EQ(diferentes, 0) << "of " << kCasos << " expressions";
    std::printf("%d expressions: %d null, %d failed on both\n", kCasos, nulos, erros);
    // Most cases compute something: errors (zero divisors, dates out of range) are the exception.
    EXPECT_LT(erros, kCasos / 5);
}
