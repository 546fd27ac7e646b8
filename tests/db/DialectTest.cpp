#include "DbError.h"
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
        // The first rows only: LIMIT on SQLite, as it stands on PostgreSQL.
        {"select a from t order by a desc fetch first 1 rows only", "select a from t order by a desc limit 1",
         "select a from t order by a desc fetch first 1 rows only", ""},
        {"select a from t where :n = 1 FETCH NEXT 12 ROW ONLY", "select a from t where ?1 = 1 limit 12",
         "select a from t where $1 = 1 FETCH NEXT 12 ROW ONLY", "N"},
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

TEST(Dialect, RewritesOracleArithmeticDatesAndModelsForEachBackend)
{
    const Case cases[] = {
        // Division is the dialect's, exact on both; whole literals add natively, anything else through the routine.
        {"select 50*3/100 from dual", "select ora_div(50*3, 100) from dual",
         "select ora_div(ora_vezes(50, 3), 100) from dual", ""},
        {"select i.qtd + ((i.qtd * nvl(i.tol,0))/100) from t i", "select ora_mais(i.qtd, (ora_div((ora_vezes(i.qtd, coalesce(i.tol, 0))), 100))) from t i",
         "select ora_mais(i.qtd, (ora_div((ora_vezes(i.qtd, coalesce(i.tol, 0))), 100))) from t i", ""},
        {"select 1 + 2 - 3 from dual", "select 1 + 2 - 3 from dual", "select 1 + 2 - 3 from dual", ""},
        // A date the statement shows is a date: days added, days between.
        {"select sysdate + 1/24, trunc(sysdate) - to_date(:d, 'DD/MM/YYYY') from dual",
         "select ora_data_mais(ora_sysdate(), ora_div(1, 24)), ora_data_menos(ora_trunc(ora_sysdate()), ora_to_date(?1, 'DD/MM/YYYY')) from dual",
         "", "D"},
        // NULL operands have a type PostgreSQL can keep; DECODE is a CASE.
        {"select null + x, decode(x, 1, 'a', 'b') from t", "select ora_mais(null, x), CASE WHEN x IS 1 THEN 'a' ELSE 'b' END from t",
         "select ora_mais(public.ora_nulo(NULL::numeric), x), CASE WHEN x IS NOT DISTINCT FROM 1 THEN 'a' ELSE 'b' END from t", ""},
        // Oracle's || binds as + does: kept by parentheses.
        {"select 'a' || 1 + 2 from dual", "select ora_mais(nullif('a' || '1', ''), 2) from dual",
         "select ora_mais(nullif('a' || '1', ''), 2) from dual", ""},
        // A null operand of || is let go; the whole is null ('' is null) only when nothing is left.
        {"select x || 'a' || null || y from t", "select nullif(coalesce(x, '') || 'a' || coalesce(y, ''), '') from t",
         "select nullif(coalesce(CAST(x AS text), '') || 'a' || coalesce(CAST(y AS text), ''), '') from t", ""},
        {"select nvl('', :p), 1.5e3 e from dual", "select coalesce(NULL, ?1), 1.5e3 e from dual",
         "select coalesce(NULL, $1), 1.5e3 e from dual", "P"},
        // DECODE's value is computed once, in a subquery of one row, unless it is a plain operand.
        {"select decode(f(x), 1, 'a', 'b') from t",
         "select (SELECT CASE WHEN ora_decode_valor IS 1 THEN 'a' ELSE 'b' END FROM (SELECT f(x) AS ora_decode_valor) "
         "ora_decode) from t",
         "select (SELECT CASE WHEN ora_decode_valor IS NOT DISTINCT FROM 1 THEN 'a' ELSE 'b' END FROM (SELECT f(x) AS "
         "ora_decode_valor) ora_decode) from t",
         ""},
        {"ALTER SESSION SET NLS_DATE_LANGUAGE = 'ENGLISH'", "select ora_alter_session('NLS_DATE_LANGUAGE', 'ENGLISH')", "", ""},
    };
    for (const Case &c : cases) {
        const auto lite = prepareStatements(QString::fromUtf8(c.oracle), BackendKind::Sqlite);
        EXPECT_EQ(joined(lite), QString::fromUtf8(c.sqlite)) << c.oracle << "\n" << joined(lite).toStdString();
        if (*c.postgres) {
            const auto pg = prepareStatements(QString::fromUtf8(c.oracle), BackendKind::Postgres);
            EXPECT_EQ(joined(pg), QString::fromUtf8(c.postgres)) << c.oracle << "\n" << joined(pg).toStdString();
        }
        EXPECT_EQ(lite.last().parameters, QString::fromLatin1(c.params).split(u',', Qt::SkipEmptyParts)) << c.oracle;
    }
    // A literal model is compiled into the statement for PostgreSQL; a parameter's model is compiled
    // from its value, into a placeholder of its own.
    const auto literal = prepareStatements(QStringLiteral("select to_char(d, 'DD/MM') from t"), BackendKind::Postgres);
    EXPECT_TRUE(literal.last().text.startsWith(QStringLiteral("select ora_to_char(d, 'DD/MM', 'N"))) << literal.last().text.toStdString();
    const auto parametro = prepareStatements(QStringLiteral("select to_char(d, :m) from t"), BackendKind::Postgres);
    EXPECT_EQ(parametro.last().text, QStringLiteral("select ora_to_char(d, $1, $2) from t"));
    EXPECT_EQ(parametro.last().parameters, (QStringList{QStringLiteral("M"), QStringLiteral("M")}));
    ASSERT_EQ(parametro.last().derivados.size(), 1);
    EXPECT_EQ(parametro.last().derivados[0].posicao, 1);
    // What cannot be honoured is refused when the statement is translated, on both backends.
    for (const BackendKind k : {BackendKind::Sqlite, BackendKind::Postgres}) {
        EXPECT_THROW(prepareStatements(QStringLiteral("select to_char(d, 'DDTH') from t"), k), tervo::db::DatabaseError);
        EXPECT_THROW(prepareStatements(QStringLiteral("select to_char(d, 'DD' || 'MM') from t"), k), tervo::db::DatabaseError);
    }
}

TEST(SqlTokenizer, NeverThrowsOnUnterminatedText)
{
    for (const char *s : {"select 'abc", "select \"x", "/* open", ":", "a:", "'':''"}) {
        const auto toks = tokenizeSql(QString::fromLatin1(s));
        EXPECT_EQ(joinTokens(toks), QString::fromLatin1(s));
    }
}
