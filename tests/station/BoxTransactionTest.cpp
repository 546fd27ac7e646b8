#include "LinhaTorfresma.h"
#include "TcpClient.h"
#include "TotaisProduzidos.h"

#include "Cp1252.h"
#include "U_ProducaoAutomatizada.h"

#include <QPushButton>

using namespace tervo;

namespace {

/// One write step of a box and the trigger that makes it fail.
struct PassoComFalha {
    const char *nome;
    const char *tabela;
    const char *evento;          // INSERT or UPDATE
    const char *condicao;        // on the new row; empty for every row
};

// In the order a run meets them: the first box opens the day's lot, later boxes
// add to it; the last step is reached once the order item has its quantity.
const PassoComFalha kPassos[] = {
    {"opening the lot", "tervo_pcp.lote_separacao", "INSERT", ""},
    {"adding to the lot", "tervo_pcp.lote_separacao", "UPDATE", ""},
    {"the pre-label's weighing", "tervo_pcp.pre_etiqueta", "UPDATE", ""},
    {"the lot entry", "tervo_pcp.lote_entrada", "INSERT", ""},
    {"the production row", "tervo_pcp.producao_automatica", "INSERT", "NEW.mensagem_erro = 'Gerado Lote Entrada'"},
    {"closing the order item", "tervo_pcp.item_tabela_pcp", "UPDATE", ""},
};

/// The demo's Torfresma line with lots separated by destination (no samples),
/// its station running, and a failure injected at one write step of a box.
class BoxTransactionTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        EstacaoTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 1000, "
                            "tempo_parada_lote = 1, utiliza_coleta_lote = 0, controle_lote_por_op = 0"));
        iniciarEstacao();
    }
    void injetarFalha(const PassoComFalha &p)
    {
        const QString quando = *p.condicao ? QStringLiteral(" WHEN (%1)").arg(QLatin1String(p.condicao)) : QString();
        if (GetParam() == test::Backend::Sqlite) {
            database->executeScript(QStringLiteral("CREATE TRIGGER tervo_teste_falha BEFORE %1 ON \"%2\"%3 "
                                                   "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END")
                                        .arg(QLatin1String(p.evento), QLatin1String(p.tabela), quando));
        } else {
            database->executeScript(QStringLiteral(
                "CREATE OR REPLACE FUNCTION tervo_teste_falha() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'falha injetada'; END $$; "
                "CREATE TRIGGER tervo_teste_falha BEFORE %1 ON %2 FOR EACH ROW%3 EXECUTE FUNCTION tervo_teste_falha()")
                                        .arg(QLatin1String(p.evento), QLatin1String(p.tabela), quando));
        }
    }
    void retirarFalha(const PassoComFalha &p)
    {
        database->executeScript(GetParam() == test::Backend::Sqlite
                                    ? QStringLiteral("DROP TRIGGER tervo_teste_falha")
                                    : QStringLiteral("DROP TRIGGER tervo_teste_falha ON %1").arg(QLatin1String(p.tabela)));
    }

    /// What a box leaves behind anywhere it writes.
    QString vestigios()
    {
        const db::ResultSet rs = database->execute(QStringLiteral(
            "select (select count(*) from tervo_pcp.lote_entrada) lotes_entrada,"
            " (select count(*) from tervo_pcp.lote_separacao) lotes,"
            " (select nvl(sum(peso_produzido), 0) from tervo_pcp.lote_separacao) peso_lotes,"
            " (select count(*) from tervo_pcp.producao_automatica where mensagem_erro = 'Gerado Lote Entrada') registradas,"
            " (select nvl(sum(caixas), 0) from tervo_pcp.item_tabela_pcp_produzido) produzidas,"
            " (select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001) item,"
            " (select count(*) from tervo_pcp.pre_etiqueta where id_lote_separacao is not null or peso_liquido is not null)"
            " pesadas from dual"), {});
        QStringList out;
        for (int c = 0; c < rs.columns.size(); ++c)
            out << rs.columns[c] + u'=' + rs.rows[0][c].toString();
        return out.join(u' ');
    }

};

} // namespace

TEST_P(BoxTransactionTest, AFailedWriteStepLeavesNothingOfTheBoxButItsRejectedRow)
{
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    int preEtiqueta = 56789;
    for (const PassoComFalha &p : kPassos) {
        SCOPED_TRACE(p.nome);
        if (QLatin1String(p.tabela) == QLatin1String("tervo_pcp.item_tabela_pcp"))
            exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 1 where id_item_tabela_pcp = 2001"));
        const QString antes = vestigios();
        const QByteArray caixa = QByteArray("00000123400000") + QByteArray::number(preEtiqueta) + "R1012%25340g";
        injetarFalha(p);
        const QString resposta = answer(controller, caixa);
        EXPECT_TRUE(resposta.startsWith(QStringLiteral("400: ERROR_9999")) && resposta.contains(QStringLiteral("falha injetada")))
            << resposta.toStdString();
        EXPECT_EQ(vestigios(), antes) << "something of the failed box remained";
        EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString()) << "after the rollback";
        const QString desta = QStringLiteral(" from tervo_pcp.producao_automatica where id_pre_etiqueta = %1").arg(preEtiqueta);
        EXPECT_EQ(count(QStringLiteral("select count(*)") + desta), 1) << "one rejected row";
        EXPECT_EQ(scalar(QStringLiteral("select mensagem_erro") + desta).toString(), resposta.mid(5));
        EXPECT_TRUE(scalar(QStringLiteral("select id_lote_entrada") + desta).isNull());
        retirarFalha(p);
        // The same pre-label fed again (weighed anew: the channel drops a repeated message)
        // is a new box to the station: nothing of it was kept.
        const QByteArray denovo = QByteArray(caixa).replace("25340g", "25350g");
        EXPECT_EQ(answer(controller, denovo), QStringLiteral("200: Transação OK"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada le, tervo_pcp.producao_automatica pa "
                                       "where pa.id_lote_entrada = le.id_lote_entrada and pa.id_pre_etiqueta = %1")
                            .arg(preEtiqueta)),
                  1);
        preEtiqueta += 2;
    }
    EXPECT_EQ(scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001")).toString(),
              QStringLiteral("C"))
        << "the item closed with the box that reached its quantity";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao")), 1);
    EXPECT_TRUE(window->threadAtual() && !window->threadAtual()->terminada()) << "the station goes on";
}

INSTANTIATE_TEST_SUITE_P(Backends, BoxTransactionTest, TERVO_BACKENDS);
