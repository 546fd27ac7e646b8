/*
 * Loads an OPC client shared library at runtime and resolves its exports into member function
 * pointers. It wraps connection, group, item reading and writing, and disconnection. A missing
 * file, failed load or first missing export leaves its message in m_erro. Every call locks
 * m_mutex. m_conexao of -1 marks no connection, and m_itens maps each caller slot to the library's
 * item handle. Calls must follow the order ConectaServidorOPC, then AdicionaItemOPC per slot, then
 * Ler or EscreveItemOPC.
 */
#include "OpcCliente.h"

#include <QFileInfo>

#include <cstring>
#include <dlfcn.h>

namespace tervo {

OpcCliente::OpcCliente(const QString &caminho)
{
    if (!QFileInfo::exists(caminho)) {
        m_erro = QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!").arg(QFileInfo(caminho).fileName());
        return;
    }
    // RTLD_NOW resolves the library's own dependencies at load, so they fail here rather than at a
    // first call. RTLD_LOCAL keeps its symbols away from later loads.
    m_biblioteca = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_biblioteca) {
        m_erro = QString::fromLocal8Bit(dlerror());
        return;
    }
    // Each result is cast to the member's own pointer type. Only the first missing name is
    // recorded, and the rest are still resolved.
    const auto resolver = [this](auto &destino, const char *nome) {
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(dlsym(m_biblioteca, nome));
        if (!destino && m_erro.isEmpty())
            m_erro = QStringLiteral("A biblioteca OPC não exporta %1").arg(QLatin1String(nome));
    };
    resolver(ConnectOPC, "ConnectOPC");
    resolver(AddOPCGroup, "AddOPCGroup");
    resolver(NumberOfOPCItems, "NumberOfOPCItems");
    resolver(GetOPCItemName, "GetOPCItemName");
    resolver(AddOPCItem, "AddOPCItem");
    resolver(ReadOPCItem, "ReadOPCItem");
    resolver(ConvertFileTimeToVBDate, "ConvertFileTimeToVBDate");
    resolver(WriteOPCItem, "WriteOPCItem");
    resolver(DisconnectOPC, "DisconnectOPC");
    resolver(RemoveOPCItem, "RemoveOPCItem");
    resolver(RemoveOPCGroup, "RemoveOPCGroup");
}

OpcCliente::~OpcCliente()
{
    // Disconnecting first matters because the removal calls run code inside the library that
    // dlclose unloads.
    Desconectar();
    if (m_biblioteca)
        dlclose(m_biblioteca);
}

namespace {
/// Names go to the library as single-byte texts of at most 100 characters.
QByteArray nome100(const QString &s) { return s.toLatin1().left(100); }
} // namespace

bool OpcCliente::ConectaServidorOPC(const QString &servidor)
{
    std::lock_guard lock(m_mutex);
    if (!carregada())
        return false;
    m_conexao = ConnectOPC("", nome100(servidor).constData(), 1);
    int32_t taxa = 0;
    float zonaMorta = 0;
    // The group is added only on a successful connection; otherwise m_grupo is 0.
    m_grupo = m_conexao == -1 ? 0 : AddOPCGroup(m_conexao, "", &taxa, &zonaMorta);
    return m_conexao != -1;
}

bool OpcCliente::AdicionaItemOPC(const QString &tag, int slot)
{
    std::lock_guard lock(m_mutex);
    if (m_conexao == -1)
        return false;
    const int32_t item = AddOPCItem(m_conexao, m_grupo, nome100(tag).constData());
    // A handle of zero or less counts as failure. A repeated slot replaces its earlier handle.
    if (item <= 0)
        return false;
    m_itens.insert(slot, item);
    return true;
}

std::optional<QString> OpcCliente::Ler(int slot)
{
    std::lock_guard lock(m_mutex);
    if (m_conexao == -1 || !m_itens.contains(slot))
        return std::nullopt;
    WTValor valor{};
    uint64_t horario = 0;
    uint16_t qualidade = 0;
    if (!ReadOPCItem(m_conexao, m_grupo, m_itens.value(slot), &valor, &horario, &qualidade))
        return std::nullopt;
    double data = 0;
    ConvertFileTimeToVBDate(&horario, &data);
    // Type 1 becomes decimal text, and type 2 the fixed buffer up to its first NUL. Any other type
    // gives an empty string, unlike nullopt, which means no read.
    if (valor.tipo == 1)
        return QString::number(valor.inteiro);
    if (valor.tipo == 2)
        return QString::fromLatin1(valor.texto, qsizetype(strnlen(valor.texto, sizeof valor.texto)));
    return QString();
}

bool OpcCliente::EscreveItemOPC(int slot, const QString &valorTexto)
{
    std::lock_guard lock(m_mutex);
    if (m_conexao == -1 || !m_itens.contains(slot))
        return false;
    WTValor valor{};
    valor.tipo = 2;
    // One byte short of the buffer, so the zero-initialised value keeps a terminating NUL.
    const QByteArray t = valorTexto.toLatin1().left(int(sizeof valor.texto) - 1);
    std::memcpy(valor.texto, t.constData(), size_t(t.size()));
    return WriteOPCItem(m_conexao, m_grupo, m_itens.value(slot), &valor, 0) != 0;
}

void OpcCliente::Desconectar()
{
    std::lock_guard lock(m_mutex);
    if (m_conexao == -1)
        return;
    // Items, then the group, then the connection are released. Setting -1 makes a second call,
    // such as the destructor's, return at once.
    for (auto it = m_itens.cbegin(); it != m_itens.cend(); ++it)
        RemoveOPCItem(m_conexao, m_grupo, it.value());
    m_itens.clear();
    RemoveOPCGroup(m_conexao, m_grupo);
    DisconnectOPC(m_conexao);
    m_conexao = -1;
}

} // namespace tervo
