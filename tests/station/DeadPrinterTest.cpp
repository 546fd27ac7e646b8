// A label printer that is gone or jammed: each box is answered at once and
// rejected, nothing stays registered for it, and the line goes on.
#include "LinhaTorfresma.h"
#include "TcpClient.h"
#include "TcpSink.h"
#include "TotaisProduzidos.h"

#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "U_MensagemPadrao.h"
#include "U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QLineEdit>

using namespace tervo;

namespace {

QByteArray caixa(int preEtiqueta)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%25340g"));
}

const QString rejeitada = QStringLiteral("400: ") + textoErro(ErroEsteira::E9992);
const QString aceita = QStringLiteral("200: Transação OK");
const QString motivo = QStringLiteral("04-Falha na impressão");

class DeadPrinterTest : public test::EstacaoTorfresmaTest {
protected:
    void usarImpressora(const QString &url)
    {
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"), {{QStringLiteral("p"), url}});
    }
    int mensagensAbertas() const
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TF_MensagemPadrao *>(w) && w->isVisible() ? 1 : 0;
        return n;
    }
    QString status() const { return window->edtprogresso->text(); }
    /// The box label's layout made one field of `caracteres` characters.
    void etiquetaDeTamanho(int caracteres)
    {
        const QString grande = GetParam() == test::Backend::Postgres
                                   ? QStringLiteral("select repeat('X', %1) grande").arg(caracteres)
                                   : QStringLiteral("select replace(hex(zeroblob(%1)), '00', 'X') grande").arg(caracteres / 2);
        exec(QStringLiteral("update tervo_ven.layout_exp set sql = :s, layout_etiqueta = :z where id_layout_exp = 1"),
             {{QStringLiteral("s"), grande}, {QStringLiteral("z"), QStringLiteral("^XA^FD<<GRANDE>>^FS^XZ")}});
    }
};

} // namespace

TEST_P(DeadPrinterTest, APrinterThatRefusesRejectsEachBoxUntilItIsBack)
{
    const quint16 porta = test::closedPort();
    usarImpressora(QStringLiteral("tcp://127.0.0.1:%1").arg(porta));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    for (int pre = 56789; pre < 56792; ++pre)
        EXPECT_EQ(answer(controller, caixa(pre)), rejeitada) << pre;
    // Nothing counts as produced; each cancelled lot entry keeps its box and reason.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso where motivo = :m"),
                    {{QStringLiteral("m"), motivo}}),
              3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro = :m "
                                   "and id_lote_entrada is not null"),
                    {{QStringLiteral("m"), textoErro(ErroEsteira::E9992)}}),
              3);
    // The item's produced count took each box at its commit and gave it back at its cancellation.
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    EXPECT_EQ(count(QStringLiteral("select nvl(sum(caixas), 0) from tervo_pcp.item_tabela_pcp_produzido")), 0);
    // The operator hears of it once, in a window that does not hold the line, and in the status line.
    test::pumpUntil([&] { return window->avisoEtiqueta() != nullptr; });
    ASSERT_NE(window->avisoEtiqueta(), nullptr);
    EXPECT_FALSE(window->avisoEtiqueta()->isModal());
    EXPECT_EQ(mensagensAbertas(), 1);
    EXPECT_TRUE(status().contains(QStringLiteral("Etiqueta não impressa"))) << status().toStdString();
    // Closed by the operator, it stays closed for the rest of the outage.
    window->avisoEtiqueta()->close();
    EXPECT_EQ(answer(controller, caixa(56795)), rejeitada);
    test::pumpUntil([&] { return mensagensAbertas() > 0; }, 500);
    EXPECT_EQ(mensagensAbertas(), 0);

    test::TcpSink impressora(porta);
    EXPECT_EQ(answer(controller, caixa(56792)), aceita);
    EXPECT_TRUE(impressora.waitFor(1));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString());
    EXPECT_EQ(count(QStringLiteral("select nvl(sum(caixas), 0) from tervo_pcp.item_tabela_pcp_produzido")), 1);
    test::pumpUntil([&] { return !status().contains(QStringLiteral("Etiqueta não impressa")); });
    EXPECT_FALSE(status().contains(QStringLiteral("Etiqueta não impressa"))) << status().toStdString();
}

TEST_P(DeadPrinterTest, ARestartedRunClearsTheOutageOnceALabelPrints)
{
    const quint16 porta = test::closedPort();
    usarImpressora(QStringLiteral("tcp://127.0.0.1:%1").arg(porta));
    iniciarEstacao();
    {
        test::TcpClient controller(port);
        ASSERT_TRUE(controller.connected());
        EXPECT_EQ(answer(controller, caixa(56789)), rejeitada);
        ASSERT_TRUE(test::pumpUntil([&] { return status().contains(QStringLiteral("Etiqueta não impressa")); }));
    }
    window->btnInicio->click();
    ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Iniciar"));
    test::TcpSink impressora(porta);
    window->btnInicio->click();  // a new run, which never saw the outage
    ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Parar"));
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56791)), aceita);
    EXPECT_TRUE(impressora.waitFor(1));
    test::pumpUntil([&] { return !status().contains(QStringLiteral("Etiqueta não impressa")); });
    EXPECT_FALSE(status().contains(QStringLiteral("Etiqueta não impressa"))) << status().toStdString();
}

TEST_P(DeadPrinterTest, ALabelGivenUpOnNeverReachesThePrinter)
{
    // A slow printer and a label that takes longer than the wait: whichever way
    // it ends, the answer, the lot entry and what the printer got agree.
    qputenv("TERVO_ETIQUETA_LIMITE_SEGUNDOS", "1");
    test::TcpSink lenta(0, test::TcpSink::Leitura::Lenta);
    usarImpressora(lenta.url());
    etiquetaDeTamanho(16000000);
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    const QString resposta = answer(controller, caixa(56789));
    qunsetenv("TERVO_ETIQUETA_LIMITE_SEGUNDOS");
    lenta.waitFor(1, 30000);
    const QList<QByteArray> recebidas = lenta.received();
    const bool inteira = !recebidas.isEmpty() && recebidas.first().endsWith("^XZ\r\n");
    if (resposta == aceita) {
        EXPECT_TRUE(inteira);
        EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    } else {
        EXPECT_EQ(resposta, rejeitada);
        EXPECT_FALSE(inteira) << "a whole label reached the printer for a box answered 400";
        EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    }
}

TEST_P(DeadPrinterTest, AJammedPrinterRejectsTheBoxOnceItsWritesStall)
{
    // A label bigger than the connection can hold, so its write cannot finish while nobody reads.
    etiquetaDeTamanho(6000000);
    test::TcpSink emperrada(0, test::TcpSink::Leitura::Nunca);
    usarImpressora(emperrada.url());
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), rejeitada);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso where motivo = :m"),
                    {{QStringLiteral("m"), motivo}}),
              1);
    // The line goes on: the next box is read and answered too.
    EXPECT_EQ(answer(controller, caixa(56791)), rejeitada);
}

TEST_P(DeadPrinterTest, ALabelThePrinterNeverAcknowledgesIsNotCountedPrinted)
{
    // Small enough for this side's send buffer, too big for what the jammed
    // printer's end takes in: the write calls all succeed, the printer has not
    // got the label, as with a printer switched off under an open connection.
    etiquetaDeTamanho(65536);
    test::TcpSink emperrada(0, test::TcpSink::Leitura::Nunca);
    usarImpressora(emperrada.url());
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), rejeitada);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DeadPrinterTest, TERVO_BACKENDS);
