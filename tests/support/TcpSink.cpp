#include "TcpSink.h"

#include "Loopback.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tervo::test {

TcpSink::TcpSink(quint16 port, Leitura leitura) : m_leitura(leitura), m_retida(leitura == Leitura::Retida)
{
    // A jammed or slow printer takes little in: the sender's writes stall soon.
    m_listen = escutarLoopback(port, m_port, leitura != Leitura::Normal ? 4096 : 0);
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

void TcpSink::guardar(QByteArray &pendente, bool fim)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype xz; (xz = pendente.indexOf("^XZ")) >= 0;) {
        qsizetype corte = xz + 3;
        while (corte < pendente.size() && (pendente[corte] == '\r' || pendente[corte] == '\n'))
            ++corte;
        if (corte == pendente.size() && !fim && !pendente.endsWith('\n'))
            break;  // its line end may still be on its way
        m_received.push_back(pendente.left(corte));
        pendente.remove(0, corte);
    }
    if (fim && !pendente.isEmpty()) {
        // Line ends alone belong to the label before them.
        if (pendente.trimmed().isEmpty() && !m_received.isEmpty())
            m_received.last() += pendente;
        else
            m_received.push_back(pendente);
        pendente.clear();
    }
}

void TcpSink::definirStatus(const Status &status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void TcpSink::atenderStatus(int fd, QByteArray &pendente)
{
    for (qsizetype at = 0; (at = pendente.indexOf("~HS", at)) >= 0;) {
        // Only a request between labels is taken out: one inside a label stays
        // in it, where a test that compares labels sees it.
        const QByteArray antes = pendente.left(at);
        const qsizetype formato = antes.lastIndexOf("^XA");
        if (formato >= 0 && antes.indexOf("^XZ", formato) < 0) {
            at += 3;
            continue;
        }
        pendente.remove(at, 3);
        Status s;
        {
            std::lock_guard lock(m_mutex);
            s = m_status;
        }
        ++m_pedidosStatus;
        if (!s.responde)
            continue;
        const auto b = [](bool f) { return f ? '1' : '0'; };
        // The three framed lines of a Zebra's host status, flags where the printer puts them.
        const QByteArray resposta = QByteArray("\x02") + "030," + b(s.semPapel) + ',' + b(s.pausada) + ",1245,000,"
                                    + b(s.bufferCheio) + ",0,0,000,0,0,0\x03\r\n\x02" + "001,0," + b(s.cabecaAberta)
                                    + ',' + b(s.semRibbon) + ",1,2,4,0,00000000,1,000\x03\r\n\x02" + "1234,0\x03\r\n";
        ::send(fd, resposta.constData(), size_t(resposta.size()), MSG_NOSIGNAL);
    }
}

void TcpSink::serve()
{
    struct Conexao {
        int fd;
        QByteArray pendente;
    };
    std::vector<Conexao> conexoes;
    while (!m_stop) {
        std::vector<pollfd> p{{m_listen, POLLIN, 0}};
        if (!m_retida)
            for (const Conexao &c : conexoes)
                p.push_back({c.fd, POLLIN, 0});
        if (m_drop.exchange(false)) {
            for (Conexao &c : conexoes) {
                guardar(c.pendente, true);
                ::close(c.fd);
                --m_abertas;
            }
            conexoes.clear();
            continue;
        }
        if (::poll(p.data(), nfds_t(p.size()), 50) <= 0)
            continue;
        if (p[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0) {
                // Open before accepted: a waiter must never see it accepted and already closed.
                if (m_leitura == Leitura::Nunca) {
                    m_parados.push_back(c);  // held open, never read, closed at the end
                } else {
                    conexoes.push_back({c, {}});
                    ++m_abertas;
                }
                ++m_aceitas;
            }
        }
        for (size_t i = 1; i < p.size(); ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Conexao &c = conexoes[i - 1];
            char buf[4096];
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.pendente.append(buf, n);
                atenderStatus(c.fd, c.pendente);
                guardar(c.pendente, false);
                if (m_leitura == Leitura::Lenta)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            guardar(c.pendente, true);
            ::close(c.fd);
            c.fd = -1;
            --m_abertas;
        }
        std::erase_if(conexoes, [](const Conexao &c) { return c.fd < 0; });
    }
    for (Conexao &c : conexoes) {
        guardar(c.pendente, true);
        ::close(c.fd);
    }
}

QList<QByteArray> TcpSink::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool TcpSink::waitFor(int count, int ms) const
{
    return esperarAte([&] { return received().size() >= count; }, ms);
}

void TcpSink::dropConnections()
{
    m_drop = true;
    esperarAte([&] { return !m_drop; }, 5000);
}

bool TcpSink::waitForClosed(int count, int ms) const
{
    return esperarAte([&] { return m_aceitas >= count && m_abertas == 0; }, ms);
}

namespace {
/// Binds a socket to a loopback port (0: any) and closes it; the port it got, 0 when taken.
quint16 ligarEFechar(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = enderecoLoopback(port);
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
