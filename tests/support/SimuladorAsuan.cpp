/*
 * Runs the simulator under node as a child process and splits its standard output into lines,
 * which the waits here count to learn what it has done. iniciar launches it and pumps the UI
 * thread's events until a line reports it listening. lerSaida runs on the readyRead signal, so new
 * lines reach m_linhas only while events are being processed, as pumpUntil does. Boxes and
 * commands go to its standard input as Latin-1 lines.
 */
#include "SimuladorAsuan.h"

#include "TcpClient.h"

#include <QDir>
#include <QStandardPaths>

namespace tervo::test {

QString SimuladorAsuan::indisponivel()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is not installed: scripts/install-deps.sh installs it with the simulator");
    return {};
}

bool SimuladorAsuan::iniciar(quint16 porta, QString *erro, const QStringList &extra)
{
    // Any earlier process is killed first, so a second call restarts the simulator on the new port
    // with empty output.
    parar();
    const QDir pasta(QStringLiteral(TERVO_SIMULADOR_ASUAN));
    if (!pasta.exists(QStringLiteral("node_modules/node-opcua"))) {
        *erro = QStringLiteral("the simulator's packages are missing: run scripts/install-deps.sh (npm ci in %1)")
                    .arg(pasta.path());
        return false;
    }
    m_porta = porta;
    m_linhas.clear();
    m_resto.clear();
    m_processo = std::make_unique<QProcess>();
    m_processo->setProcessChannelMode(QProcess::SeparateChannels);
    m_processo->setStandardErrorFile(QProcess::nullDevice());
    // Output arrives in arbitrary chunks; lerSaida keeps a partial line in m_resto so counts only
    // ever see whole lines.
    QObject::connect(m_processo.get(), &QProcess::readyReadStandardOutput, [this] { lerSaida(); });
    m_processo->start(QStandardPaths::findExecutable(QStringLiteral("node")),
                      QStringList{pasta.filePath(QStringLiteral("simulador.js")), QStringLiteral("--porta"),
                                  QString::number(porta), QStringLiteral("--entrada"), QStringLiteral("--intervalo"),
                                  QStringLiteral("20")}
                          + extra);
    if (!m_processo->waitForStarted(10000)) {
        *erro = QStringLiteral("node did not start: ") + m_processo->errorString();
        parar();
        return false;
    }
    // Loading node-opcua and its standard address space takes seconds on a busy machine.
    if (!pumpUntil([this] { return contar(QStringLiteral("ouvindo em")) > 0 || !rodando(); }, 90000) || !rodando()) {
        *erro = QStringLiteral("the simulator did not start: ") + m_linhas.join(QLatin1Char('\n'));
        parar();
        return false;
    }
    return true;
}

void SimuladorAsuan::parar()
{
    if (!m_processo)
        return;
    m_processo->kill();
    m_processo->waitForFinished(5000);
    m_processo.reset();
}

void SimuladorAsuan::enviar(const QString &caixa) { m_processo->write((caixa + QLatin1Char('\n')).toLatin1()); }

void SimuladorAsuan::cru(int slot, int valor) { enviar(QStringLiteral("cru %1 %2").arg(slot).arg(valor)); }

bool SimuladorAsuan::limpar()
{
    // The count taken before the command is the baseline, so only a new "limpo" line ends the
    // wait.
    const int antes = contar(QStringLiteral("limpo"));
    m_processo->write("limpar\n");
    if (!pumpUntil([&] { return contar(QStringLiteral("limpo")) > antes; }))
        return false;
    m_linhas.clear();  // counts start anew
    return true;
}

int SimuladorAsuan::contar(const QString &trecho) const
{
    int n = 0;
    // A line counts once however many times it contains the text.
    for (const QString &l : m_linhas)
        n += l.contains(trecho);
    return n;
}

void SimuladorAsuan::lerSaida()
{
    m_resto += m_processo->readAllStandardOutput();
    // Each pass takes one complete line up to its newline and removes it with the newline; a
    // trailing fragment waits for the next chunk.
    for (qsizetype fim; (fim = m_resto.indexOf('\n')) >= 0; m_resto.remove(0, fim + 1))
        m_linhas << QString::fromUtf8(m_resto.left(fim));
}

} // namespace tervo::test
