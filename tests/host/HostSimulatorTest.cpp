#include "HostEstacao.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

using namespace tervo;

namespace {

/// The real host program with the plug-in, driven by the controller simulators.
class HostSimulatorTest : public test::HostEstacaoTest {
protected:
    void SetUp() override
    {
        HostEstacaoTest::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
    }
    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.terminate();
            if (!host.waitForFinished(5000))
                host.kill();
            host.waitForFinished(2000);
        }
        HostEstacaoTest::TearDown();
    }
    int count(const char *sql) { return scalar(QLatin1String(sql)).toInt(); }

    test::TcpSink printer;
    QProcess host;
};

} // namespace

TEST_P(HostSimulatorTest, TorfresmaControllerSimulator)
{
    const quint16 port = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(port)}});
    iniciarHost(host);
    QProcess sim;
    sim.start(bin("tervo-sim-esteira"), {QStringLiteral("--protocolo"), QStringLiteral("torfresma"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                                           QStringLiteral("6"), QStringLiteral("--rate"), QStringLiteral("20"),
                                           QStringLiteral("--bad-every"), QStringLiteral("3"), QStringLiteral("--timeout"),
                                           QStringLiteral("15000")});
    ASSERT_TRUE(sim.waitForFinished(60000)) << host.readAll().toStdString();
    const QString out = QString::fromUtf8(sim.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("4 aceitas, 2 rejeitadas"))) << out.toStdString() << host.readAll().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("-> 400: ERROR_0004")));
    EXPECT_TRUE(out.contains(QStringLiteral("-> 400: ERROR_0008")));
    EXPECT_EQ(count("select count(*) from tervo_pcp.lote_entrada"), 4);
    EXPECT_EQ(count("select count(*) from tervo_pcp.producao_automatica where mensagem_erro = 'Gerado Lote Entrada'"), 4);
    EXPECT_TRUE(printer.waitFor(6)) << "four box labels and two error labels";
}

TEST_P(HostSimulatorTest, TorfresmaControllerOnAFixedScheduleStopsSendingPastItsLimit)
{
    // The plant benchmark's controller: boxes at their due times, the answer time
    // counted from them; past its limit it sends nothing more and says so.
    const quint16 port = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(port)}});
    iniciarHost(host);
    const auto rodar = [&](int caixas, qint64 primeira, qint64 limiteMs) {
        QProcess sim;
        sim.start(bin("tervo-sim-esteira"),
                  {QStringLiteral("--protocolo"), QStringLiteral("torfresma"), QStringLiteral("--port"), QString::number(port),
                   QStringLiteral("--count"), QString::number(caixas), QStringLiteral("--first"), QString::number(primeira),
                   QStringLiteral("--bad-every"), QStringLiteral("0"), QStringLiteral("--rate"), QStringLiteral("7"),
                   QStringLiteral("--agenda"), QStringLiteral("--limite"), QString::number(limiteMs), QStringLiteral("--medir"),
                   QStringLiteral("--timeout"), QStringLiteral("15000")});
        EXPECT_TRUE(sim.waitForFinished(60000));
        return QString::fromUtf8(sim.readAllStandardOutput());
    };
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    const QString out = rodar(5, 56789, agora + 3600 * 1000);
    EXPECT_TRUE(out.contains(QStringLiteral("5 aceitas, 0 rejeitadas"))) << out.toStdString() << host.readAll().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("agenda: 5 caixas, oferta 7.00/s"))) << out.toStdString();
    EXPECT_EQ(out.count(QRegularExpression(QStringLiteral("-> 200: .* \\[envio [0-9.]+ ms\\] \\[[0-9.]+ ms\\]\\n"))), 5)
        << out.toStdString();
    EXPECT_EQ(count("select count(*) from tervo_pcp.lote_entrada"), 5);

    const QString tarde = rodar(4, 56795, agora - 1000);
    EXPECT_TRUE(tarde.contains(QStringLiteral("limite atingido: 4 caixas não enviadas"))) << tarde.toStdString();
    EXPECT_TRUE(tarde.contains(QStringLiteral("0 aceitas, 0 rejeitadas"))) << tarde.toStdString();
    EXPECT_EQ(count("select count(*) from tervo_pcp.lote_entrada"), 5) << "nothing sent past the limit";
}

TEST_P(HostSimulatorTest, TorfresmaControllerThatSendsAgainThroughRecyclesEverySecond)
{
    // The plant's run in short: the station recycles every second while the
    // controller sends boxes and sends again what went unanswered.
    const quint16 port = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(port)}});
    qputenv("TERVO_RECICLAGEM_SEGUNDOS", "1");
    iniciarHost(host);
    qunsetenv("TERVO_RECICLAGEM_SEGUNDOS");
    QProcess sim;
    sim.start(bin("tervo-sim-esteira"), {QStringLiteral("--protocolo"), QStringLiteral("torfresma"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                                           QStringLiteral("120"), QStringLiteral("--rate"), QStringLiteral("25"),
                                           QStringLiteral("--bad-every"), QStringLiteral("0"), QStringLiteral("--timeout"),
                                           QStringLiteral("90000"), QStringLiteral("--reenviar")});
    ASSERT_TRUE(sim.waitForFinished(300000)) << host.readAll().toStdString();
    const QString out = QString::fromUtf8(sim.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("120 aceitas, 0 rejeitadas"))) << out.toStdString();
    EXPECT_EQ(count("select count(*) from tervo_pcp.lote_entrada"), 120);
    EXPECT_EQ(count("select count(distinct id_pre_etiqueta) from tervo_pcp.producao_automatica "
                    "where mensagem_erro = 'Gerado Lote Entrada'"),
              120);
    EXPECT_EQ(count("select count(*) from tervo_pcp.producao_automatica"), 120) << "none rejected as used";
}

TEST_P(HostSimulatorTest, AplipackServerSimulator)
{
    const quint16 port = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Aplipack', "
                        "host_automatizacao = '127.0.0.1', port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(port)}});
    QProcess sim;
    sim.start(bin("tervo-sim-esteira"), {QStringLiteral("--protocolo"), QStringLiteral("aplipack"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                                          QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("3")});
    ASSERT_TRUE(sim.waitForReadyRead(5000));  // listening
    iniciarHost(host);
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_TRUE(test::pumpUntil([&] { return count("select count(*) from tervo_pcp.producao_automatica") >= 3; }, 20000))
        << host.readAll().toStdString();
    EXPECT_EQ(count("select count(*) from tervo_pcp.lote_entrada"), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, HostSimulatorTest, TERVO_BACKENDS);
