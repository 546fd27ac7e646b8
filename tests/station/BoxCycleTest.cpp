/*
 * Sends box strings over TCP to the demo's running Torfresma station and checks the replies, the
 * lote_entrada and producao_automatica rows, the printed labels, the closing of order item 2001
 * and lot separation. BoxCycleTest starts the station in SetUp; each test opens its own TcpClient
 * on port, and answer() sends one box and returns the reply. entradasAnteriores seeds earlier lot
 * entries so the closing tests can tell which ones count toward item 2001. LotSeparationTest
 * reuses the fixture and turns lot separation on in tervo_pec.destino_abate.
 */
#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tervo;

namespace {

/// The demo's Torfresma line running, its controller on a free loopback port and
/// its labels going to a loopback printer.
class BoxCycleTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        EstacaoTorfresmaTest::SetUp();
        // If the base set-up skipped, there is nothing to start the station on.
        if (!IsSkipped())
            iniciarEstacao();
    }
    /// Lot entries of the order item written before the station's boxes: one that
    /// counts, one that is not production and one of another item, both heavy
    /// enough to close the item if they were counted.
    void entradasAnteriores()
    {
        // Each string fills the insert's columns in order: id, box number, item, weight in kg,
        // producao. 9101 is 100.5 kg of production for item 2001, 9102 is 1000 kg of item 2001
        // with producao 0, and 9103 is 1000 kg of production for item 2002.
        for (const char *valores : {"9101, 'ANTERIOR1', 2001, 100.5, 1", "9102, 'ANTERIOR2', 2001, 1000, 0",
                                    "9103, 'ANTERIOR3', 2002, 1000, 1"})
            exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, id_item_tabela_pcp, peso, "
                                "producao) values (%1)")
                     .arg(QLatin1String(valores)));
    }
};

} // namespace

TEST_P(BoxCycleTest, AnAcceptedBoxIsRegisteredLabelledAndAnswered)
{
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // "200: Transação OK" is the reply to an accepted box.
    EXPECT_EQ(answer(controller, "0000012340000056789R1012%25340g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    const db::ResultSet rs = database->execute(
        QStringLiteral("select le.numero_caixa, le.peso, le.quantidade, pa.mensagem_erro, pa.string_plc, le.tara_total "
                       "from tervo_pcp.producao_automatica pa join tervo_pcp.lote_entrada le "
                       "on le.id_lote_entrada = pa.id_lote_entrada"),
        {});
    ASSERT_EQ(rs.rows.size(), 1);
    // The same box number appears in the label's ^FD field below.
    EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("00000001007"));
    EXPECT_NEAR(rs.rows[0][1].toDouble(), 24.79, 1e-9) << "25.34 kg less the 0.55 kg box";
    EXPECT_EQ(rs.rows[0][2].toInt(), 12);
    EXPECT_EQ(rs.rows[0][3].toString(), QStringLiteral("Gerado Lote Entrada"));
    EXPECT_EQ(rs.rows[0][4].toString(), QStringLiteral("0000012340000056789R1012%25340g"));
    ASSERT_TRUE(printer.waitFor(1));
    const QString label = QString::fromUtf8(printer.received().first());
    EXPECT_TRUE(label.contains(QStringLiteral("^FD00000001007^FS"))) << label.toStdString();
    // The label writes the net weight with a decimal comma.
    EXPECT_TRUE(label.contains(QStringLiteral("Peso líquido: 24,79 kg")));
    // The monitor shows the box.
    EXPECT_TRUE(test::pumpUntil([&] { return window->MainTable.RecordCount() >= 1; }));
}

TEST_P(BoxCycleTest, RejectedBoxesGetTheirCodeRowAndAnswer)
{
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // This first box takes pre-label 56789, so the next 25350 g box that reuses it gets
    // ERROR_0005.
    ASSERT_EQ(answer(controller, "0000012340000056789R1012%25340g"), QStringLiteral("200: Transação OK"));
    // Every case except the first uses an unused pre-label, so only the check named by its code
    // fails. The net weight is grams / 1000 less the 0.55 kg box; for example 10000 g gives 9.45
    // kg.
    const struct {
        const char *box;
        const char *code;
    } cases[] = {
        {"0000012340000056789R1012%25350g", "ERROR_0005"},  // the pre-label already has its box
        {"0000012340000099999R1012%25340g", "ERROR_0004"},  // no such pre-label
        {"000ABC2340000056790R1012%25340g", "ERROR_0001"},  // a product code that is no number
        {"0000012340000000000R1012%25340g", "ERROR_0001"},
        {"000001234+000056790R1012%25340g", "ERROR_0001"},  // a pre-label is its digits: no sign
        {"000001234 000056792R1012%25340g", "ERROR_0001"},  // nor a blank
        {"0000012340000056791R1012%2X340g", "ERROR_0002"},  // a weight that is no number
        {"0000012340000056793R1012%10000g", "ERROR_0008"},  // 9.45 kg net, under 0.7 x 25 kg
        {"0000012340000056795R1050%25340g", "ERROR_0012"},  // 50 pieces, over the item's 40
    };
    for (const auto &c : cases) {
        const QString got = answer(controller, c.box);
        // A rejection reply is "400: " followed by the code.
        EXPECT_TRUE(got.startsWith(QStringLiteral("400: ") + QLatin1String(c.code))) << c.box << " -> " << got.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1) << "no box got a second entry";
    // Each rejected box writes exactly one row starting with ERROR.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro like 'ERROR%'")),
              int(std::size(cases)));
    EXPECT_TRUE(window->threadAtual() && !window->threadAtual()->terminada()) << "the station goes on";
    // One label for the accepted box and one error label for each of the nine rejected boxes: ten
    // in all.
    EXPECT_TRUE(printer.waitFor(1 + int(std::size(cases)))) << "each rejected box printed its error label";
}

TEST_P(BoxCycleTest, BoxStringsAreFramedAtTheirG)
{
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // The first write stops at R10. The rest, sent 100 ms later, ends in g and completes the box,
    // so the station holds partial input until a g closes it.
    controller.send("0000012340000056789R10");
    QThread::msleep(100);
    EXPECT_EQ(answer(controller, "12%25340g"), QStringLiteral("200: Transação OK"));
    // Two boxes in one write: each is taken once, each is answered.
    controller.send("0000012340000056791R1012%25340g0000012340000056793R1012%25340g");
    // Bytes are gathered across reads until two replies are in, since they can arrive split.
    QByteArray got;
    test::pumpUntil([&] {
        got += controller.receive(10);
        return got.count("200: ") >= 2;
    });
    // The replies are raw CP1252, where ç and ã are single bytes, and they follow each other with
    // no separator.
    EXPECT_EQ(got, QByteArray("200: Transa\xe7\xe3o OK200: Transa\xe7\xe3o OK"));
    // Three entries: the box split over two writes and the two sent in one write.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 3);
}

TEST_P(BoxCycleTest, TheOrderItemClosesWhenItsProducedWeightReachesThePlannedOne)
{
    entradasAnteriores();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // Item 2001 is open (A) until its production reaches the plan, then closed (C).
    const auto situacao = [this] {
        return scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001")).toString();
    };
    const auto planejar = [this](double q) {
        exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = :q where id_item_tabela_pcp = 2001"),
             {{QStringLiteral("q"), q}});
    };
    ASSERT_EQ(answer(controller, "0000012340000056789R1012%25340g"), QStringLiteral("200: Transação OK"));
    // The first box's weight: the only production entry of item 2001 apart from 9101.
    const double peso = scalar(QStringLiteral("select peso from tervo_pcp.lote_entrada where id_lote_entrada <> 9101 "
                                              "and id_item_tabela_pcp = 2001 and producao = 1"))
                            .toDouble();
    ASSERT_GT(peso, 1);
    EXPECT_EQ(situacao(), QStringLiteral("A"));
    // Just above two boxes and the earlier entry: the second box leaves the item open.
    planejar(100.5 + 2 * peso + 0.5);
    ASSERT_EQ(answer(controller, "0000012340000056791R1012%25350g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(situacao(), QStringLiteral("A")) << "an entry that is not production, or of another item, was counted";
    const double segunda = scalar(QStringLiteral("select sum(peso) from tervo_pcp.lote_entrada "
                                                 "where id_item_tabela_pcp = 2001 and producao = 1"))
                               .toDouble();
    // Reached only with the earlier entry's weight: the third box closes it.
    planejar(segunda + peso - 0.001);
    ASSERT_EQ(answer(controller, "0000012340000056793R1012%25360g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(situacao(), QStringLiteral("C"));
}

TEST_P(BoxCycleTest, TheOrderItemClosesWhenItsBoxCountReachesThePlannedOne)
{
    entradasAnteriores();
    // With unit U the plan counts production entries: three closes the item.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set tipo_unidade_medida = 'U', quantidade_produzir = 3 "
                        "where id_item_tabela_pcp = 2001"));
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    const auto situacao = [this] {
        return scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001")).toString();
    };
    ASSERT_EQ(answer(controller, "0000012340000056789R1012%25340g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(situacao(), QStringLiteral("A")) << "two production entries of three";
    ASSERT_EQ(answer(controller, "0000012340000056791R1012%25350g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(situacao(), QStringLiteral("C")) << "the earlier production entry and two boxes";
}

INSTANTIATE_TEST_SUITE_P(Backends, BoxCycleTest, TERVO_BACKENDS);

namespace {
// The same fixture; only each test's own destination settings differ.
class LotSeparationTest : public BoxCycleTest {};
} // namespace

TEST_P(LotSeparationTest, TheFirstBoxOfALotIsASampleAndOthersNeedCollection)
{
    // A destination that separates lots of 100 kg and takes the first and last box as samples.
    exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 100, "
                        "tempo_parada_lote = 1, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1, "
                        "coleta_ultima_caixa_lote = 1, coleta_aleatoria_caixa_lote = 0, qtde_caixa_coleta_lote = 0"));
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // The first box of a lot becomes a sample: the reply is ERROR_0020, its pre-label is marked
    // amostra S with amostra_automatica 1, and it gets no lot entry.
    EXPECT_TRUE(answer(controller, "0000012340000056789R1012%25340g").startsWith(QStringLiteral("400: ERROR_0020")));
    EXPECT_EQ(scalar(QStringLiteral("select amostra from tervo_pcp.pre_etiqueta where id_pre_etiqueta = 56789")).toString(),
              QStringLiteral("S"));
    EXPECT_EQ(scalar(QStringLiteral("select amostra_automatica from tervo_pcp.pre_etiqueta where id_pre_etiqueta = 56789"))
                  .toInt(),
              1);
    // The second box in the same lot is answered with ERROR_0018 and gets no lot entry either.
    EXPECT_TRUE(answer(controller, "0000012340000056791R1012%25340g").startsWith(QStringLiteral("400: ERROR_0018")));
    const db::ResultSet lote = database->execute(
        QStringLiteral("select sequencia_lote, peso_produzido, situacao from tervo_pcp.lote_separacao"), {});
    ASSERT_EQ(lote.rows.size(), 1) << "both boxes in the day's first lot";
    EXPECT_EQ(lote.rows[0][0].toInt(), 1);
    // Each box adds 24.79 kg to the lot even though neither got a lot entry.
    EXPECT_NEAR(lote.rows[0][1].toDouble(), 2 * 24.79, 1e-6) << "a rejected sample still counts in its lot";
    // The second box holds place 2 in the lot.
    EXPECT_EQ(scalar(QStringLiteral("select sequencia_etiqueta from tervo_pcp.pre_etiqueta where id_pre_etiqueta = 56791"))
                  .toInt(),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, LotSeparationTest, TERVO_BACKENDS);
