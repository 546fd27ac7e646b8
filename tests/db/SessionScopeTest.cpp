/*
 * Checks, on each backend the suite is instantiated for, that rows and package variables scoped to
 * a session stay with the session that set them. SetUp opens a second Database, outra, on the same
 * url() as the fixture's own connection, so two stations share one database. Each test writes
 * through one session and reads through both. The company test instead adopts a raw sqlite3 or
 * libpq handle into two Database objects in turn, so state set through the first must outlive its
 * close and be seen by the second.
 */
#include "DbFixture.h"

#include "PostgresBackend.h"
#include "SqliteBackend.h"

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace tervo;

namespace {

/// Two stations' sessions on one database: the fixture's and another one.
class SessionScopeTest : public test::DbTest {
protected:
    // Opens the second backend on the fixture's url(); the SQLite open takes an extra "TERVO"
    // argument that the PostgreSQL open does not.
    std::unique_ptr<db::Backend> abrirOutra()
    {
        if (GetParam() == test::Backend::Sqlite)
            return db::SqliteBackend::open(url(), QStringLiteral("TERVO"));
        return db::PostgresBackend::open(url());
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // Stops once the base fixture has skipped the test, before any second connection is
        // opened.
        if (IsSkipped())
            return;
        outra.attachBackend(abrirOutra());
    }
    // Returns the first column of the first row, or a null QVariant when there are no rows, so
    // count and sum queries read as one value.
    QVariant escalar(db::Database &base, const QString &sql, const QHash<QString, QVariant> &valores = {})
    {
        const auto rs = base.execute(sql, valores);
        return rs.rows.isEmpty() ? QVariant() : rs.rows[0][0];
    }

    // The other station's Database; it has no backend until SetUp attaches one, so it is unusable
    // before SetUp.
    db::Database outra{QStringLiteral("outra_estacao")};
};

} // namespace

TEST_P(SessionScopeTest, InListRowsBelongToTheSessionThatWroteThem)
{
    const QString inserir = QStringLiteral("INSERT INTO TERVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )");
    // Parameter names bind regardless of case: :Chave in the text is bound by the CHAVE key, as
    // :DADOS is by DADOS.
    const QString limpar = QStringLiteral("DELETE TERVO.CLAUSULA_IN WHERE CHAVE = :Chave");
    const QString contar = QStringLiteral("select count(*), sum(numero) from tervo.clausula_in where chave = 9");
    // This session holds two rows under key 9: count 2, sum 1001 + 1002 = 2003.
    exec(inserir, {{QStringLiteral("CHAVE"), 9}, {QStringLiteral("DADOS"), 1001}});
    exec(inserir, {{QStringLiteral("CHAVE"), 9}, {QStringLiteral("DADOS"), 1002}});
    // The other station clears and fills the same key between our insert and our select.
    outra.execute(limpar, {{QStringLiteral("CHAVE"), 9}});
    outra.execute(inserir, {{QStringLiteral("CHAVE"), 9}, {QStringLiteral("DADOS"), 7777}});
    // This session still sees only its own two rows, unaffected by the other station's delete and
    // its 7777 row.
    EXPECT_EQ(scalar(contar).toInt(), 2);
    EXPECT_EQ(database->execute(contar, {}).rows[0][1].toInt(), 2003);
    // The other session sees just its own 7777 row.
    EXPECT_EQ(escalar(outra, contar).toInt(), 1);
    // Deleting key 9 here removes this session's rows only: the count drops to 0 here while the
    // other session still counts 1.
    exec(limpar, {{QStringLiteral("CHAVE"), 9}});
    EXPECT_EQ(scalar(contar).toInt(), 0);
    EXPECT_EQ(escalar(outra, contar).toInt(), 1) << "clearing a key clears only this session's rows";
}

TEST_P(SessionScopeTest, SessionParameterRowsAreReadAndConsumedOnlyByTheirSession)
{
    const QString inserir =
        QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values (:n, :c, :o)");
    exec(inserir, {{QStringLiteral("N"), QStringLiteral("*BDE*LANGUAGE")}, {QStringLiteral("C"), QStringLiteral("2")},
                   {QStringLiteral("O"), 1}});
    outra.execute(inserir, {{QStringLiteral("N"), QStringLiteral("*BDE*LANGUAGE")},
                            {QStringLiteral("C"), QStringLiteral("3")}, {QStringLiteral("O"), 1}});
    // The other session's pattern delete removes only its own row, so this session still reads "2"
    // and the other counts 0.
    outra.execute(QStringLiteral("delete tervo.tervo_session where name like '*BDE*%'"), {});
    EXPECT_EQ(scalar(QStringLiteral("select c_value from tervo.tervo_session where name like '*BDE*%'")).toString(),
              QStringLiteral("2"));
    EXPECT_EQ(escalar(outra, QStringLiteral("select count(*) from tervo.tervo_session")).toInt(), 0);
}

TEST_P(SessionScopeTest, CompanyAndPackageStateLastAsLongAsTheConnection)
{
    // A host's connection, adopted again and again (DBSync attaches twice).
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    // Filled per backend with the raw handle; the SQLite case carries the extra "TERVO" string,
    // the PostgreSQL one an empty string.
    db::NativeConnection nativa{};
    if (GetParam() == test::Backend::Sqlite) {
        // Opened read-write in full-mutex (serialized) mode, so one handle may be used from more
        // than one thread.
        ASSERT_EQ(sqlite3_open_v2(url().toUtf8().constData(), &lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                                  nullptr),
                  SQLITE_OK);
        nativa = {db::BackendKind::Sqlite, lite, QStringLiteral("TERVO")};
    } else {
        pg = PQconnectdb(url().toUtf8().constData());
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
        nativa = {db::BackendKind::Postgres, pg, QString()};
    }
    {
        db::Database host(QStringLiteral("host"));
        host.attach(nativa);
        // Sets company 7 and a package variable, then closes and attaches the same handle again;
        // the values must survive because they live with the connection, not with the Database
        // object.
        host.execute(QStringLiteral("BEGIN TERVO.PKG_TERVO.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 7}});
        host.execute(QStringLiteral("begin tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= 'x'; end;"), {});
        host.close();
        host.attach(nativa);
        EXPECT_EQ(escalar(host, QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA e from dual")).toInt(), 7);
    }
    {
        // A fresh Database adopting the same handle must read both values that host set.
        db::Database plugin(QStringLiteral("plugin"));
        plugin.attach(nativa);
        EXPECT_EQ(escalar(plugin, QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA e from dual")).toInt(), 7);
        EXPECT_EQ(escalar(plugin, QStringLiteral("select ora_package_var('tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao') "
                                                 "v from dual"))
                      .toString(),
                  QStringLiteral("x"));
    }
    // The separate session opened in SetUp still reads company 1, its own value.
    EXPECT_EQ(escalar(outra, QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA e from dual")).toInt(), 1)
        << "another session keeps its own company";
    // The test opened the handles, so it closes whichever one exists.
    if (lite)
        sqlite3_close_v2(lite);
    if (pg)
        PQfinish(pg);
}

TEST_P(SessionScopeTest, ALotEntryDeletedWhileCancellingKeepsTheReason)
{
    const QString inserir = QStringLiteral(
        "insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso, id_linha_producao) values (:id, :c, 2.5, 1)");
    // Three boxes, ids 1 to 3; numero_caixa is ten zeros plus the id, e.g. id 1 gives 00000000001.
    for (int id : {1, 2, 3})
        exec(inserir, {{QStringLiteral("ID"), id}, {QStringLiteral("C"), QStringLiteral("0000000000%1").arg(id)}});
    // The label thread's cancellation, as it runs it.
    const QString cancelar = QStringLiteral(
        "BEGIN\n"
        "  tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1;\n"
        "  tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= :motivo;\n"
        "  delete tervo_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada;\n"
        "  tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0;\n"
        "END;");
    // Only this delete runs while this session's v_cancelando_impressao is 1, so only box 1 is
    // recorded with its reason in lote_entrada_nao_impresso.
    exec(cancelar, {{QStringLiteral("MOTIVO"), QStringLiteral("04-Falha na impressão")},
                    {QStringLiteral("ID_LOTE_ENTRADA"), 1}});
    // A plain delete is no cancelled print, and neither is one while another session cancels.
    exec(QStringLiteral("delete tervo_pcp.lote_entrada where id_lote_entrada = 2"));
    // The other session raising its own flag must not make this session's delete of box 3 count as
    // a cancelled print.
    outra.execute(QStringLiteral("begin tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1; end;"), {});
    exec(QStringLiteral("delete tervo_pcp.lote_entrada where id_lote_entrada = 3"));

    const auto rs = database->execute(
        QStringLiteral("select id_lote_entrada, numero_caixa, motivo, id_linha_producao from tervo_pcp.lote_entrada_nao_impresso"),
        {});
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0][0].toInt(), 1);
    EXPECT_EQ(rs.rows[0][1].toString(), QStringLiteral("00000000001"));
    EXPECT_EQ(rs.rows[0][2].toString(), QStringLiteral("04-Falha na impressão"));
    EXPECT_EQ(rs.rows[0][3].toInt(), 1);
}

// Instantiated once per backend in TERVO_BACKENDS; GetParam() tells the tests which one is
// running.
INSTANTIATE_TEST_SUITE_P(Backends, SessionScopeTest, TERVO_BACKENDS);
