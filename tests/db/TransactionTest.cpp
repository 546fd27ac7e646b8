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

INSTANTIATE_TEST_SUITE_P(Backends, TransactionTest, TERVO_BACKENDS);
