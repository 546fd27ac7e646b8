/*
 * Runs a loopback TCP proxy whose single thread relays each accepted client through its own fresh
 * connection to the server, keeping the two sockets as a pair. The thread loops on ppoll over the
 * listening socket and both ends of every pair. Other threads steer it only through atomic flags
 * (arm, refuse, cut-all, latency, stop), which it reads at the top of each pass or when bytes
 * arrive. With latency set, received chunks queue per direction with a due time and repassar sends
 * them on, while ppoll's timeout shrinks to the nearest due time. A closed pair is marked by
 * cliente = -1 and removed after the pass.
 */
#include "TcpProxy.h"

#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace tervo::test {

namespace {
int conectar(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in addr = enderecoLoopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Loops because send may take only part of the buffer; an error or a zero write reports failure,
// and the caller then closes the pair.
bool enviarTudo(int fd, const char *dados, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, dados, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        dados += w;
        n -= w;
    }
    return true;
}
} // namespace

TcpProxy::TcpProxy(quint16 serverPort) : m_serverPort(serverPort)
{
    // Port 0 takes any free loopback port; m_port receives the one obtained, which port() reports.
    m_listen = escutarLoopback(0, m_port);
    m_thread = std::thread([this] { serve(); });
}

TcpProxy::~TcpProxy()
{
    // The serving thread checks m_stop after each ppoll wait, which lasts at most 50 ms, so join
    // returns promptly.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

bool TcpProxy::cutAll()
{
    m_cutAll = true;
    // The serving thread clears m_cutAll only after closing every pair, so waiting on that flag
    // makes the cut complete before the test goes on.
    return esperarAte([&] { return !m_cutAll; }, 5000);
}

void TcpProxy::serve()
{
    using Relogio = std::chrono::steady_clock;
    struct Pedaco {
        Relogio::time_point quando;  // due to pass on
        QByteArray dados;
    };
    struct Par {
        int cliente, servidor;
        std::deque<Pedaco> paraServidor{}, paraCliente{};
    };
    std::vector<Par> pares;
    const auto fechar = [](Par &p) {
        ::close(p.cliente);
        ::close(p.servidor);
        // cliente = -1 marks the pair dead: repassar and the read loop skip it, and erase_if
        // removes it.
        p.cliente = p.servidor = -1;
    };
    // Bytes held for the latency go on when due, in order.
    const auto repassar = [&fechar](Par &p) {
        const auto agora = Relogio::now();
        for (const bool aoServidor : {true, false}) {
            auto &fila = aoServidor ? p.paraServidor : p.paraCliente;
            // The cliente check ends the drain once a failed send has closed the pair.
            while (p.cliente >= 0 && !fila.empty() && fila.front().quando <= agora) {
                if (!enviarTudo(aoServidor ? p.servidor : p.cliente, fila.front().dados.constData(),
                                fila.front().dados.size()))
                    fechar(p);
                fila.pop_front();
            }
        }
    };
    // The ppoll timeout is 50 ms when nothing is queued, else the time to the earliest due chunk,
    // clamped at zero; a chunk due in 300 µs gives timespec{0, 300000}.
    const auto espera = [&pares]() {
        // To the microsecond: a latency of half a millisecond must not become one.
        auto falta = std::chrono::nanoseconds(std::chrono::milliseconds(50));
        const auto agora = Relogio::now();
        for (const Par &p : pares)
            for (const auto *fila : {&p.paraServidor, &p.paraCliente})
                if (!fila->empty())
                    falta = std::min(falta, std::chrono::nanoseconds(fila->front().quando - agora));
        falta = std::max(falta, std::chrono::nanoseconds(0));
        return timespec{time_t(falta.count() / 1000000000), long(falta.count() % 1000000000)};
    };
    while (!m_stop) {
        // Refusing or a requested cut-all drops every pair; clearing m_cutAll here is what cutAll
        // waits for.
        if (m_refuse || m_cutAll) {
            for (Par &p : pares)
                fechar(p);
            pares.clear();
            m_cutAll = false;
        }
        // fds[0] is the listener, and pair i owns fds[1 + 2i] (client) and fds[2 + 2i] (server);
        // the read loop below relies on this layout.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const Par &p : pares) {
            fds.push_back({p.cliente, POLLIN, 0});
            fds.push_back({p.servidor, POLLIN, 0});
        }
        const timespec prazo = espera();
        const int prontos = ::ppoll(fds.data(), nfds_t(fds.size()), &prazo, nullptr);
        // Queued chunks are passed on after every wake, whether it came from data or from the
        // timeout.
        for (Par &p : pares)
            repassar(p);
        if (prontos <= 0) {
            std::erase_if(pares, [](const Par &p) { return p.cliente < 0; });
            continue;
        }
        // A pair accepted below is appended after fds was built, so only the first vistos pairs
        // have entries to read.
        const size_t vistos = pares.size();  // those fds was built from
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            // When refusing, or when the server cannot be reached, the accepted client is closed
            // at once.
            const int s = c >= 0 && !m_refuse ? conectar(m_serverPort) : -1;
            if (s >= 0) {
                // Bytes go on as they come, as the peers themselves send them (no Nagle wait).
                const int on = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                pares.push_back({c, s});
            }
            else if (c >= 0)
                ::close(c);
        }
        for (size_t i = 0; i < vistos; ++i) {
            Par &p = pares[i];
            for (const bool doCliente : {true, false}) {
                const pollfd &f = fds[1 + 2 * i + (doCliente ? 0 : 1)];
                if (p.cliente < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[16384];
                const ssize_t n = ::recv(f.fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    fechar(p);
                    continue;
                }
                // With latency the chunk is queued instead of sent, and the armed-cut check below
                // is passed over for it.
                if (const qint64 us = m_latencyUs; us > 0) {
                    (doCliente ? p.paraServidor : p.paraCliente)
                        .push_back({Relogio::now() + std::chrono::microseconds(us), QByteArray(buf, int(n))});
                    continue;
                }
                if (!enviarTudo(doCliente ? p.servidor : p.cliente, buf, n)) {
                    fechar(p);
                    continue;
                }
                // The armed text is looked for within the chunk just received.
                if (doCliente && m_arm && QByteArray::fromRawData(buf, int(n)).contains(m_armed)) {
                    // The server gets the request and carries it out; its answer is lost.
                    m_arm = false;
                    pollfd resposta{p.servidor, POLLIN, 0};
                    // Waits up to 5 s for the server's reply and reads one chunk of it, so it is
                    // taken in and never forwarded.
                    if (::poll(&resposta, 1, 5000) > 0)
                        ::recv(p.servidor, buf, sizeof buf, 0);
                    // Refusal is set before the pair closes, so a client that reconnects finds the
                    // server out of reach.
                    if (m_refuseAfterCut)
                        m_refuse = true;  // before the client can come back
                    fechar(p);
                    m_cut = true;
                }
            }
        }
        std::erase_if(pares, [](const Par &p) { return p.cliente < 0; });
    }
    // On stop, the pairs still open are closed; dead ones already hold -1 descriptors.
    for (Par &p : pares)
        if (p.cliente >= 0)
            fechar(p);
}

} // namespace tervo::test
