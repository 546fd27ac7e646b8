/*
 * Starts a socat process that links two pseudo-terminal paths and waits for both links to appear.
 * The test then writes bytes into the device side, which stays open until the destructor closes it
 * and stops socat.
 */
#include "PtyPair.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace tervo::test {

PtyPair::PtyPair(const QString &estacao, const QString &dispositivo) : m_dispositivo(dispositivo)
{
    m_socat = std::make_unique<QProcess>();
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + estacao,
                                              QStringLiteral("pty,raw,echo=0,link=") + dispositivo});
    // Polls up to 200 times at 10 ms, about two seconds, for socat to create both links.
    for (int i = 0; i < 200 && !(QFileInfo::exists(estacao) && QFileInfo::exists(dispositivo)); ++i)
        QThread::msleep(10);
    m_ok = QFileInfo::exists(estacao) && QFileInfo::exists(dispositivo);
}

PtyPair::~PtyPair()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_socat->terminate();
    m_socat->waitForFinished(3000);
}

bool PtyPair::enviar(const QByteArray &dados)
{
    // The device side is opened on the first send and reused afterwards.
    if (m_fd < 0)
        m_fd = ::open(m_dispositivo.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    return m_fd >= 0 && ::write(m_fd, dados.constData(), size_t(dados.size())) == dados.size();
}

} // namespace tervo::test
