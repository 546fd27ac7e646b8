#include "HostEstacao.h"
#include "TcpClient.h"
#include "TcpSink.h"
#include "TotaisProduzidos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

using namespace tervo;

namespace {

const QByteArray kAceita = QByteArray("200: Transa\xe7\xe3o OK");

/// The real host program on the demo's Torfresma line, fed by a raw
/// loopback controller, killed and started again.
class HostCrashTest : public test::HostEstacaoTest {
protected:
    void SetUp() override
    {
        HostEstacaoTest::SetUp();
        if (IsSkipped())
            return;
        port = test::closedPort();
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
        exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
             {{QStringLiteral("p"), int(port)}});
    }
    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
        HostEstacaoTest::TearDown();
    }
    static QByteArray caixa(int preEtiqueta)
    {
        return QByteArray("00000123400000") + QByteArray::number(preEtiqueta) + "R1012%25340g";
    }
    /// Answers are not delimited: each starts with its status.
    static int respostas(const QByteArray &recebido) { return int(recebido.count("200: ") + recebido.count("400: ")); }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    /// Lot entries of a pre-label that have their production row.
    int registros(int preEtiqueta)
    {
        return count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada le, tervo_pcp.producao_automatica pa "
                                    "where pa.id_lote_entrada = le.id_lote_entrada and pa.id_pre_etiqueta = %1 "
                                    "and pa.mensagem_erro = 'Gerado Lote Entrada'")
                         .arg(preEtiqueta));
    }

    quint16 port = 0;
    test::TcpSink printer;
    QProcess host;
};

} // namespace

TEST_P(HostCrashTest, KilledMidBurstTheAnsweredBoxesStandAndResentBoxesRegisterOnce)
{
    constexpr int kCaixas = 30;
    QList<int> preEtiquetas;
    QByteArray rajada;
    for (int i = 0; i < kCaixas; ++i) {
        preEtiquetas << 56789 + 2 * i;
        rajada += caixa(preEtiquetas.last());
    }
    const QString semProducao = QStringLiteral(
        "select count(*) from tervo_pcp.lote_entrada le where not exists (select 1 from tervo_pcp.producao_automatica pa "
        "where pa.id_lote_entrada = le.id_lote_entrada and pa.mensagem_erro = 'Gerado Lote Entrada')");
    iniciarHost(host);
    QByteArray recebido;
    {
        test::TcpClient controller(port, 20000);
        ASSERT_TRUE(controller.connected()) << host.readAll().toStdString();
        ASSERT_TRUE(controller.send(rajada));
        QElapsedTimer prazo;
        prazo.start();
        // Killed after a few answers, or at once when a box shows half-written.
        while (respostas(recebido) < 8 && count(semProducao) == 0 && prazo.elapsed() < 60000)
            recebido += controller.receive(1);
        host.kill();  // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(host.waitForFinished(5000));
        recebido += controller.receive(200);
    }
    const int respondidas = respostas(recebido);
    ASSERT_GE(respondidas, 1) << host.readAll().toStdString();
    ASSERT_LT(respondidas, kCaixas) << "the kill came after the burst";
    EXPECT_EQ(recebido.count(kAceita), respondidas) << recebido.toStdString();
    // Boxes are answered in the order they were sent.
    for (int i = 0; i < respondidas; ++i)
        EXPECT_EQ(registros(preEtiquetas[i]), 1) << "answered box " << preEtiquetas[i];
    EXPECT_EQ(count(semProducao), 0) << "a lot entry without its production row";
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString()) << "after the kill";

    // Started again, the controller sends what it got no answer for.
    iniciarHost(host);
    QByteArray reenvio;
    for (int i = respondidas; i < kCaixas; ++i)
        reenvio += caixa(preEtiquetas[i]);
    QByteArray segunda;
    {
        test::TcpClient controller(port, 20000);
        ASSERT_TRUE(controller.connected()) << host.readAll().toStdString();
        ASSERT_TRUE(controller.send(reenvio));
        QElapsedTimer prazo;
        prazo.start();
        while (respostas(segunda) < kCaixas - respondidas && prazo.elapsed() < 60000)
            segunda += controller.receive(5);
    }
    ASSERT_EQ(respostas(segunda), kCaixas - respondidas) << segunda.toStdString() << host.readAll().toStdString();
    // A box registered just before the kill but never answered is refused as already used.
    EXPECT_EQ(segunda.count(kAceita) + segunda.count("400: ERROR_0005"), kCaixas - respondidas) << segunda.toStdString();
    for (int pre : preEtiquetas)
        EXPECT_EQ(registros(pre), 1) << "box " << pre;
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), kCaixas);
    EXPECT_EQ(count(semProducao), 0);
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString()) << "after the boxes sent again";
}

INSTANTIATE_TEST_SUITE_P(Backends, HostCrashTest, TERVO_BACKENDS);
