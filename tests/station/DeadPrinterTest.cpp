// A label printer that is gone or jammed: each box is answered at once and
// rejected, nothing stays registered for it, and the line goes on.
#include "LinhaTorfresma.h"
#include "TcpClient.h"
#include "TcpSink.h"
#include "TotaisProduzidos.h"

#include "Cp1252.h"
#include "FormatSettings.h"
#include "ErrosEsteira.h"
#include "U_MensagemPadrao.h"
#include "U_ProducaoAutomatizada.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

using namespace tervo;

namespace {

QByteArray caixa(int preEtiqueta, int gramas = 25340)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%")
                    + QString::number(gramas) + u'g');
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

TEST_P(DeadPrinterTest, ABoxRejectedForItsLabelIsRegisteredWhenFedAgain)
{
    // Lots of 1000 kg without samples: every box of the day joins the day's lot.
    exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 1000, "
                        "tempo_parada_lote = 1, utiliza_coleta_lote = 0, controle_lote_por_op = 0"));
    const quint16 porta = test::closedPort();
    usarImpressora(QStringLiteral("tcp://127.0.0.1:%1").arg(porta));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    const auto preEtiqueta = [&](int id) {
        return database
            ->execute(QStringLiteral("select peso_liquido, id_lote_separacao, sequencia_etiqueta, id_tabela_pcp "
                                     "from tervo_pcp.pre_etiqueta where id_pre_etiqueta = :id"),
                      {{QStringLiteral("id"), id}})
            .rows.value(0);
    };
    const auto semPesagem = [&](int id) {
        const QVariantList p = preEtiqueta(id);
        return p.size() == 4 && std::all_of(p.begin(), p.end(), [](const QVariant &v) { return db::isNullValue(v); });
    };
    /// The lot's weight is its boxes' weights, on the pre-labels and on the lot entries alike.
    const auto livrosDoLote = [&] {
        const db::ResultSet r = database->execute(
            QStringLiteral("select l.peso_produzido,"
                           " (select sum(p.peso_liquido) from tervo_pcp.pre_etiqueta p"
                           "   where p.id_lote_separacao = l.id_lote_separacao) pre_etiquetas,"
                           " (select sum(e.peso) from tervo_pcp.lote_entrada e) lotes_entrada"
                           " from tervo_pcp.lote_separacao l"),
            {});
        EXPECT_EQ(r.rows.size(), 1) << "one lot of the day";
        if (r.rows.size() != 1)
            return 0.0;
        EXPECT_NEAR(r.rows[0][0].toDouble(), r.rows[0][1].toDouble(), 1e-6);
        EXPECT_NEAR(r.rows[0][0].toDouble(), r.rows[0][2].toDouble(), 1e-6);
        return r.rows[0][0].toDouble();
    };

    // The day's first box, with no printer: the lot it opened goes with it.
    EXPECT_EQ(answer(controller, caixa(56789)), rejeitada);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao")), 0);
    EXPECT_TRUE(semPesagem(56789));
    double pesoLote = 0;
    {
        test::TcpSink impressora(porta);
        // Weighed again, so not the controller re-sending the string it lost the answer to.
        EXPECT_EQ(answer(controller, caixa(56789, 25290)), aceita) << "fed again once the printer is back";
        EXPECT_EQ(answer(controller, caixa(56791, 23110)), aceita);
        EXPECT_TRUE(impressora.waitFor(2));
        pesoLote = livrosDoLote();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2);

    // The printer goes again, for a box in the middle of its lot.
    EXPECT_EQ(answer(controller, caixa(56793, 21870)), rejeitada);
    EXPECT_NEAR(livrosDoLote(), pesoLote, 1e-6) << "its weight left the lot";
    EXPECT_TRUE(semPesagem(56793));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2);
    {
        test::TcpSink impressora(porta);
        // The very string again, at once: its rejection was no verdict on the box.
        EXPECT_EQ(answer(controller, caixa(56793, 21870)), aceita) << "sent again once the printer is back";
        EXPECT_TRUE(impressora.waitFor(1));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 3);
    EXPECT_GT(livrosDoLote(), pesoLote);
    EXPECT_EQ(preEtiqueta(56793).value(2).toInt(), 3) << "the lot's third box";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao where sequencia_lote = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso where motivo = :m"),
                    {{QStringLiteral("m"), motivo}}),
              2);

    // The monitor tells the cancelled registrations from the ones that stand.
    const QString cancelada = QStringLiteral("Gerado Lote Entrada (cancelado: ") + motivo + u')';
    const QString registrada = QStringLiteral("Gerado Lote Entrada");
    const QString erro = textoErro(ErroEsteira::E9992) + QStringLiteral(" (cancelado: ") + motivo + u')';
    const QStringList esperadas{registrada, erro, cancelada, registrada, registrada, erro, cancelada};
    QAbstractItemModel *modelo = window->grdMonitor->model();
    const auto mensagens = [&] {
        QStringList m;
        for (int r = 0; r < modelo->rowCount(); ++r)
            m << modelo->index(r, 10).data().toString();
        return m;
    };
    test::pumpUntil([&] { return mensagens() == esperadas; });
    EXPECT_EQ(mensagens(), esperadas);
}

TEST_P(DeadPrinterTest, ACancelledBoxThatClosedItsOrderItemOpensItAgain)
{
    // 40 kg to produce: the second box closes the item.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 40 where id_item_tabela_pcp = 2001"));
    const quint16 porta = test::closedPort();
    usarImpressora(QStringLiteral("tcp://127.0.0.1:%1").arg(porta));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    const auto situacao = [&] {
        return scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001"))
            .toString();
    };
    {
        test::TcpSink impressora(porta);
        EXPECT_EQ(answer(controller, caixa(56789)), aceita);
        EXPECT_TRUE(impressora.waitFor(1));
    }
    EXPECT_EQ(answer(controller, caixa(56791)), rejeitada);
    EXPECT_EQ(situacao(), QStringLiteral("A")) << "the box that closed it is cancelled";
    test::TcpSink impressora(porta);
    EXPECT_EQ(answer(controller, caixa(56791, 25310)), aceita) << "not an item already done";
    EXPECT_EQ(situacao(), QStringLiteral("C"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DeadPrinterTest, TERVO_BACKENDS);
