#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <memory>

class QTcpSocket;

namespace tervo {

/// Network printer connections kept open between labels by the thread that
/// holds one of these (the label worker): a label at line speed does not pay
/// a connect and a close, and the printer is not asked for a new connection
/// per box. Without one in scope, each label connects anew. Only its own
/// thread may use it: the sockets belong to that thread.
class ConexoesImpressora {
public:
    ConexoesImpressora();  // in scope for this thread
    ~ConexoesImpressora();
    ConexoesImpressora(const ConexoesImpressora &) = delete;
    ConexoesImpressora &operator=(const ConexoesImpressora &) = delete;

    /// The one in scope on this thread, null when labels connect anew.
    static ConexoesImpressora *atual();

    /// The open connection to `destino` kept from an earlier label, taken out
    /// of the keeping; null when there is none or the printer has closed it
    /// (a printer that drops idle connections, one that was switched off).
    std::unique_ptr<QTcpSocket> tomar(const QString &destino);
    /// Keeps a connection whose label went out whole, for the next label.
    void devolver(const QString &destino, std::unique_ptr<QTcpSocket> socket);
    /// Closes the connections no label has used for `ocioso`, so that a
    /// printer that serves one connection at a time is free for others
    /// between batches.
    void fecharOciosas(std::chrono::milliseconds ocioso);
    int abertas() const { return int(m_conexoes.size()); }

private:
    struct Conexao {
        std::unique_ptr<QTcpSocket> socket;
        std::chrono::steady_clock::time_point uso;
    };
    std::map<QString, Conexao> m_conexoes;
    ConexoesImpressora *m_anterior;
};

} // namespace tervo
