#include "DbFixture.h"

#include "DbError.h"
#include "Query.h"
#include "Transaction.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tervo;
using tervo::db::Query;
using tervo::db::Transaction;

namespace {

class TransactionTest : public test::DbTest {
protected:
    /// One lot row; statements through the station's own query objects.
    static void inserir(int id)
    {
        Query q;
        q.Add(QStringLiteral("insert into tervo_pcp.lote_separacao (id_lote_separacao, sequencia_lote) values (:id, :id)"));
        q.ParamByName(QStringLiteral("id")) = id;
        q.ExecSQL();
    }
    /// The same row sent ahead (collected by the transaction's end).
    static void enviar(int id)
    {
        Query q;
        q.Add(QStringLiteral("insert into tervo_pcp.lote_separacao (id_lote_separacao, sequencia_lote) values (:id, :id)"));
        q.ParamByName(QStringLiteral("id")) = id;
        q.Enviar();
    }
    QString ids()
    {
        const db::ResultSet rs =
            database->execute(QStringLiteral("select id_lote_separacao from tervo_pcp.lote_separacao order by 1"), {});
        QStringList out;
        for (const auto &row : rs.rows)
            out << row[0].toString();
        return out.join(u',');
    }
};

} // namespace

TEST_P(TransactionTest, CommittedWorkStandsAndAScopeLeftWithoutCommitLeavesNothing)
{
    {
        Transaction t;
        inserir(1);
        inserir(2);
        t.Commit();
    }
    try {
        Transaction t;
        inserir(3);
        inserir(1);  // duplicate key: the error leaves the scope
        t.Commit();
        FAIL() << "the duplicate key was accepted";
    } catch (const db::DatabaseError &) {
    }
    EXPECT_EQ(ids(), QStringLiteral("1,2"));
    EXPECT_FALSE(Transaction::abertaNestaThread());
    // The connection is usable again at once.
    inserir(4);
    EXPECT_EQ(ids(), QStringLiteral("1,2,4"));
}

TEST_P(TransactionTest, ANestedScopeIsASavepointWhoseFailureSparesTheOuterWork)
{
    {
        Transaction caixa;
        inserir(1);
        try {
            Transaction passo;
            inserir(2);
            Query falha;
            falha.Add(QStringLiteral("select no_such_column from tervo_pcp.lote_separacao"));
            falha.Open();
            passo.Commit();
        } catch (const db::DatabaseError &) {
        }
        {
            Transaction passo;
            inserir(3);
            passo.Commit();
        }
        // On PostgreSQL the failed statement would have spoilt everything after it.
        inserir(4);
        caixa.Commit();
    }
    EXPECT_EQ(ids(), QStringLiteral("1,3,4"));
    {
        Transaction caixa;
        inserir(5);
        {
            Transaction passo;
            inserir(6);
            passo.Commit();
        }
        // The outer scope ends without commit: the released savepoint goes with it.
    }
    EXPECT_EQ(ids(), QStringLiteral("1,3,4"));
}

TEST_P(TransactionTest, OtherThreadsWaitForTheScopeAndNeverSlipIntoIt)
{
    std::mutex m;
    std::condition_variable cv;
    bool outraTerminou = false;
    std::thread outra;
    {
        Transaction t;
        inserir(1);
        outra = std::thread([&] {
            inserir(2);  // a statement of another thread, e.g. the window's
            std::lock_guard lock(m);
            outraTerminou = true;
            cv.notify_all();
        });
        // Had it slipped in, it would end now and this rollback would take its row along.
        std::unique_lock lock(m);
        EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return outraTerminou; }))
            << "a statement of another thread ran inside the open transaction";
        lock.unlock();
        t.Rollback();
    }
    outra.join();
    EXPECT_EQ(ids(), QStringLiteral("2"));
}

TEST_P(TransactionTest, ScopesEndInOrderAndOnlyOnce)
{
    Transaction t;
    inserir(1);
    t.Commit();
    EXPECT_THROW(t.Commit(), db::Error);
    EXPECT_THROW(t.Rollback(), db::Error);
    EXPECT_EQ(ids(), QStringLiteral("1"));
    EXPECT_THROW(Transaction(QStringLiteral("Nenhum_Banco")), db::Error);
}

TEST_P(TransactionTest, BulkWorkThroughTheComponentIsOneTransaction)
{
    EXPECT_THROW(database->transaction([&] {
        inserir(1);
        throw db::Error(QStringLiteral("falha no meio"));
    }),
                 db::Error);
    database->transaction([&] { inserir(2); });
    EXPECT_EQ(ids(), QStringLiteral("2"));
}

TEST_P(TransactionTest, StatementsSentAheadShareOneWaitAndTheFirstOnesErrorFailsTheCommit)
{
    const bool servidor = GetParam() == test::Backend::Postgres;
    const QString contar = QStringLiteral("select count(*) n from tervo_pcp.lote_separacao where sequencia_lote < :ate");
    {
        // The statements prepared once, so that only the waits of the work itself are counted below.
        Transaction primeira;
        enviar(100);
        database->execute(contar, {{QStringLiteral("ate"), 1}});
    }
    const auto antes = database->counts();
    {
        Transaction caixa;
        enviar(1);
        enviar(2);
        Query conta;
        conta.Add(contar);
        conta.ParamByName(QStringLiteral("ate")) = 3;
        conta.Enviar();
        conta.Open();  // the answer sent ahead: the rows written before it are seen
        EXPECT_EQ(conta.FieldByName(QStringLiteral("n")).AsInteger(), 2);
        conta.ParamByName(QStringLiteral("ate")) = 2;
        conta.Enviar();
        conta.ParamByName(QStringLiteral("ate")) = 9;  // changed after it was sent: run again
        conta.Open();
        EXPECT_EQ(conta.FieldByName(QStringLiteral("n")).AsInteger(), 2);
        caixa.Commit();
    }
    // BEGIN, two writes and a read in one wait, the read that changed in another, the COMMIT in a third.
    EXPECT_EQ(database->counts().roundTrips - antes.roundTrips, servidor ? 3u : 0u);
    EXPECT_EQ(ids(), QStringLiteral("1,2"));

    // A write sent ahead fails: its own error, not the refusals after it, fails the commit; nothing stands.
    try {
        Transaction caixa;
        enviar(3);
        enviar(1);
        enviar(4);
        inserir(5);
        caixa.Commit();
        ADD_FAILURE() << "the duplicate key was committed";
    } catch (const db::DatabaseError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("aborted"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("não confirmada"))) << e.message().toStdString();
    }
    EXPECT_EQ(ids(), QStringLiteral("1,2"));

    // Inside a step that tolerates its failure, the step's end collects it: the outer work goes on.
    {
        Transaction caixa;
        enviar(6);
        try {
            Transaction passo;
            enviar(2);
            passo.Commit();
            ADD_FAILURE() << "the step's duplicate key went unnoticed";
        } catch (const db::DatabaseError &) {
        }
        enviar(7);
        caixa.Commit();
    }
    EXPECT_EQ(ids(), QStringLiteral("1,2,6,7"));
    // Outside a transaction a write runs at once.
    enviar(8);
    EXPECT_EQ(ids(), QStringLiteral("1,2,6,7,8"));
    EXPECT_FALSE(Transaction::abertaNestaThread());
}

TEST_P(TransactionTest, ASentStatementsFailureStopsTheWorkAndEveryLaterStatementTellsItsOwnCause)
{
    inserir(1);
    // A duplicate sent ahead, then a statement never prepared on this connection:
    // the duplicate is what fails the work, on either backend.
    try {
        Transaction caixa;
        enviar(1);
        database->execute(QStringLiteral("select count(*) + 7 n from tervo_pcp.lote_separacao where sequencia_lote > :s"),
                          {{QStringLiteral("s"), 0}});
        inserir(2);
        caixa.Commit();
        ADD_FAILURE() << "the duplicate key went unnoticed";
    } catch (const db::DatabaseError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("aborted"))) << e.message().toStdString();
    }
    EXPECT_EQ(ids(), QStringLiteral("1"));
    if (GetParam() != test::Backend::Sqlite) {
        // The next block's own failure, not the one before it, is what its refusals report.
        try {
            Transaction caixa;
            database->execute(QStringLiteral("select count(*) n from tervo_pcp.lote_separacao"), {});  // the BEGIN answered
            try {
                // Fails as it runs (a statement the server cannot prepare spoils nothing).
                database->execute(QStringLiteral("select 1 / (count(*) - count(*)) z from tervo_pcp.lote_separacao"), {});
            } catch (const db::DatabaseError &) {
            }
            enviar(20);
            database->execute(QStringLiteral("select count(*) n from tervo_pcp.lote_separacao"), {});
            caixa.Commit();
            ADD_FAILURE() << "a spoilt block was committed";
        } catch (const db::DatabaseError &e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("duplicate"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("aborted"))) << e.message().toStdString();
        }
        EXPECT_EQ(ids(), QStringLiteral("1"));
        return;
    }
    // SQLite ends the whole transaction itself on some errors: nothing after one may run.
    exec(QStringLiteral("CREATE TRIGGER tervo_teste_desfaz BEFORE INSERT ON \"tervo_pcp.lote_separacao\" "
                        "WHEN NEW.id_lote_separacao = 3 BEGIN SELECT RAISE(ROLLBACK, 'desfeita'); END"));
    EXPECT_THROW(
        {
            Transaction caixa;
            inserir(10);
            enviar(3);
            inserir(11);
            caixa.Commit();
        },
        db::DatabaseError);
    EXPECT_EQ(ids(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TransactionTest, TERVO_BACKENDS);
