#include "TcpSink.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tervo::test {

TcpSink::TcpSink(quint16 port, Leitura leitura) : m_leitura(leitura)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int sim = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    if (leitura != Leitura::Normal) {
        const int pequeno = 4096;  // accepted sockets inherit it: the sender's writes stall soon
        ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

TcpSink::~TcpSink()
{
    m_stop = true;
    m_thread.join();
    for (const int c : m_parados)
        ::close(c);
    ::close(m_listen);
}

QString TcpSink::url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

void TcpSink::serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0)
            continue;
        if (m_leitura == Leitura::Nunca) {
            m_parados.push_back(c);  // held open, never read, closed at the end
            continue;
        }
        QByteArray data;
        char buf[4096];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) {
                if (m_stop)
                    break;
                continue;
            }
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            data.append(buf, n);
            if (m_leitura == Leitura::Lenta)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(c);
        std::lock_guard lock(m_mutex);
        m_received.push_back(data);
    }
}

QList<QByteArray> TcpSink::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool TcpSink::waitFor(int count, int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (received().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return received().size() >= count;
}

namespace {
/// Binds a socket to a loopback port (0: any) and closes it; the port it got, 0 when taken.
quint16 ligarEFechar(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    quint16 obtida = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
        obtida = ntohs(addr.sin_port);
    }
    ::close(s);  // bound, never listened: connections are refused
    return obtida;
}
} // namespace

quint16 closedPort() { return ligarEFechar(0); }

quint16 closedPortBelow32768()
{
    for (quint16 port = quint16(20000 + ::getpid() % 10000);; port = quint16(port + 7 > 32700 ? 20000 : port + 7))
        if (ligarEFechar(port) != 0)
            return port;
}

} // namespace tervo::test
