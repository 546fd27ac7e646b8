// The station's labels at line speed: one printer connection kept between
// labels (box and error labels alike), opened again when the printer drops it,
// closed once the line has been idle a while and when the run stops.
#include "LinhaTorfresma.h"

#include "ErrosEsteira.h"

using namespace tervo;

namespace {

QByteArray caixa(int preEtiqueta)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%25340g"));
}

const QString aceita = QStringLiteral("200: Transação OK");

/// Sets an environment variable for one test.
class Ambiente {
public:
    Ambiente(const char *nome, const QByteArray &valor) : m_nome(nome) { qputenv(nome, valor); }
    ~Ambiente() { qunsetenv(m_nome); }

private:
    const char *m_nome;
};

class PrinterConnectionTest : public test::EstacaoTorfresmaTest {};

} // namespace

TEST_P(PrinterConnectionTest, LabelsShareOneConnectionAndADroppedOneIsOpenedAgain)
{
    const Ambiente ociosa("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS", "600");  // only the stop closes it here
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), aceita);
    // Unknown pre-label: rejected, and its error label goes the same way.
    EXPECT_EQ(answer(controller, caixa(99999)), QStringLiteral("400: ") + textoErro(ErroEsteira::E0004));
    EXPECT_EQ(answer(controller, caixa(56790)), aceita);
    ASSERT_TRUE(printer.waitFor(3));
    EXPECT_EQ(printer.connections(), 1);
    const QList<QByteArray> etiquetas = printer.received();
    EXPECT_TRUE(etiquetas[0].contains("00000001007")) << etiquetas[0].toStdString();
    EXPECT_TRUE(etiquetas[1].contains("CAIXA REJEITADA")) << etiquetas[1].toStdString();
    EXPECT_TRUE(etiquetas[2].contains("00000002007")) << etiquetas[2].toStdString();

    // A printer that drops the connection (idle time-out, restart): the next
    // label opens a new one and no box is lost for it.
    printer.dropConnections();
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_EQ(answer(controller, caixa(56791)), aceita);
    EXPECT_EQ(answer(controller, caixa(56792)), aceita);
    ASSERT_TRUE(printer.waitFor(5));
    EXPECT_EQ(printer.connections(), 2);
    EXPECT_TRUE(printer.received()[4].contains("00000004007")) << printer.received()[4].toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 4);
    // A stopped run lets go of the printer.
    window->btnInicio->click();
    EXPECT_TRUE(printer.waitForClosed(2)) << printer.openConnections();
}

TEST_P(PrinterConnectionTest, AnIdleConnectionIsClosedAndTheNextLabelOpensOne)
{
    const Ambiente ociosa("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS", "1");
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), aceita);
    // Free for another program once the line has been idle.
    EXPECT_TRUE(printer.waitForClosed(1, 5000)) << printer.openConnections();
    EXPECT_EQ(answer(controller, caixa(56790)), aceita);
    ASSERT_TRUE(printer.waitFor(2));
    EXPECT_EQ(printer.connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, PrinterConnectionTest, TERVO_BACKENDS);
