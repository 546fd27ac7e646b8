#pragma once

#include "WTClient.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace tervo {

/// The OPC client library, loaded at run time with every entry point resolved
/// up front. Calls come from the UI thread (handshake writes) and the reading
/// thread (reads) with the same handles, so each call takes the lock.
class OpcCliente {
public:
    /// Loads `caminho`; `erro()` names the library or the missing entry point.
    explicit OpcCliente(const QString &caminho);
    ~OpcCliente();
    OpcCliente(const OpcCliente &) = delete;
    OpcCliente &operator=(const OpcCliente &) = delete;

    bool carregada() const { return m_erro.isEmpty(); }
    const QString &erro() const { return m_erro; }

    /// Connects and creates the group; false when the server refused.
    bool ConectaServidorOPC(const QString &servidor);
    /// Registers a tag in a slot (0-31 read, 98 write, 99 identifier).
    bool AdicionaItemOPC(const QString &tag, int slot);
    /// The slot's current value as text; nothing when the read failed.
    std::optional<QString> Ler(int slot);
    bool EscreveItemOPC(int slot, const QString &valor);
    /// Removes every tag and the group, then disconnects.
    void Desconectar();
    bool conectado() const { return m_conexao != -1; }

private:
    void *m_biblioteca = nullptr;
    QString m_erro;
    std::mutex m_mutex;  // guards the library's handles and calls
    int32_t m_conexao = -1;
    int32_t m_grupo = 0;
    QHash<int, int32_t> m_itens;  // slot -> item handle
    WTConnectOPC ConnectOPC = nullptr;
    WTAddOPCGroup AddOPCGroup = nullptr;
    WTNumberOfOPCItems NumberOfOPCItems = nullptr;
    WTGetOPCItemName GetOPCItemName = nullptr;
    WTAddOPCItem AddOPCItem = nullptr;
    WTReadOPCItem ReadOPCItem = nullptr;
    WTConvertFileTimeToVBDate ConvertFileTimeToVBDate = nullptr;
    WTWriteOPCItem WriteOPCItem = nullptr;
    WTDisconnectOPC DisconnectOPC = nullptr;
    WTRemoveOPCItem RemoveOPCItem = nullptr;
    WTRemoveOPCGroup RemoveOPCGroup = nullptr;
};

} // namespace tervo
