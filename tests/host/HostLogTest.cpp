// The station log of a short run of the real host program: one line per box
// with its result, device events, and never a database password.
#include "HostEstacao.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

using namespace tervo;

namespace {

class HostLogTest : public test::HostEstacaoTest {
protected:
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
    QString logText() const
    {
        QFile f(tempDir.filePath(QStringLiteral("estado/tervo/estacao.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::TcpSink printer;
    QProcess host;
};

TEST_P(HostLogTest, OneLinePerBoxWithItsCodeAndNoPassword)
{
    const quint16 port = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(port)}});
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"), {{QStringLiteral("p"), printer.url()}});
    // The password is not needed by the test server; it only has to stay out of the log.
    const QString secret = QStringLiteral("s3gr3d0-da-estacao");
    QString db = QStringLiteral("sqlite:") + url();
    if (GetParam() == test::Backend::Postgres) {
        QUrl withPassword(url());
        withPassword.setPassword(secret);
        db = withPassword.toString();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), tempDir.filePath(QStringLiteral("estado")));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(bin("tervo-host"), {QStringLiteral("--db"), db, QStringLiteral("--station"), QStringLiteral("ESTACAO01"),
                                   QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--autostart"),
                                   QStringLiteral("--modeless"), QStringLiteral("--log-level"), QStringLiteral("info")});
    ASSERT_TRUE(host.waitForStarted(5000));
    QProcess sim;
    sim.start(bin("tervo-sim-esteira"), {QStringLiteral("--protocolo"), QStringLiteral("torfresma"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                                           QStringLiteral("6"), QStringLiteral("--rate"), QStringLiteral("20"),
                                           QStringLiteral("--bad-every"), QStringLiteral("3"), QStringLiteral("--timeout"),
                                           QStringLiteral("15000")});
    ASSERT_TRUE(sim.waitForFinished(60000)) << host.readAll().toStdString();
    const auto boxLines = [&] { return logText().split(u'\n').filter(QStringLiteral(" tervo.caixa: ")); };
    ASSERT_TRUE(test::pumpUntil([&] { return boxLines().size() >= 6; }, 10000)) << logText().toStdString();
    const QStringList boxes = boxLines();
    EXPECT_EQ(boxes.size(), 6) << logText().toStdString();
    EXPECT_EQ(boxes.filter(QStringLiteral("codigo=200 resposta=\"200: Transação OK\"")).size(), 4);
    EXPECT_EQ(boxes.filter(QStringLiteral("codigo=ERROR_0004 resposta=\"400: ERROR_0004")).size(), 1);
    EXPECT_EQ(boxes.filter(QStringLiteral("codigo=ERROR_0008 resposta=\"400: ERROR_0008")).size(), 1);
    for (const QString &box : boxes.filter(QStringLiteral("codigo=200 "))) {
        EXPECT_TRUE(box.contains(QStringLiteral("linha=1 "))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("lote-entrada=- "))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("impressora=") + printer.url() + QStringLiteral(" etiqueta=impressa")))
            << box.toStdString();
    }
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral(" tervo.dispositivo: Torfresma: controlador conectado de ::ffff:127.0.0.1")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    if (GetParam() == test::Backend::Postgres) {
        EXPECT_TRUE(text.contains(QStringLiteral(":***@"))) << "the start line names the database, redacted";
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HostLogTest, TERVO_BACKENDS);
