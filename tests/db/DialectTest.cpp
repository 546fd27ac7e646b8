#include "Dialect.h"
#include "SqlTokenizer.h"

#include <gtest/gtest.h>

using namespace tervo::db;

namespace {

struct Case {
    const char *oracle;
    const char *sqlite;
    const char *postgres;
    const char *params;  // placeholder names, comma-separated
};

QString joined(const QVector<PreparedStatement> &v)
{
    QStringList parts;
    for (const auto &p : v)
        parts << p.text;
    return parts.join(QStringLiteral(" ; "));
}

} // namespace

TEST(Dialect, TranslatesOracleFormsForEachBackend)
{
    const Case cases[] = {
        {"select * from tervo_pcp.lote_entrada le where le.id = :id", "select * from \"tervo_pcp.lote_entrada\" le where le.id = ?1",
         "select * from tervo_pcp.lote_entrada le where le.id = $1", "ID"},
        {"SELECT TERVO_PCP.SQ_NUMERO_CAIXA.NEXTVAL SEQUENCIAL FROM DUAL",
         "SELECT ora_nextval('tervo_pcp.sq_numero_caixa') SEQUENCIAL FROM DUAL",
         "SELECT nextval('tervo_pcp.sq_numero_caixa') SEQUENCIAL FROM DUAL", ""},
        {"SELECT SYSDATE \"Data\" FROM DUAL", "SELECT ora_sysdate() \"Data\" FROM DUAL",
         "SELECT localtimestamp(0) \"Data\" FROM DUAL", ""},
        {"select user \"USER\" from dual", "select ora_user() \"USER\" from dual",
         // a quoted upper-case name is the unquoted one, which PostgreSQL folds to lower case
         "select upper(current_user) \"user\" from dual", ""},
        {"select TERVO.PKG_TERVO.Get_Empresa EMPRESA from dual", "select tervo__pkg_tervo__get_empresa() EMPRESA from dual",
         "select tervo.pkg_tervo__get_empresa() EMPRESA from dual", ""},
        {"select tervo.pkg_erro.mensagem_erro(:1) mensagem from dual",
         "select tervo__pkg_erro__mensagem_erro(?1) mensagem from dual",
         "select tervo.pkg_erro__mensagem_erro($1) mensagem from dual", "1"},
        // The in-list and the session parameters are the connection's own tables.
        {"DELETE TERVO.CLAUSULA_IN WHERE CHAVE = :Chave", "DELETE from temp.clausula_in WHERE CHAVE = ?1",
         "DELETE from pg_temp.clausula_in WHERE CHAVE = $1", "CHAVE"},
        {"insert into tervo.x (a) values (:a)", "insert into \"tervo.x\" (a) values (?1)",
         "insert into tervo.x (a) values ($1)", "A"},
        {"SELECT ROWNUM -1 INDICE FROM t", "SELECT (row_number() over ()) -1 INDICE FROM t",
         "SELECT (row_number() over ()) -1 INDICE FROM t", ""},
        // One value for every occurrence; names match without regard to case.
        // DECODE matches null with null, as a CASE with IS NOT DISTINCT FROM does on PostgreSQL.
        {"decode(:Id,0,x,:ID) and :id2 = :id", "CASE WHEN ?1 IS 0 THEN x ELSE ?1 END and ?2 = ?1",
         "CASE WHEN $1 IS NOT DISTINCT FROM 0 THEN x ELSE $1 END and $2 = $1", "ID,ID2"},
        // Nothing inside literals, quoted identifiers or comments is a parameter; `::` is a colon.
        {"select ':a', \":b\", x /* :c */ -- :d\n from t where h = 'HH24:MI' and y = 1::2",
         "select ':a', \":b\", x /* :c */ -- :d\n from t where h = 'HH24:MI' and y = 1:2",
         "select ':a', \":b\", x /* :c */ -- :d\n from t where h = 'HH24:MI' and y = 1:2", ""},
        {" begin \n   tervo_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; ",
         "select tervo_ven__pkg_layout_exp__setar_data_utilizacao(?1)",
         "select tervo_ven.pkg_layout_exp__setar_data_utilizacao($1)", "ID_LAYOUT_EXP"},
        {"BEGIN TERVO.SET_NLS_PARAMETERS; END;", "select tervo__set_nls_parameters()", "select tervo.set_nls_parameters()", ""},
        {"BEGIN  TERVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE TERVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
         "select tervo_fis__pkg_inconsistencia_contabil__zera_inconsistencia() ; DELETE from \"tervo_fis.inconsistencia_contabilizacao\"",
         "select tervo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() ; DELETE from tervo_fis.inconsistencia_contabilizacao", ""},
        {"begin tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1; end;",
         "select ora_set_package_var('tervo_pcp.pkg_lote_entrada.v_cancelando_impressao', 1)",
         "select ora_set_package_var('tervo_pcp.pkg_lote_entrada.v_cancelando_impressao', 1)", ""},
    };
    for (const Case &c : cases) {
        const auto lite = prepareStatements(QString::fromUtf8(c.oracle), BackendKind::Sqlite);
        const auto pg = prepareStatements(QString::fromUtf8(c.oracle), BackendKind::Postgres);
        EXPECT_EQ(joined(lite), QString::fromUtf8(c.sqlite)) << c.oracle;
        EXPECT_EQ(joined(pg), QString::fromUtf8(c.postgres)) << c.oracle;
        const QStringList expected = QString::fromLatin1(c.params).split(u',', Qt::SkipEmptyParts);
        EXPECT_EQ(lite.last().parameters, expected) << c.oracle;
        EXPECT_EQ(pg.last().parameters, expected) << c.oracle;
    }
}

TEST(SqlTokenizer, NeverThrowsOnUnterminatedText)
{
    for (const char *s : {"select 'abc", "select \"x", "/* open", ":", "a:", "'':''"}) {
        const auto toks = tokenizeSql(QString::fromLatin1(s));
        EXPECT_EQ(joinTokens(toks), QString::fromLatin1(s));
    }
}
