// Device events of a running station reach the station log, one line each.
#include "LinhaTorfresma.h"
#include "TcpClient.h"

#include "LogEstacao.h"

#include <QFile>

using namespace tervo;

namespace {

class StationLogTest : public test::EstacaoTorfresmaTest {
protected:
    // Returns an empty string until the log file exists, so pumpUntil keeps polling instead of
    // failing.
    QString logText() const
    {
        QFile f(tempDir.filePath(QStringLiteral("log/estacao.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_P(StationLogTest, ARefusedPeerAndTheControllerComingAndGoingAreOneLineEach)
{
    // The log writes under the test's temporary folder for as long as `log` lives, which is the
    // whole test.
    LogEstacao::Opcoes o;
    o.pasta = tempDir.filePath(QStringLiteral("log"));
    LogEstacao log(o);
    // Only the line's controller may connect: a loopback peer is not 10.9.9.9.
    exec(QStringLiteral("update tervo_pcp.linha_producao set host_automatizacao = '10.9.9.9' where id_linha_producao = 1"));
    iniciarEstacao();
    {
        test::TcpClient intruso(port);
        ASSERT_TRUE(intruso.connected());
        EXPECT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("Torfresma: conexão recusada de ")); }))
            << logText().toStdString();
    }
    // Stop, lift the host restriction, start again. That makes two runs, so the "waiting for the
    // controller" line appears twice.
    window->btnInicio->click();
    exec(QStringLiteral("update tervo_pcp.linha_producao set host_automatizacao = null where id_linha_producao = 1"));
    window->btnInicio->click();
    {
        test::TcpClient controlador(port);
        ASSERT_TRUE(controlador.connected());
        // The controller is closed when the block ends, which produces the disconnection line
        // waited for below.
        EXPECT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("Torfresma: controlador conectado de ")); }));
    }
    EXPECT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("Torfresma: controlador desconectado")); }));
    // Only the Torfresma device lines are kept, so each event can be checked to appear exactly
    // once.
    const QStringList linhas = logText().split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral(" tervo.dispositivo: Torfresma: "));
    EXPECT_EQ(linhas.filter(QStringLiteral("recusada")).size(), 1) << logText().toStdString();
    EXPECT_EQ(linhas.filter(QStringLiteral("controlador conectado")).size(), 1) << logText().toStdString();
    EXPECT_EQ(linhas.filter(QStringLiteral("aguardando o controlador na porta %1").arg(port)).size(), 2);
}

TEST_P(StationLogTest, ABoxWhoseLabelFailedIsLoggedWithWhy)
{
    LogEstacao::Opcoes o;
    o.pasta = tempDir.filePath(QStringLiteral("log"));
    LogEstacao log(o);
    // Nothing listens on this port, so opening the printer is refused and the box's label fails.
    const QString impressora = QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort());
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"), {{QStringLiteral("p"), impressora}});
    iniciarEstacao();
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    // The box is answered 400 ERROR_9992 because its label could not be printed.
    EXPECT_TRUE(answer(controlador, "0000012340000056789R1012%25340g").startsWith(QStringLiteral("400: ERROR_9992")));
    const auto caixas = [&] {
        return logText().split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral(" tervo.caixa: "));
    };
    // The box's log line is written asynchronously, so the test waits for the first one.
    ASSERT_TRUE(test::pumpUntil([&] { return !caixas().isEmpty(); })) << logText().toStdString();
    const QString mensagem = QStringLiteral("Problemas ao abrir a porta ") + impressora + QStringLiteral(" da impressora !");
    // The box's line says the label failed and why; the printer's line before it, the system's cause.
    EXPECT_TRUE(caixas().constFirst().contains(QStringLiteral("etiqueta=falhou "))) << caixas().constFirst().toStdString();
    EXPECT_TRUE(caixas().constFirst().contains(QStringLiteral("etiqueta-motivo=\"") + mensagem + u'"'))
        << caixas().constFirst().toStdString();
    // Exactly one printer line, and it ends with the system's reason for the refusal after the
    // station's message.
    const QStringList impressoras = logText().split(u'\n').filter(QStringLiteral(" tervo.dispositivo: Etiqueta não impressa"));
    ASSERT_EQ(impressoras.size(), 1) << logText().toStdString();
    EXPECT_TRUE(impressoras[0].contains(mensagem + QStringLiteral(" Connection refused"))) << impressoras[0].toStdString();
}

} // namespace

// Runs the suite once for each backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, StationLogTest, TERVO_BACKENDS);
