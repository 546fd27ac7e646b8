/*
 * Measures the per-connection statement cache through the counters Database::counts() exposes:
 * translated, prepared, executed, commits and round trips. Tests take a snapshot, run the same
 * text again through Query objects or Database::execute, and compare the deltas, so only the work
 * in between is counted. Other tests change what lies under a cached statement: a table is
 * recreated, the server's prepared statements are dropped with DEALLOCATE ALL, or more texts are
 * run than kCachedStatements holds. Each then checks that the results still come out right. Checks
 * on pg_prepared_statements and on forgotten statements apply only to PostgreSQL.
 */
#include "DbFixture.h"

#include "DbError.h"
#include "Query.h"
#include "Transaction.h"

using namespace tervo;
using tervo::db::Query;
using tervo::db::Transaction;

namespace {

class StatementCacheTest : public test::DbTest {
protected:
    // Snapshot of the counters; tests subtract two snapshots rather than read absolute values, so
    // statements run earlier on the connection do not matter.
    db::Database::Counts counts() const { return database->counts(); }
    bool postgres() const { return GetParam() == test::Backend::Postgres; }
    // Counts statements the server holds prepared for this session; pg_prepared_statements is a
    // PostgreSQL view, so this is only called when postgres() is true.
    qint64 preparedOnServer()
    {
        return scalar(QStringLiteral("select count(*) from pg_prepared_statements")).toLongLong();
    }
};

// One shared insert text, so repeated Query objects and exec calls all hit the same cache entry.
QString insertText() { return QStringLiteral("insert into tervo.clausula_in (chave, numero) values (:chave, :numero)"); }

} // namespace

TEST_P(StatementCacheTest, AStatementRunAgainIsNeitherTranslatedNorPreparedAgain)
{
    const auto before = counts();
    Query ins;
    ins.Add(insertText());
    // Five runs with new values: translated and prepared once, executed five times.
    for (int i = 1; i <= 5; ++i) {
        ins.ParamByName(QStringLiteral("chave")) = i;
        ins.ParamByName(QStringLiteral("numero")) = i * 10;
        ins.ExecSQL();
    }
    // Another query object with the same text shares the connection's statement.
    Query outra;
    outra.Add(insertText());
    outra.ParamByName(QStringLiteral("chave")) = 6;
    outra.ParamByName(QStringLiteral("numero")) = 60;
    outra.ExecSQL();
    const auto after = counts();
    // Six executions in total, one translation and one preparation; the sum is 10+20+30+40+50+60 =
    // 210.
    EXPECT_EQ(after.translated - before.translated, 1u);
    EXPECT_EQ(after.prepared - before.prepared, 1u);
    EXPECT_EQ(after.executed - before.executed, 6u);
    EXPECT_EQ(scalar(QStringLiteral("select sum(numero) from tervo.clausula_in")).toLongLong(), 210);
}

TEST_P(StatementCacheTest, CommitsCountTransactionsAndWritesOutsideOne)
{
    const auto before = counts();
    {
        Transaction t;
        for (int i = 1; i <= 3; ++i)
            exec(insertText(), {{QStringLiteral("CHAVE"), i}, {QStringLiteral("NUMERO"), i}});
        t.Commit();
    }
    {
        Transaction t;
        exec(insertText(), {{QStringLiteral("CHAVE"), 9}, {QStringLiteral("NUMERO"), 9}});
    }  // rolled back: no commit
    // The committed scope counts one commit; the scope left without Commit counts none.
    EXPECT_EQ(counts().commits - before.commits, 1u);
    // An insert outside any transaction commits on its own, bringing the delta to 2; rows are 1,
    // 2, 3 and 4, since key 9 was rolled back.
    exec(insertText(), {{QStringLiteral("CHAVE"), 4}, {QStringLiteral("NUMERO"), 4}});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.clausula_in")).toLongLong(), 4);
    EXPECT_EQ(counts().commits - before.commits, 2u);  // the lone insert, not the reads
}

TEST_P(StatementCacheTest, ParameterNamesFollowAChangedText)
{
    Query q;
    q.Add(QStringLiteral("select :a valor from dual"));
    q.ParamByName(QStringLiteral("a")) = 1;
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("valor")).AsInteger(), 1);
    // Clearing and replacing the text rebuilds the parameter list: the old name a is gone, so
    // ParamByName for it throws db::Error.
    q.SQL().clear();
    q.Add(QStringLiteral("select :b + 1 valor from dual"));
    EXPECT_THROW(q.ParamByName(QStringLiteral("a")), db::Error);
    q.ParamByName(QStringLiteral("b")) = 41;
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("valor")).AsInteger(), 42);
    // Parameter names are reported upper-cased: b becomes B.
    EXPECT_EQ(q.ParamNames(), QStringList{QStringLiteral("B")});
}

TEST_P(StatementCacheTest, ATableChangedUnderACachedStatementIsReadAsItIsNow)
{
    database->executeScript(QStringLiteral("create table tervo_cache_teste (a integer)"));
    database->executeScript(QStringLiteral("insert into tervo_cache_teste values (1)"));
    const QString sql = QStringLiteral("select * from tervo_cache_teste");
    EXPECT_EQ(database->execute(sql, {}).columns.size(), 1);
    database->executeScript(QStringLiteral("drop table tervo_cache_teste"));
    database->executeScript(QStringLiteral("create table tervo_cache_teste (a integer, b integer)"));
    database->executeScript(QStringLiteral("insert into tervo_cache_teste values (2, 3)"));
    // The same text, run after the table is dropped and recreated with a second column, must
    // return two columns and the new row (2, 3), not the shape cached at its first run.
    const db::ResultSet rs = database->execute(sql, {});
    ASSERT_EQ(rs.columns.size(), 2);
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0][1].toInt(), 3);
}

TEST_P(StatementCacheTest, StatementsTheServerForgotArePreparedAgain)
{
    const QString sql = QStringLiteral("select count(*) from tervo.clausula_in where chave = :chave");
    const QHash<QString, QVariant> v{{QStringLiteral("CHAVE"), 1}};
    database->execute(sql, v);
    const auto before = counts();
    // PostgreSQL drops every server-side prepared statement; SQLite gets a schema change instead,
    // which invalidates its prepared statements.
    if (postgres())
        database->executeScript(QStringLiteral("DEALLOCATE ALL"));  // as a pooler or DISCARD ALL would
    else
        database->executeScript(QStringLiteral("create table tervo_cache_outra (a integer)"));  // a schema change
    // Two runs after the loss both answer 0, since no row has key 1; on PostgreSQL exactly one new
    // preparation is counted, so the second run reuses the re-prepared statement.
    EXPECT_EQ(database->execute(sql, v).rows[0][0].toInt(), 0);
    EXPECT_EQ(database->execute(sql, v).rows[0][0].toInt(), 0);
    if (postgres()) {
        EXPECT_EQ(counts().prepared - before.prepared, 1u);
    }
}

TEST_P(StatementCacheTest, ForgottenStatementsInsideATransactionFailItOnceAndThenWork)
{
    if (!postgres())
        GTEST_SKIP() << "only a server forgets a connection's statements";
    const QString sql = QStringLiteral("select count(*) from tervo.clausula_in where chave = :chave");
    const QHash<QString, QVariant> v{{QStringLiteral("CHAVE"), 1}};
    database->execute(sql, v);
    database->executeScript(QStringLiteral("DEALLOCATE ALL"));
    {
        Transaction t;
        // Inside a transaction the lost statement fails once; on PostgreSQL a failed statement
        // aborts the transaction, so Commit throws as well.
        EXPECT_THROW(database->execute(sql, v), db::DatabaseError);
        EXPECT_THROW(t.Commit(), db::DatabaseError);
    }
    // A new transaction prepares the statement again and works.
    Transaction t;
    EXPECT_EQ(database->execute(sql, v).rows[0][0].toInt(), 0);
    t.Commit();
}

TEST_P(StatementCacheTest, TheCacheIsBoundedAndWhatItDropsIsPreparedAgain)
{
    const QString texto = QStringLiteral("select %1 n from dual where :x = :x");
    const QHash<QString, QVariant> v{{QStringLiteral("X"), 1}};
    // Twenty more distinct texts than the cache holds, differing only in the literal number, so
    // the earliest texts cannot all stay cached.
    const int kTextos = int(db::Backend::kCachedStatements) + 20;
    for (int i = 0; i < kTextos; ++i)
        ASSERT_EQ(database->execute(texto.arg(i), v).rows[0][0].toInt(), i);
    const auto before = counts();
    // The last text run is still cached: no new preparation.
    EXPECT_EQ(database->execute(texto.arg(kTextos - 1), v).rows[0][0].toInt(), kTextos - 1);
    EXPECT_EQ(counts().prepared, before.prepared);  // still cached
    // Text 0, the first one run, is no longer cached and is prepared once more.
    EXPECT_EQ(database->execute(texto.arg(0), v).rows[0][0].toInt(), 0);
    EXPECT_EQ(counts().prepared - before.prepared, 1u);  // dropped long ago
    if (postgres()) {
        // The server holds at most kCachedStatements + 1 statements, so dropping a statement from
        // the cache also frees it on the server.
        EXPECT_LE(preparedOnServer(), qint64(db::Backend::kCachedStatements) + 1);
    }
}

TEST_P(StatementCacheTest, AParameterTheServerCannotTypeDoesNotSpoilTheTransaction)
{
    Transaction t;
    exec(insertText(), {{QStringLiteral("CHAVE"), 1}, {QStringLiteral("NUMERO"), 1}});
    // The parameter appears only in "is not null", which gives the server no type to infer; the
    // query must still answer 5 and leave the transaction able to commit the insert.
    EXPECT_EQ(scalar(QStringLiteral("select 5 from dual where :texto is not null"),
                     {{QStringLiteral("TEXTO"), QStringLiteral("abc")}})
                  .toInt(),
              5);
    t.Commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.clausula_in")).toLongLong(), 1);
}

// Runs the suite once per backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, StatementCacheTest, TERVO_BACKENDS);
