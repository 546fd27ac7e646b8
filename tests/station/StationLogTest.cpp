// Device events of a running station reach the station log, one line each.
#include "LinhaTorfresma.h"
#include "TcpClient.h"

#include "LogEstacao.h"

#include <QFile>

using namespace tervo;

namespace {

class StationLogTest : public test::EstacaoTorfresmaTest {
protected:
    QString logText() const
    {
        QFile f(tempDir.filePath(QStringLiteral("log/estacao.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_P(StationLogTest, ARefusedPeerAndTheControllerComingAndGoingAreOneLineEach)
{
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
    window->btnInicio->click();
    exec(QStringLiteral("update tervo_pcp.linha_producao set host_automatizacao = null where id_linha_producao = 1"));
    window->btnInicio->click();
    {
        test::TcpClient controlador(port);
        ASSERT_TRUE(controlador.connected());
        EXPECT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("Torfresma: controlador conectado de ")); }));
    }
    EXPECT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("Torfresma: controlador desconectado")); }));
    const QStringList linhas = logText().split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral(" tervo.dispositivo: Torfresma: "));
    EXPECT_EQ(linhas.filter(QStringLiteral("recusada")).size(), 1) << logText().toStdString();
    EXPECT_EQ(linhas.filter(QStringLiteral("controlador conectado")).size(), 1) << logText().toStdString();
    EXPECT_EQ(linhas.filter(QStringLiteral("aguardando o controlador na porta %1").arg(port)).size(), 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, StationLogTest, TERVO_BACKENDS);
