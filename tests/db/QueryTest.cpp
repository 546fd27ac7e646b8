/*
 * Exercises db::Query, which builds SQL with Add, binds with ParamByName, runs with ExecSQL or
 * Open, and walks rows with Next, FieldByName and Eof, on every backend. The tests cover typed
 * values and nulls surviving a round trip, Oracle-style functions and dual answering alike on both
 * backends, anonymous blocks and package variables keeping state across statements, sequences
 * staying distinct under concurrent threads, and errors carrying the server's text. Names given to
 * ParamByName and FieldByName are matched regardless of case, and an unknown name throws
 * db::Error.
 */
#include "DbFixture.h"

#include "DbError.h"
#include "Query.h"

#include <QDateTime>

#include <thread>
#include <vector>

using namespace tervo;
using tervo::db::Query;

namespace {
class QueryTest : public test::DbTest {};
} // namespace

TEST_P(QueryTest, TypedValuesRoundTripAndNullStaysDistinct)
{
    // Row 1 holds a numeric zero and the literal '', the two values most easily confused with
    // null.
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero, data, caracter) values (1, 0, null, '')"));
    const QDateTime when(QDate(2026, 3, 14), QTime(23, 59, 58));
    Query ins;
    ins.Add(QStringLiteral("insert into tervo.clausula_in (chave, numero, data, caracter)"));
    ins.Add(QStringLiteral("values (:chave, :numero, :data, :caracter)"));
    // The parameter is written :chave in the SQL but looked up as CHAVE, so the lookup must ignore
    // case.
    ins.ParamByName(QStringLiteral("CHAVE")) = 2;
    ins.ParamByName(QStringLiteral("numero")) = 25.34;
    ins.ParamByName(QStringLiteral("Data")) = when;
    ins.ParamByName(QStringLiteral("caracter")) = QStringLiteral("Transação ção");
    ins.ExecSQL();
    // The same query is run again with its parameters reassigned, so bindings must replace the
    // earlier ones.
    ins.ParamByName(QStringLiteral("chave")) = 3;
    // An invalid QVariant binds SQL null for every column of row 3.
    ins.ParamByName(QStringLiteral("numero")) = QVariant();
    ins.ParamByName(QStringLiteral("data")) = QVariant();
    ins.ParamByName(QStringLiteral("caracter")) = QVariant();
    ins.ExecSQL();

    Query q;
    q.Add(QStringLiteral("select chave, numero, data, caracter from tervo.clausula_in order by chave"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    // Zero must not read as null.
    EXPECT_FALSE(q.FieldByName(QStringLiteral("NUMERO")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("numero")).AsInteger(), 0);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("data")).IsNull());
    // Oracle reads the literal '' as null, and so does the dialect on both backends.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("caracter")).IsNull());
    q.Next();
    // Exact double equality: 25.34 must come back without rounding.
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("Numero")).AsFloat(), 25.34);
    // A timestamp with seconds survives the round trip unchanged.
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATA")).AsDateTime(), when);
    EXPECT_EQ(q.FieldByName(QStringLiteral("caracter")).AsString(), QStringLiteral("Transação ção"));
    q.Next();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("numero")).IsNull());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("caracter")).IsNull());
    q.Next();
    // Three rows read, so the third Next leaves the query at Eof.
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName(QStringLiteral("nao_existe")), db::Error);
    EXPECT_THROW(ins.ParamByName(QStringLiteral("nao_existe")), db::Error);
}

TEST_P(QueryTest, OracleFunctionsBehaveAlikeOnBothBackends)
{
    const QDateTime when(QDate(2026, 1, 2), QTime(15, 4, 5));
    // The key is upper case while the SQL uses :d; the scalar helper also matches names regardless
    // of case.
    const QHash<QString, QVariant> v{{QStringLiteral("D"), when}};
    EXPECT_EQ(scalar(QStringLiteral("select to_char(:d, 'DD/MM/YYYY HH24:MI:SS') from dual"), v).toString(),
              QStringLiteral("02/01/2026 15:04:05"));
    Query q;
    q.Add(QStringLiteral("select trunc(:d) t, nvl(null, 7) n, decode(2, 1, 'um', 2, 'dois', 'outro') d,"));
    q.Add(QStringLiteral("       decode(3, 1, 'um', 'outro') e from dual"));
    q.ParamByName(QStringLiteral("d")) = when;
    q.Open();
    // trunc drops the time, leaving midnight of the same day.
    EXPECT_EQ(q.FieldByName(QStringLiteral("t")).AsDateTime(), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 7);
    // decode compares 2 with each search value in turn and returns the paired result, 'dois'. The
    // second decode matches nothing and falls to its default, 'outro'.
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("dois"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("e")).AsString(), QStringLiteral("outro"));

    const QDateTime server = scalar(QStringLiteral("select sysdate from dual")).toDateTime();
    // sysdate must be within 5 seconds of the local clock.
    EXPECT_LE(qAbs(server.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_FALSE(scalar(QStringLiteral("select user from dual")).toString().isEmpty());
}

TEST_P(QueryTest, BlocksRunEachStatementAndPackageVariablesLastTheSession)
{
    exec(QStringLiteral("insert into tervo_fis.inconsistencia_contabilizacao (codigo_empresa, chave) values (1, 'x')"));
    // A block of two statements. The count of 0 below shows the second one, an Oracle-form DELETE
    // with no FROM, ran after the package call.
    exec(QStringLiteral("BEGIN  TERVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                        "  DELETE TERVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_fis.inconsistencia_contabilizacao")).toInt(), 0);

    // The value is assigned in one statement and read back in another through ora_package_var, so
    // the package variable must outlive the statement.
    exec(QStringLiteral("begin tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= :motivo; end;"),
         {{QStringLiteral("motivo"), QStringLiteral("05-Falha")}});
    EXPECT_EQ(scalar(QStringLiteral("select ora_package_var('tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao') from dual"))
                  .toString(),
              QStringLiteral("05-Falha"));

    // Set and get run as separate statements, and the upper-case EMPRESA binds the
    // lower-case-insensitive :empresa.
    exec(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 7}});
    EXPECT_EQ(scalar(QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA from dual")).toInt(), 7);
}

TEST_P(QueryTest, SequencesNeverRepeatAcrossThreads)
{
    // Statements from several threads share the one connection, one at a time.
    constexpr int kThreads = 4, kEach = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                try {
                    Query q;
                    q.Add(QStringLiteral("insert into tervo.clausula_in (chave, numero)"));
                    q.Add(QStringLiteral("select 77, tervo_pcp.sq_numero_caixa.nextval from dual"));
                    q.ExecSQL();
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // 160 distinct numbers across the 160 rows means no sequence value was handed out twice.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct numero) from tervo.clausula_in where chave = 77")).toInt(),
              kThreads * kEach);
}

TEST_P(QueryTest, DatabaseErrorsCarryTheServerText)
{
    Query q;
    q.Add(QStringLiteral("select * from tervo.nao_existe"));
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const db::DatabaseError &e) {
        // The server's message must name the missing table; it is printed on failure.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nao_existe"))) << e.message().toStdString();
    }
    // A failed Open must leave the query inactive.
    EXPECT_FALSE(q.Active());
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryTest, TERVO_BACKENDS);
