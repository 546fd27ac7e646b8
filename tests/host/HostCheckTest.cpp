// tervo-host check against the demo plant: every item holds with the devices
// simulated, and each fault gives its own ✗ line with what to fix.
#include "HostEstacao.h"
#include "PtyPair.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <functional>
#include <memory>

using namespace tervo;

namespace {

struct CheckRun {
    int code = -1;
    QStringList lines;
    // Keeps only the lines that carry the ✗ mark, joined with newlines. The result is empty when
    // every item passed.
    QString failures() const { return lines.filter(QStringLiteral("✗")).join(u'\n'); }
};

class HostCheckTest : public test::HostEstacaoTest {
protected:
    void SetUp() override
    {
        HostEstacaoTest::SetUp();
        // When the base fixture skips, no ports or database changes are set up.
        if (IsSkipped())
            return;
        portas = tempDir.filePath(QStringLiteral("portas"));
        QDir().mkpath(portas);
        // COM2 and COM3 under portas are the names the checked program opens. The "-sim" ends
        // belong to the test.
        leitor = std::make_unique<test::PtyPair>(portas + QStringLiteral("/COM2"), portas + QStringLiteral("/leitor-sim"));
        balanca = std::make_unique<test::PtyPair>(portas + QStringLiteral("/COM3"), portas + QStringLiteral("/balanca-sim"));
        ASSERT_TRUE(leitor->ok() && balanca->ok()) << "socat";
        port = test::closedPort();
        // The Asuan line's OPC server is checked by its own tests; here it would only be one more ✗.
        exec(QStringLiteral("update tervo_pcp.linha_producao set ativa = 0 where id_linha_producao = 9"));
        exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
             {{QStringLiteral("p"), int(port)}});
        // Every scale record's first printer points at the test's TCP sink, so printer probes
        // reach it.
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
    }

    /// Runs the check while the simulated scale sends a packet every 100 ms.
    CheckRun check(const QStringList &extra = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Tells tervo-host which folder holds the COM aliases, which is the folder the serial
        // pairs were created in.
        env.insert(QStringLiteral("TERVO_PASTA_PORTAS"), portas);
        p.setProcessEnvironment(env);
        const QString db = GetParam() == test::Backend::Sqlite ? QStringLiteral("sqlite:") + url() : url();
        p.start(bin("tervo-host"), QStringList{QStringLiteral("check"), QStringLiteral("--db"), db, QStringLiteral("--station"),
                                               QStringLiteral("ESTACAO01")} + extra);
        QElapsedTimer feed;
        feed.start();
        // Each time the condition is polled, a framed packet is sent if 100 ms have passed.
        // Polling stops when the process ends or after 60 s.
        test::pumpUntil([&] {
            if (feed.elapsed() >= 100) {
                // The check is expected to report this packet without its start and end bytes, as
                // "S010050".
                balanca->enviar(QByteArrayLiteral("\x02S010050\x03"));
                feed.restart();
            }
            return p.state() == QProcess::NotRunning;
        }, 60000);
        CheckRun r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // SkipEmptyParts drops the empty piece after the final newline.
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    QString portas;
    quint16 port = 0;
    test::TcpSink printer;
    std::unique_ptr<test::PtyPair> leitor, balanca;
};

TEST_P(HostCheckTest, AllItemsHoldWithTheSimulatedDevices)
{
    const CheckRun r = check();
    EXPECT_EQ(r.code, 0) << r.lines.join(u'\n').toStdString();
    EXPECT_TRUE(r.failures().isEmpty()) << r.failures().toStdString();
    const QString all = r.lines.join(u'\n');
    // Each expected item line must appear somewhere in the output. Some are matched only by a
    // prefix or a fragment, without the ✓.
    for (const QString &expected : {QStringLiteral("✓ banco de dados acessível"), QStringLiteral("✓ esquema na versão"),
                                    QStringLiteral("✓ plug-in carregado de "), QStringLiteral("✓ estação ESTACAO01: parâmetros presentes"),
                                    QStringLiteral("porta %1 livre para o controlador Torfresma").arg(port),
                                    QStringLiteral("leitor: porta COM2 abre"), QStringLiteral("balança: porta COM3 enviou \"S010050\""),
                                    QStringLiteral("✓ impressora %1: aceita conexão").arg(printer.url()),
                                    QStringLiteral("✓ impressora %1: status pronta").arg(printer.url()),
                                    QStringLiteral("✓ layout 1 (Etiqueta testeira de caixa (ZPL)): ZPL de 203 dpi presente")})
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString() << "\n" << all.toStdString();
    // The reachability probe connects and sends nothing.
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_TRUE(printer.received().isEmpty()) << "nothing is printed without --print-test-label";
}

TEST_P(HostCheckTest, EachFaultGivesItsLineAndHint)
{
    // Occupies the conveyor port during the first case.
    QTcpServer taken;
    // A port nobody listens on, used as an unreachable printer address.
    const quint16 closed = test::closedPort();
    const struct Case {
        const char *name;
        std::function<void()> breakIt, mendIt;
        QString line, hint;
    } cases[] = {
        {"taken conveyor port", [&] { ASSERT_TRUE(taken.listen(QHostAddress::Any, port)); }, [&] { taken.close(); },
         QStringLiteral("✗ linha 1 (DESOSSA 01 - ESTEIRA TORFRESMA): porta %1 ocupada").arg(port),
         QStringLiteral("ss -ltnp 'sport = :%1'").arg(port)},
        {"missing serial alias", [&] { ASSERT_TRUE(QFile::rename(portas + QStringLiteral("/COM2"), portas + QStringLiteral("/COM2-fora"))); },
         [&] { QFile::rename(portas + QStringLiteral("/COM2-fora"), portas + QStringLiteral("/COM2")); },
         QStringLiteral("leitor: porta COM2 sem apelido (%1/COM2 não existe)").arg(portas),
         QStringLiteral("ln -s /dev/ttyUSB0 %1/COM2").arg(portas)},
        {"unreachable printer",
         [&] { exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
                    {{QStringLiteral("p"), QStringLiteral("tcp://127.0.0.1:%1").arg(closed)}}); },
         [&] { exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"), {{QStringLiteral("p"), printer.url()}}); },
         QStringLiteral("✗ impressora tcp://127.0.0.1:%1: não responde").arg(closed), QStringLiteral("ligue a impressora")},
        {"printer out of paper",
         [&] {
             test::TcpSink::Status s;
             s.semPapel = true;
             printer.definirStatus(s);
         },
         [&] { printer.definirStatus({}); }, QStringLiteral("✗ impressora %1: status sem papel").arg(printer.url()),
         QStringLiteral("coloque papel")},
        {"missing layout",
         [&] { exec(QStringLiteral("update tervo_ven.layout_exp set layout_etiqueta = null where id_layout_exp = 1")); },
         [] {}, QStringLiteral("✗ layout 1 (Etiqueta testeira de caixa (ZPL)): sem ZPL de 203 dpi"),
         QStringLiteral("preencha LAYOUT_ETIQUETA do layout")},
    };
    // Each case breaks one thing, runs the check and mends it before the next case, so every run
    // holds exactly one fault. The missing-layout case is last, and it restores nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        const CheckRun r = check();
        c.mendIt();
        // Exit code 1 means at least one item failed.
        EXPECT_EQ(r.code, 1);
        const QStringList failures = r.failures().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(failures.size(), 1) << r.lines.join(u'\n').toStdString();
        EXPECT_TRUE(failures[0].contains(c.line)) << failures[0].toStdString();
        // The failing line has to carry " — " followed by the hint telling what to fix.
        EXPECT_TRUE(failures[0].contains(QStringLiteral(" — ") ) && failures[0].contains(c.hint)) << failures[0].toStdString();
    }
}

TEST_P(HostCheckTest, ChangesNothingAndPrintsOnlyWhenAsked)
{
    // Row counts of three tables joined by "/", for example "12/3/40". Any insert made by the
    // check would change the string.
    const auto snapshot = [&] {
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toString() + u'/'
               + scalar(QStringLiteral("select count(*) from tervo.tervo_session")).toString() + u'/'
               + scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toString();
    };
    const QString before = snapshot();
    EXPECT_EQ(check({QStringLiteral("--line"), QStringLiteral("1")}).code, 0);
    EXPECT_EQ(snapshot(), before);
    // The same line-only check, this time asked to print a test label.
    const CheckRun r = check({QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--print-test-label")});
    EXPECT_EQ(r.code, 0) << r.lines.join(u'\n').toStdString();
    const auto printed = [&] {
        int labels = 0;
        // Counts the payloads the sink received that contain the test label's text.
        for (const QByteArray &sent : printer.received())
            labels += sent.contains("etiqueta de teste") ? 1 : 0;
        return labels;
    };
    // Arrival at the sink is asynchronous, so the count is polled for up to 5 s and must reach
    // exactly 1.
    EXPECT_TRUE(test::pumpUntil([&] { return printed() == 1; }, 5000)) << printed();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(r.lines.join(u'\n').contains(QStringLiteral("COM2"))) << "--line 1 checks only the conveyor line";
}

} // namespace

// Runs each check test once for every backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, HostCheckTest, TERVO_BACKENDS);
