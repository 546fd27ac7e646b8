#include "ConexoesImpressora.h"

#include "EntregaTcp.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

namespace tervo {

namespace {
thread_local ConexoesImpressora *t_atual = nullptr;

/// Reads and drops what a printer sent on its own (a status line): nothing
/// here asks for it, and unread data would turn our close into a reset that
/// can cost the printer the last label. False when the printer closed its end.
bool drenar(int fd)
{
    char lixo[512];
    for (;;) {
        const ssize_t n = ::recv(fd, lixo, sizeof lixo, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

/// Whether the printer still holds the connection open, with every byte of
/// the labels before acknowledged.
bool aberta(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return false;
    const int fd = int(socket.socketDescriptor());
    return drenar(fd) && naoConfirmados(fd) == 0;
}

/// Closed the way a connection per label is: the last label's bytes are
/// acknowledged already, so a graceful close loses nothing.
void fechar(QTcpSocket &socket)
{
    if (socket.state() == QAbstractSocket::ConnectedState)
        drenar(int(socket.socketDescriptor()));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}
} // namespace

ConexoesImpressora::ConexoesImpressora() : m_anterior(t_atual) { t_atual = this; }

ConexoesImpressora::~ConexoesImpressora()
{
    t_atual = m_anterior;
    for (auto &[destino, c] : m_conexoes)
        fechar(*c.socket);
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
        fechar(*par.second.socket);
        return true;
    });
}

bool ConexoesImpressora::precisaStatus(const QString &destino, std::chrono::milliseconds ocioso) const
{
    const auto it = m_situacao.find(destino);
    if (it == m_situacao.end())
        return true;
    const Situacao &s = it->second;
    return s.etiquetaFalhou || (s.status && s.status->falha()) || std::chrono::steady_clock::now() - s.uso >= ocioso;
}

void ConexoesImpressora::anotarStatus(const QString &destino, const std::optional<StatusZebra> &status)
{
    Situacao &s = m_situacao[destino];
    // A printer that reported a fault stays down until it reports ready: an answer
    // that did not come (or came cut short) is no news of the fault's end.
    if (status || !s.status || !s.status->falha())
        s.status = status;
    s.uso = std::chrono::steady_clock::now();
    s.etiquetaFalhou = false;
}

void ConexoesImpressora::anotarEtiqueta(const QString &destino, bool impressa)
{
    Situacao &s = m_situacao[destino];
    s.uso = std::chrono::steady_clock::now();
    s.etiquetaFalhou = !impressa;
}

std::optional<StatusZebra> ConexoesImpressora::status(const QString &destino) const
{
    const auto it = m_situacao.find(destino);
    return it == m_situacao.end() ? std::nullopt : it->second.status;
}

} // namespace tervo
