/*
 * Tests how a db::Database recovers when the server ends its session; a final test uses SQLite.
 * ReconnectTest opens a raw libpq connection as the host, runs its set-up statements, and hands it
 * to a second database, estacao, through attach. The fixture's own connection then ends estacao's
 * backend with pg_terminate_backend. The tests expect the first statement after the loss to throw
 * db::ConnectionLost. They expect a later statement to reconnect with the session's settings, role
 * and company restored, an open transaction never to be continued on the new session, and
 * reconnection to back off while the server refuses. BusyFileTest checks that a SQLite file locked
 * by another handle reads as unavailable, not as a lost connection.
 */
#include "DbFixture.h"

#include "DbError.h"
#include "PostgresBackend.h"
#include "Transaction.h"

#include <QDeadlineTimer>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace tervo;

namespace {

/// A station's session (a host's connection it adopted) losing its server
/// session; the fixture's own connection plays the administrator.
class ReconnectTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // If the base fixture skipped the test, nothing more is set up.
        if (IsSkipped())
            return;
        // GTEST_SKIP in SetUp skips the test body; only PostgreSQL has a server session to lose.
        if (GetParam() != test::Backend::Postgres)
            GTEST_SKIP() << "a file has no connection to lose";
        // The host connects to the same database as the fixture. PQconnectdb returns a handle even
        // when the connection fails, so TearDown still frees it.
        host = PQconnectdb(url().toUtf8().constData());
        ASSERT_EQ(PQstatus(host), CONNECTION_OK);
    }
    void TearDown() override
    {
        // estacao is closed first, while the host handle it adopted is still allocated; then the
        // handle is freed.
        estacao.close();
        if (host)
            PQfinish(host);
        DbTest::TearDown();
    }
    /// The host's own set-up of its session, then the hand-over.
    void prepararEAdotar(const char *preparo)
    {
        // preparo may hold several statements; PQexec runs them all and returns the last one's
        // result. TUPLES_OK is accepted because set_config returns a row.
        PGresult *r = PQexec(host, preparo);
        const ExecStatusType st = PQresultStatus(r);
        ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << PQerrorMessage(host);
        PQclear(r);
        estacao.attach({db::BackendKind::Postgres, host, QString()});
    }
    // Returns the first column of the first row, or an invalid QVariant when there is none, since
    // QList::value falls back to a default.
    QVariant escalar(const QString &sql) { return estacao.execute(sql, {}).rows.value(0).value(0); }
    /// The server ends the station's session, as a restart or a cut does.
    void derrubarSessao()
    {
        // The pid is read through estacao itself, so the backend ended is estacao's and not the
        // fixture's.
        const qint64 pid = escalar(QStringLiteral("select pg_backend_pid() from dual")).toLongLong();
        // The second argument makes pg_terminate_backend wait up to 10000 ms for the backend to
        // end, so the session is gone when this returns.
        database->executeScript(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    }

    PGconn *host = nullptr;
    db::Database estacao{QStringLiteral("estacao")};
};

} // namespace

TEST_P(ReconnectTest, ALostSessionComesBackWithWhatItWasSetUpWith)
{
    // The DO block creates the role only if it is missing, so repeated runs on one server succeed.
    database->executeScript(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tervo_teste_papel') THEN "
                        "CREATE ROLE tervo_teste_papel; END IF; END $$"));
    database->executeScript(QStringLiteral("GRANT USAGE ON SCHEMA tervo TO tervo_teste_papel; "
                                           "GRANT SELECT ON ALL TABLES IN SCHEMA public TO tervo_teste_papel"));
    // Four kinds of session state: a custom setting made session-wide by the false argument, a
    // date style, an application name and a role. Each is read back after the reconnect.
    prepararEAdotar("SELECT set_config('tervo_pkg.empresa', '7', false); SET DateStyle = 'ISO, DMY'; "
                    "SET application_name = 'estacao-07'; SET ROLE tervo_teste_papel");
    const qint64 antes = escalar(QStringLiteral("select pg_backend_pid() from dual")).toLongLong();
    derrubarSessao();

    // The statement that finds the session gone fails as a lost connection; the next one opens it again.
    EXPECT_THROW(escalar(QStringLiteral("select 1 from dual")), db::ConnectionLost);
    EXPECT_TRUE(estacao.connectionLost());
    // This statement reconnects, and reads back all the set-up values plus the new backend's pid.
    const auto rs = estacao.execute(QStringLiteral("select tervo.pkg_tervo.get_empresa empresa, current_setting('DateStyle') d, "
                                                   "current_setting('application_name') a, current_user u, pg_backend_pid() p "
                                                   "from dual"),
                                    {});
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0][0].toInt(), 7) << "the session's company";
    EXPECT_EQ(rs.rows[0][1].toString(), QStringLiteral("ISO, DMY"));
    EXPECT_EQ(rs.rows[0][2].toString(), QStringLiteral("estacao-07"));
    EXPECT_EQ(rs.rows[0][3].toString(), QStringLiteral("tervo_teste_papel")) << "the role";
    // A different pid shows a new server session rather than the old one surviving.
    EXPECT_NE(rs.rows[0][4].toLongLong(), antes);
    EXPECT_FALSE(estacao.connectionLost());
    // Its scratch tables are there again, and the host's handle is the same live connection.
    estacao.execute(QStringLiteral("INSERT INTO TERVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 9 , 1001 )"), {});
    EXPECT_EQ(escalar(QStringLiteral("select count(*) from tervo.clausula_in where chave = 9")).toInt(), 1);
    EXPECT_EQ(PQstatus(host), CONNECTION_OK);
}

TEST_P(ReconnectTest, ATransactionThatLostItsSessionLeavesNothingAndIsNotContinuedOnTheNewOne)
{
    prepararEAdotar("SET application_name = 'estacao'");
    const QString inserir = QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                           "values (:id, 'caixa')");
    {
        // The transaction is bound to this scope. Inside it, every statement after the loss must
        // fail instead of reconnecting.
        db::Transaction caixa(estacao);
        estacao.execute(inserir, {{QStringLiteral("ID"), 1}});
        derrubarSessao();
        EXPECT_THROW(estacao.execute(inserir, {{QStringLiteral("ID"), 2}}), db::ConnectionLost);
        // Still inside the scope: no reconnection that would run the rest outside any transaction.
        EXPECT_THROW(estacao.execute(inserir, {{QStringLiteral("ID"), 3}}), db::ConnectionLost);
        // Commit of a transaction whose session died must throw.
        EXPECT_THROW(caixa.Commit(), db::DatabaseError);
    }
    // Outside the scope, the next statement reconnects and runs on its own.
    estacao.execute(inserir, {{QStringLiteral("ID"), 4}});
    // Id 1 went with the dead session, and ids 2 and 3 never ran, so none of them exists.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_producao_automatica < 4"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_producao_automatica = 4"))
                  .toInt(),
              1);
}

TEST_P(ReconnectTest, WhileTheServerRefusesStatementsFailAtOnceAndTheSessionReturnsWhenItAccepts)
{
    prepararEAdotar("SELECT set_config('tervo_pkg.empresa', '5', false)");
    const QString banco = scalar(QStringLiteral("select current_database() from dual")).toString();
    // From the server's own database: a database cannot close itself to connections.
    const auto admin = db::PostgresBackend::open(test::postgresTestServer());
    admin->executeScript(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(banco));
    derrubarSessao();
    EXPECT_THROW(escalar(QStringLiteral("select 1 from dual")), db::ConnectionLost);
    // The second statement's reconnect attempt is refused by the server and fails as a lost
    // connection too.
    EXPECT_THROW(escalar(QStringLiteral("select 1 from dual")), db::ConnectionLost) << "refused";
    // Straight after a refused attempt, tryReconnect returns false without connecting.
    EXPECT_FALSE(estacao.tryReconnect()) << "the back-off holds the next attempt back";
    try {
        escalar(QStringLiteral("select 1 from dual"));
        ADD_FAILURE() << "a statement ran with the server refusing the session";
    } catch (const db::ConnectionLost &e) {
        // The refusal reaches the caller with the fixed no-connection text, checked by prefix.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Sem conexão com o banco de dados"))) << e.message().toStdString();
    }
    admin->executeScript(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS true").arg(banco));
    // The loop retries every 50 ms for up to 20 seconds, since the back-off may hold attempts back
    // for a while after connections are allowed again.
    QDeadlineTimer prazo(20000);
    while (!estacao.tryReconnect() && !prazo.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(estacao.connectionLost());
    // Company 5 comes from the host's set-up, repeated on the new session.
    EXPECT_EQ(escalar(QStringLiteral("select tervo.pkg_tervo.get_empresa e from dual")).toInt(), 5);
}

TEST_P(ReconnectTest, ASessionEndedWhileIdleIsFoundBeforeItsTransactionGoesOutAndTheBoxBeginsOnANewOne)
{
    prepararEAdotar("SET application_name = 'estacao'");
    const QString inserir = QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                           "values (:id, 'caixa')");
    // The session dies while idle, before the transaction begins.
    derrubarSessao();
    {
        // Beginning the transaction must find the dead session and start on a new one, so the
        // insert and the commit succeed.
        db::Transaction caixa(estacao);
        estacao.execute(inserir, {{QStringLiteral("ID"), 1}});
        caixa.Commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_producao_automatica = 1"))
                  .toInt(),
              1);
}

TEST_P(ReconnectTest, StatementsOnTheWayWhenTheSessionIsLostFailWithItAndLeaveNothing)
{
    prepararEAdotar("SET application_name = 'estacao'");
    const QString inserir = QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                           "values (:id, 'caixa')");
    const qint64 pid = escalar(QStringLiteral("select pg_backend_pid() from dual")).toLongLong();
    {
        db::Transaction caixa(estacao);
        estacao.execute(inserir, {{QStringLiteral("ID"), 1}});
        // send queues a statement without waiting and returns a ticket; a nonzero ticket means it
        // was queued.
        const db::Ticket t = estacao.send(inserir, {{QStringLiteral("ID"), 2}});
        ASSERT_NE(t, 0u);
        // The session is ended with the pid read before the send, not through derrubarSessao,
        // which would first run a statement on estacao.
        database->executeScript(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
        // What follows the loss fails with it, sent or waited for.
        EXPECT_THROW(estacao.receive(estacao.send(inserir, {{QStringLiteral("ID"), 3}})), db::ConnectionLost);
        EXPECT_TRUE(estacao.connectionLost());
        // The statement sent before the loss fails as well.
        EXPECT_THROW(estacao.receive(t), db::DatabaseError);
        EXPECT_THROW(caixa.Commit(), db::DatabaseError);
    }
    // The next statement opens the session again and runs alone.
    estacao.execute(inserir, {{QStringLiteral("ID"), 4}});
    // None of ids 1 to 3 reached the server.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_producao_automatica < 4"))
                  .toInt(),
              0);
    // Read through estacao, which reconnects: id 4 is the only row in the table.
    EXPECT_EQ(escalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReconnectTest, TERVO_BACKENDS);

namespace {

/// A station's database file held by another process's write transaction.
class BusyFileTest : public test::DbTest {};

} // namespace

TEST_P(BusyFileTest, AFileLockedPastTheBusyTimeOutIsUnavailableAndFreeAgainOnceReleased)
{
    if (GetParam() != test::Backend::Sqlite)
        GTEST_SKIP() << "the server takes a locked row's writer in turn";
    // A 300 ms busy timeout keeps the wait for the lock short.
    exec(QStringLiteral("PRAGMA busy_timeout = 300"));
    sqlite3 *outra = nullptr;
    // A second SQLite handle on the same file. BEGIN IMMEDIATE takes the write lock and holds it
    // until the ROLLBACK below.
    ASSERT_EQ(sqlite3_open(url().toUtf8().constData(), &outra), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        // Beginning a write transaction must wait out the busy timeout and then throw
        // db::DatabaseUnavailable.
        db::Transaction caixa(*database);
        ADD_FAILURE() << "a write transaction began on a file another process holds";
    } catch (const db::DatabaseUnavailable &e) {
        // The exception must not be the lost-connection subtype, and the database must not be
        // marked as lost.
        EXPECT_EQ(dynamic_cast<const db::ConnectionLost *>(&e), nullptr) << "the file is not a lost connection";
        EXPECT_TRUE(e.message().contains(QStringLiteral("ocupado"))) << e.message().toStdString();
    }
    EXPECT_FALSE(database->connectionLost());
    sqlite3_exec(outra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outra);
    // Once the other handle releases the lock, a write transaction begins and commits normally.
    db::Transaction caixa(*database);
    exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) values (1, 'x')"));
    caixa.Commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, BusyFileTest, TERVO_BACKENDS);
