/*
 * Provides a blocking loopback TCP client and a helper that pumps the Qt event loop. The
 * constructor retries whole connects until its deadline, so a server that is still starting is
 * reached once it listens. send and receive then work on that one descriptor without Qt, while
 * pumpUntil keeps the calling thread serving events.
 */
#include "TcpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tervo::test {

TcpClient::TcpClient(quint16 port, int ms, const char *from)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding to another loopback address makes the connection come from that host; the port
        // stays 0 so the system picks one.
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            m_fd = fd;
            return;
        }
        ::close(fd);
        QThread::msleep(20);
    }
}

TcpClient::~TcpClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TcpClient::send(const QByteArray &data)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; a
    // partial send counts as failure.
    return m_fd >= 0 && ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

QByteArray TcpClient::receive(int ms, int expected)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    char buf[4096];
    while (m_fd >= 0 && t.elapsed() < ms && out.size() < expected) {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 ms poll lets the deadline be checked even while nothing arrives.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        // recv returning 0 means the peer closed; the bytes read before that are still returned.
        if (n <= 0) {
            m_closed = true;
            break;
        }
        out.append(buf, n);
    }
    return out;
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from spinning when no events are pending.
        QThread::msleep(2);
    }
    return true;
}

} // namespace tervo::test
