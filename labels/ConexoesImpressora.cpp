#include "ConexoesImpressora.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

namespace tervo {

namespace {
thread_local ConexoesImpressora *t_atual = nullptr;

/// Whether the peer still holds the connection open. What a printer sends on
/// its own (a status line) is read and dropped: nothing here asks for it.
bool aberta(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return false;
    const int fd = int(socket.socketDescriptor());
    char lixo[512];
    for (;;) {
        const ssize_t n = ::recv(fd, lixo, sizeof lixo, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            return false;  // the printer closed its end
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}
} // namespace

ConexoesImpressora::ConexoesImpressora() : m_anterior(t_atual) { t_atual = this; }

ConexoesImpressora::~ConexoesImpressora()
{
    t_atual = m_anterior;
    for (auto &[destino, c] : m_conexoes)
        c.socket->abort();
}

ConexoesImpressora *ConexoesImpressora::atual() { return t_atual; }

std::unique_ptr<QTcpSocket> ConexoesImpressora::tomar(const QString &destino)
{
    const auto it = m_conexoes.find(destino);
    if (it == m_conexoes.end())
        return nullptr;
    std::unique_ptr<QTcpSocket> socket = std::move(it->second.socket);
    m_conexoes.erase(it);
    if (!aberta(*socket)) {
        socket->abort();
        return nullptr;
    }
    return socket;
}

void ConexoesImpressora::devolver(const QString &destino, std::unique_ptr<QTcpSocket> socket)
{
    m_conexoes[destino] = {std::move(socket), std::chrono::steady_clock::now()};
}

void ConexoesImpressora::fecharOciosas(std::chrono::milliseconds ocioso)
{
    const auto agora = std::chrono::steady_clock::now();
    std::erase_if(m_conexoes, [&](auto &par) {
        if (agora - par.second.uso < ocioso)
            return false;
        // Graceful: the last label's bytes are already on their way.
        par.second.socket->disconnectFromHost();
        if (par.second.socket->state() != QAbstractSocket::UnconnectedState)
            par.second.socket->waitForDisconnected(1000);
        return true;
    });
}

} // namespace tervo
