/*
 * Checks that the per-item production totals in tervo_pcp.item_tabela_pcp_produzido stay equal to
 * what the lot entries of tervo_pcp.lote_entrada add up to, on every backend in TERVO_BACKENDS.
 * The totals are a box count, a weight sum and a count of weighed boxes. Each test writes entries
 * through entrada and then asks test::divergenciasTotaisProduzidos to describe any mismatch; an
 * empty string means there is none. Single totals are read through produzido. The cases are plain
 * writes, a rolled-back transaction, and the schema installer rebuilding the totals and their
 * triggers on a database that lacks them.
 */
#include "DbFixture.h"
#include "TotaisProduzidos.h"

#include "DbError.h"
#include "SchemaInstaller.h"

using namespace tervo;

namespace {

class ProducedTotalsTest : public test::DbTest {
protected:
    /// A lot entry of an order item; weights differ box to box and are not
    /// sums of halves, so a total that lost or doubled a box shows.
    void entrada(int id, const QVariant &item, const QVariant &peso, int producao = 1)
    {
        // The box number is the id zero-padded to 11 digits, so id 3 gives "00000000003". producao
        // defaults to 1, which makes an entry count as production.
        exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, id_item_tabela_pcp, peso, producao)"
                            " values (:id, :caixa, :item, :peso, :producao)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("caixa"), QStringLiteral("%1").arg(id, 11, 10, QLatin1Char('0'))},
              {QStringLiteral("item"), item},
              {QStringLiteral("peso"), peso},
              {QStringLiteral("producao"), producao}});
    }
    // The column name is spliced into the SQL text rather than bound, so only fixed column
    // literals may be passed. nvl turns a null total into 0.
    double produzido(int item, const char *coluna)
    {
        return scalar(QStringLiteral("select nvl(%1, 0) from tervo_pcp.item_tabela_pcp_produzido where id_item_tabela_pcp = :i")
                          .arg(QLatin1String(coluna)),
                      {{QStringLiteral("i"), item}})
            .toDouble();
    }
};

// A double-typed QVariant with no value, bound as a null weight. Entry 3 below counts as a box but
// not as a weighed box.
const QVariant kSemPeso(QMetaType::fromType<double>());

} // namespace

TEST_P(ProducedTotalsTest, EveryWriteToTheLotEntriesLeavesTheTotalsEqualToTheirSum)
{
    // Item 2001 gets three production boxes (entries 1, 2 and 3), two of them weighed, so its
    // weight is 12.345 + 9.871 = 22.216. Entry 4 has producao 0 and entry 6 has a null item.
    entrada(1, 2001, 12.345);
    entrada(2, 2001, 9.871);
    entrada(3, 2001, kSemPeso);
    entrada(4, 2001, 30.5, 0);  // not production: never counted
    entrada(5, 2002, 7.25);
    entrada(6, QVariant(QMetaType::fromType<double>()), 4.0);
    // ASSERT stops the test on any divergence, so the per-column checks below only run against
    // totals that agree with the entries.
    ASSERT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    EXPECT_EQ(produzido(2001, "caixas"), 3);
    EXPECT_NEAR(produzido(2001, "peso"), 22.216, 1e-9);
    EXPECT_EQ(produzido(2001, "caixas_com_peso"), 2);

    // Each step is one statement aimed at one kind of change the triggers must follow. The steps
    // run in order and build on each other; for example, the delete of entry 4 removes an entry an
    // earlier step made production.
    const struct {
        const char *nome;
        const char *sql;
    } passos[] = {
        {"a weight corrected", "update tervo_pcp.lote_entrada set peso = 10.003 where id_lote_entrada = 2"},
        {"a weight set on an unweighed box", "update tervo_pcp.lote_entrada set peso = 3.3 where id_lote_entrada = 3"},
        {"a weight taken away", "update tervo_pcp.lote_entrada set peso = null where id_lote_entrada = 1"},
        {"an entry that becomes production", "update tervo_pcp.lote_entrada set producao = 1 where id_lote_entrada = 4"},
        {"an entry that stops being production", "update tervo_pcp.lote_entrada set producao = 0 where id_lote_entrada = 2"},
        {"an entry moved to another item", "update tervo_pcp.lote_entrada set id_item_tabela_pcp = 2002 where id_lote_entrada = 3"},
        {"an entry given an item", "update tervo_pcp.lote_entrada set id_item_tabela_pcp = 2003 where id_lote_entrada = 6"},
        {"an entry reprocessed", "update tervo_pcp.lote_entrada set reprocessamento = 1, cancelado = 1 where id_lote_entrada = 5"},
        {"an entry's reprocessing undone", "update tervo_pcp.lote_entrada set reprocessamento = 0, cancelado = 0 where id_lote_entrada = 5"},
        {"an entry deleted", "delete from tervo_pcp.lote_entrada where id_lote_entrada = 4"},
        {"every entry of an item deleted", "delete from tervo_pcp.lote_entrada where id_item_tabela_pcp = 2003"},
    };
    for (const auto &p : passos) {
        exec(QString::fromUtf8(p.sql));
        // The step's name is streamed into the failure, so a broken total points at the write that
        // broke it.
        EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString()) << p.nome;
    }
    // Entry 6 was the only entry moved to item 2003, and the last step deletes it, so the box
    // count must read 0.
    EXPECT_EQ(produzido(2003, "caixas"), 0);
}

TEST_P(ProducedTotalsTest, ARolledBackTransactionLeavesTheTotalsAsTheyWere)
{
    entrada(1, 2001, 12.345);
    const double antes = produzido(2001, "peso");
    // The lambda's exception must come out of transaction as db::Error. The writes before it must
    // leave no trace in the totals: an extra 2001 box, an entry for item 2004, and the deletion of
    // entry 1.
    EXPECT_THROW(database->transaction([&] {
        entrada(2, 2001, 9.871);
        entrada(3, 2004, 1.5);
        exec(QStringLiteral("delete from tervo_pcp.lote_entrada where id_lote_entrada = 1"));
        throw db::Error(QStringLiteral("the box fails after its writes"));
    }),
                 db::Error);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    // Exact equality with the weight read before the transaction, which is entry 1's 12.345 alone.
    EXPECT_DOUBLE_EQ(produzido(2001, "peso"), antes);
    EXPECT_EQ(produzido(2001, "caixas"), 1);
}

TEST_P(ProducedTotalsTest, InstallingFillsTheTotalsOfEntriesWrittenWithoutThem)
{
    // A database from before the totals: entries written with no triggers to keep them.
    const bool sqlite = GetParam() == test::Backend::Sqlite;
    // SQLite keeps the totals with three triggers under quoted dotted names, PostgreSQL with one
    // trigger on the table. Both are dropped so that the entries below are written unseen.
    for (const char *gatilho : {"incluido", "excluido", "alterado"})
        if (sqlite)
            database->executeScript(QStringLiteral("DROP TRIGGER \"tervo_pcp.tg_lote_entrada_produzido_%1\"").arg(QLatin1String(gatilho)));
    if (!sqlite)
        database->executeScript(QStringLiteral("DROP TRIGGER tg_lote_entrada_produzido ON tervo_pcp.lote_entrada"));
    // The totals table goes too, so the install must create it: that is the one created table
    // expected below.
    database->executeScript(sqlite ? QStringLiteral("DROP TABLE \"tervo_pcp.item_tabela_pcp_produzido\"")
                                   : QStringLiteral("DROP TABLE tervo_pcp.item_tabela_pcp_produzido"));
    // With no triggers, item 2001 gets two boxes, and item 2002 gets one unweighed box plus one
    // non-production entry.
    entrada(1, 2001, 12.345);
    entrada(2, 2001, 9.871);
    entrada(3, 2002, kSemPeso);
    entrada(4, 2002, 5.5, 0);

    // The install must both create the table and fill it from the entries already there, for the
    // divergence check and the counts that follow to pass.
    EXPECT_EQ(schema::installSchema(*database).createdTables, 1);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    EXPECT_EQ(produzido(2001, "caixas"), 2);
    EXPECT_EQ(produzido(2002, "caixas_com_peso"), 0);

    // Totals that went wrong (written by hand, say) are mended by the next install.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp_produzido set caixas = 40, peso = 1"));
    // Confirms the checker sees the damage, so the empty result after the next install shows a
    // repair rather than a blind checker.
    ASSERT_NE(test::divergenciasTotaisProduzidos(*database), QString());
    schema::installSchema(*database);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    // And the triggers are back: the next entry is counted.
    entrada(5, 2001, 1.125);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    EXPECT_EQ(produzido(2001, "caixas"), 3);
}

// Runs every test of the suite once per backend listed in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, ProducedTotalsTest, TERVO_BACKENDS);
