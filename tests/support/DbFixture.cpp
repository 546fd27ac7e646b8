/*
 * Provides the per-test databases behind DbTest. SQLite tests get a new file in the test's
 * temporary directory with the schema installed each time. PostgreSQL tests instead copy one of
 * two template databases, plain and demo, on the server in TERVO_TEST_PG_URL. The templates are
 * built at most once per process through call_once, and across processes under an advisory lock.
 * Each test then gets its own randomly named copy, which TearDown drops. A template build error is
 * stored and rethrown to every later PostgreSQL test.
 */
#include "DbFixture.h"

#include "ConnectionUrl.h"
#include "DbError.h"
#include "PostgresBackend.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QUrl>
#include <QUuid>

#include <mutex>

namespace tervo::test {

std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

QString postgresTestServer() { return qEnvironmentVariable("TERVO_TEST_PG_URL"); }

namespace {

// Only the URL path is replaced, so host, port, user and query options of the server URL carry
// over to the named database.
QString withDatabase(const QString &serverUrl, const QString &dbName)
{
    QUrl u(serverUrl);
    u.setPath(u'/' + dbName);
    return u.toString();
}

// Each call opens its own connection to the database named in the server URL itself.
void adminExec(const QString &sql)
{
    auto admin = db::PostgresBackend::open(postgresTestServer());
    admin->executeScript(sql);
}

// Written only inside makeTemplates, which call_once runs once, and read afterwards by
// createPostgresDatabase.
std::once_flag g_templatesOnce;
QString g_templateError;
QString g_templateBase;

/// Templates named after what they hold (schema, routines, demo data, today's
/// date), so test processes running side by side share them and a changed
/// schema gets fresh ones. An advisory lock lets one process build them.
void makeTemplates()
{
    try {
        // The name is the first 12 hex digits (48 bits) of a SHA-1 over the three schema resources
        // and the ISO date, so any change to them or a new day gives new template names.
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const char *res : {":/tervo/schema/tables.schema", ":/tervo/schema/postgres_routines.sql",
                                ":/tervo/schema/demo_data.sql"}) {
            QFile f{QString::fromLatin1(res)};
            f.open(QIODevice::ReadOnly);
            h.addData(f.readAll());
        }
        h.addData(QDate::currentDate().toString(Qt::ISODate).toLatin1());
        g_templateBase = QStringLiteral("tervo_tpl_") + QString::fromLatin1(h.result().toHex().left(12));
        auto admin = db::PostgresBackend::open(postgresTestServer());
        // The lock is held across both the existence check and the build, so a second process
        // waits here and then finds the finished templates.
        admin->executeScript(QStringLiteral("select pg_advisory_lock(724201)"));
        for (const bool demo : {false, true}) {
            const QString name = g_templateBase + (demo ? QStringLiteral("_demo") : QString());
            const auto exists = admin->execute({QStringLiteral("select 1 from pg_database where datname = $1"),
                                                {QStringLiteral("N")}},
                                               {name});
            if (!exists.rows.isEmpty())
                continue;
            // The database is built under a _wip name and renamed only when complete, so the final
            // name never refers to a half-built template. A _wip left by an interrupted run is
            // dropped first.
            const QString building = name + QStringLiteral("_wip");
            admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
            admin->executeScript(QStringLiteral("CREATE DATABASE %1").arg(building));
            {
                db::Database d(QStringLiteral("tervo_template_setup"));
                d.attachBackend(db::PostgresBackend::open(withDatabase(postgresTestServer(), building)));
                schema::installSchema(d);
                if (demo)
                    schema::loadDemoData(d, QStringLiteral("/tmp/tervo-test-labels"));
            }
            admin->executeScript(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
        admin->executeScript(QStringLiteral("select pg_advisory_unlock(724201)"));
    } catch (const db::Error &e) {
        g_templateError = e.message();
    }
}

} // namespace

QString createPostgresDatabase(bool demo, QString *name)
{
    std::call_once(g_templatesOnce, makeTemplates);
    if (!g_templateError.isEmpty())
        throw db::Error(g_templateError);
    *name = QStringLiteral("tervo_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                  .arg(*name, g_templateBase + (demo ? QStringLiteral("_demo") : QString())));
    return withDatabase(postgresTestServer(), *name);
}

void dropPostgresDatabase(const QString &name)
{
    try {
        // WITH (FORCE) ends any connections still open. Errors are swallowed so that teardown
        // never throws.
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (...) {
    }
}

void DbTest::SetUp()
{
    database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    if (GetParam() == Backend::Sqlite) {
        m_url = tempDir.filePath(QStringLiteral("test.db"));
        database->attachBackend(db::SqliteBackend::open(m_url, QStringLiteral("TERVO"), true));
        schema::installSchema(*database);
        if (withDemoData())
            schema::loadDemoData(*database, tempDir.filePath(QStringLiteral("etiquetas")));
        return;
    }
    // GTEST_SKIP returns from SetUp, and gtest then skips the test body.
    if (postgresTestServer().isEmpty())
        GTEST_SKIP() << "TERVO_TEST_PG_URL not set: no PostgreSQL server for this test";
    m_url = createPostgresDatabase(withDemoData(), &m_pgDatabase);
    database->attachBackend(db::PostgresBackend::open(m_url));
}

void DbTest::TearDown()
{
    // The fixture's own connection is closed before its database is dropped.
    database.reset();
    if (!m_pgDatabase.isEmpty())
        dropPostgresDatabase(m_pgDatabase);
}

QVariant DbTest::scalar(const QString &sql, const QHash<QString, QVariant> &values)
{
    const db::ResultSet rs = database->execute(sql, values);
    // A query that returns no rows gives a null QVariant.
    return rs.rows.isEmpty() ? QVariant() : rs.rows[0][0];
}

void DbTest::exec(const QString &sql, const QHash<QString, QVariant> &values) { database->execute(sql, values); }

} // namespace tervo::test
