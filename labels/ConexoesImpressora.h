#pragma once

#include "StatusZebra.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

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

    // What each printer said of itself (~HS), kept while this is in scope:
    // one run of the station.
    /// Whether the printer must be asked before the next label: not yet asked,
    /// idle for `ocioso` since its last label or answer, its last label
    /// failed, or it reported a fault (it stays down until it says it is ready).
    bool precisaStatus(const QString &destino, std::chrono::milliseconds ocioso) const;
    /// Its answer; nothing when it did not answer ("status unknown").
    void anotarStatus(const QString &destino, const std::optional<StatusZebra> &status);
    void anotarEtiqueta(const QString &destino, bool impressa);
    /// The last answer: the fault that keeps labels back, if any.
    std::optional<StatusZebra> status(const QString &destino) const;
    bool perguntada(const QString &destino) const { return m_situacao.contains(destino); }
    /// How long an idle printer goes without being asked again: the time its
    /// kept connection stays open.
    std::chrono::milliseconds ocioso() const { return m_ocioso; }
    void definirOcioso(std::chrono::milliseconds ocioso) { m_ocioso = ocioso; }

private:
    struct Situacao {
        std::optional<StatusZebra> status;
        std::chrono::steady_clock::time_point uso;
        bool etiquetaFalhou = false;
    };
    std::map<QString, Situacao> m_situacao;
    std::chrono::milliseconds m_ocioso{10000};
    struct Conexao {
        std::unique_ptr<QTcpSocket> socket;
        std::chrono::steady_clock::time_point uso;
    };
    std::map<QString, Conexao> m_conexoes;
    ConexoesImpressora *m_anterior;
};

} // namespace tervo
