// The plant page in a real browser (Debian's chromium, headless, driven over
// its DevTools pipe) while the demo line runs with its controller simulator.
#include "PainelApoio.h"

#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace tervo;

namespace {

/// Chromium's DevTools protocol over --remote-debugging-pipe: JSON messages
/// ended by NUL, commands on the child's fd 3, answers on its fd 4.
class Navegador {
public:
    bool iniciar(const QString &perfil, QString *erro)
    {
        const QString programa = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (programa.isEmpty()) {
            *erro = QStringLiteral("chromium não está instalado (scripts/install-deps.sh o instala)");
            return false;
        }
        int comandos[2], respostas[2];
        if (::pipe2(comandos, O_CLOEXEC) != 0 || ::pipe2(respostas, O_CLOEXEC) != 0) {
            *erro = QStringLiteral("pipe");
            return false;
        }
        m_escrita = comandos[1];
        m_leitura = respostas[0];
        const int leChild = comandos[0], escreveChild = respostas[1];
        m_processo.setChildProcessModifier([leChild, escreveChild] {
            // Above any fd the child might have at 3 or 4, then onto them (dup2 leaves them open across exec).
            const int a = ::fcntl(leChild, F_DUPFD, 10), b = ::fcntl(escreveChild, F_DUPFD, 10);
            ::dup2(a, 3);
            ::dup2(b, 4);
        });
        m_processo.setProcessChannelMode(QProcess::MergedChannels);
        m_processo.start(programa, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                    QStringLiteral("--remote-debugging-pipe"), QStringLiteral("--no-first-run"),
                                    QStringLiteral("--user-data-dir=") + perfil, QStringLiteral("about:blank")});
        const bool iniciou = m_processo.waitForStarted(10000);
        ::close(leChild);
        ::close(escreveChild);
        if (!iniciou) {
            *erro = QStringLiteral("chromium não iniciou: ") + m_processo.errorString();
            return false;
        }
        if (comando(QStringLiteral("Browser.getVersion"), {}).isEmpty()) {
            *erro = QStringLiteral("chromium não respondeu: ") + QString::fromLocal8Bit(m_processo.readAll().left(500));
            return false;
        }
        return true;
    }
    ~Navegador()
    {
        if (m_escrita >= 0)
            ::close(m_escrita);
        if (m_leitura >= 0)
            ::close(m_leitura);
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }
    /// Sends a command and waits for its answer's result (empty on error or time-out).
    QJsonObject comando(const QString &metodo, const QJsonObject &parametros, const QString &sessao = {}, int ms = 15000)
    {
        QJsonObject m{{QStringLiteral("id"), ++m_id}, {QStringLiteral("method"), metodo}, {QStringLiteral("params"), parametros}};
        if (!sessao.isEmpty())
            m[u"sessionId"] = sessao;
        const QByteArray texto = QJsonDocument(m).toJson(QJsonDocument::Compact) + '\0';
        if (::write(m_escrita, texto.constData(), size_t(texto.size())) != texto.size())
            return {};
        QDeadlineTimer prazo(ms);
        while (!prazo.hasExpired()) {
            qsizetype fim;
            while ((fim = m_recebido.indexOf('\0')) >= 0) {
                const QJsonObject r = QJsonDocument::fromJson(m_recebido.left(fim)).object();
                m_recebido.remove(0, fim + 1);
                if (r[u"id"].toInt() == m_id)
                    return r[u"result"].toObject();
            }
            pollfd p{m_leitura, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(m_leitura, buffer, sizeof buffer);
                if (n <= 0)
                    return {};
                m_recebido.append(buffer, n);
            }
        }
        return {};
    }
    /// Opens `url` in a new page; its session id.
    QString abrir(const QString &url)
    {
        const QString alvo = comando(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}})[u"targetId"].toString();
        return comando(QStringLiteral("Target.attachToTarget"), {{QStringLiteral("targetId"), alvo}, {QStringLiteral("flatten"), true}})[u"sessionId"].toString();
    }
    QJsonValue avaliar(const QString &sessao, const QString &expressao)
    {
        return comando(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expressao}, {QStringLiteral("returnByValue"), true}}, sessao)
            [u"result"].toObject()[u"value"];
    }

private:
    QProcess m_processo;
    int m_escrita = -1, m_leitura = -1;
    int m_id = 0;
    QByteArray m_recebido;
};

class PainelNavegadorTest : public test::PainelTest {
protected:
    void TearDown() override
    {
        for (QProcess *p : {&simulador, &estacao}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
        PainelTest::TearDown();
    }
    test::TcpSink impressora;
    QProcess estacao, simulador;
};

} // namespace

TEST_P(PainelNavegadorTest, ThePageShowsTheAcceptedCountRiseWithoutAReload)
{
    QTemporaryDir perfil;
    Navegador navegador;
    QString erro;
    if (!navegador.iniciar(perfil.path(), &erro))
        GTEST_SKIP() << "sem navegador para o teste: " << erro.toStdString();

    // The demo line: the station on line 1 and its controller simulator, boxes at four a second.
    const quint16 portaEsteira = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(portaEsteira)}});
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"), {{QStringLiteral("p"), impressora.url()}});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    estacao.setProcessEnvironment(env);
    estacao.setProcessChannelMode(QProcess::MergedChannels);
    estacao.start(bin("tervo-host"), {QStringLiteral("--db"), urlBanco(), QStringLiteral("--station"), QStringLiteral("ESTACAO01"),
                                      QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--autostart"),
                                      QStringLiteral("--modeless")});
    ASSERT_TRUE(estacao.waitForStarted(5000));
    iniciarPainel({}, {}, 500);
    simulador.start(bin("tervo-sim-esteira"), {QStringLiteral("--protocolo"), QStringLiteral("torfresma"), QStringLiteral("--port"),
                                               QString::number(portaEsteira), QStringLiteral("--count"), QStringLiteral("40"),
                                               QStringLiteral("--rate"), QStringLiteral("4"), QStringLiteral("--bad-every"),
                                               QStringLiteral("5"), QStringLiteral("--timeout"), QStringLiteral("30000")});
    ASSERT_TRUE(simulador.waitForStarted(5000));

    const QString sessao = navegador.abrir(QStringLiteral("http://127.0.0.1:%1/").arg(porta));
    ASSERT_FALSE(sessao.isEmpty());
    // What the page shows, and a mark the page keeps until it is loaded again.
    const QString leitura = QStringLiteral(
        "JSON.stringify({aceitas: (document.getElementById('aceitas-1') || {}).textContent || null,"
        " estado: (document.querySelector('#linha-1 .estado') || {}).textContent || null,"
        " marca: window.__marca || (window.__marca = String(Math.random()))})");
    const auto ler = [&] { return QJsonDocument::fromJson(navegador.avaliar(sessao, leitura).toString().toUtf8()).object(); };
    QJsonObject primeira;
    ASSERT_TRUE(test::pumpUntil([&] {
        primeira = ler();
        return primeira[u"aceitas"].toString().toInt() >= 1;
    }, 30000)) << QJsonDocument(primeira).toJson().toStdString() << saida().toStdString();
    EXPECT_TRUE(primeira[u"estado"].toString().contains(QStringLiteral("ESTACAO01 — rodando")))
        << primeira[u"estado"].toString().toStdString();
    QJsonObject depois;
    EXPECT_TRUE(test::pumpUntil([&] {
        depois = ler();
        return depois[u"aceitas"].toString().toInt() > primeira[u"aceitas"].toString().toInt();
    }, 30000)) << QJsonDocument(depois).toJson().toStdString() << estacao.readAll().toStdString()
               << simulador.readAll().toStdString();
    EXPECT_EQ(depois[u"marca"].toString(), primeira[u"marca"].toString()) << "the same page, never loaded again";

    // For the documentation: the plant view as a wall screen shows it.
    const QString captura = qEnvironmentVariable("TERVO_CAPTURA_PAINEL");
    if (!captura.isEmpty()) {
        navegador.comando(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                          {{QStringLiteral("width"), 1280}, {QStringLiteral("height"), 720}, {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), false}}, sessao);
        test::pumpUntil([] { return false; }, 1500);
        const QByteArray png = QByteArray::fromBase64(
            navegador.comando(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}}, sessao)[u"data"]
                .toString()
                .toLatin1());
        QFile f(captura);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
}

// The browser is slow to start on a shared machine: one backend is enough for the page.
INSTANTIATE_TEST_SUITE_P(Backends, PainelNavegadorTest, ::testing::Values(test::Backend::Sqlite), test::backendName);
