// The eleven entry points of the OPC client library, C linkage, over OPC UA.
#include "WTClient.h"

#include "ConexaoOpc.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

// C linkage with default visibility keeps these symbols exported even when the library is built
// with hidden visibility.
#define WT_EXPORT extern "C" __attribute__((visibility("default")))

using tervo::opcua::ConexaoOpc;

namespace {

/// The handles given out by ConnectOPC. A C interface of integer handles needs
/// one table per process; it is created on first use and guarded by its mutex.
class Conexoes {
public:
    // A function-local static is built on first call, and the language makes that construction
    // safe when threads race.
    static Conexoes &instancia()
    {
        static Conexoes c;
        return c;
    }
    // Handles start at 1 and only grow, so none is reused and -1 stays free to mean failure.
    int32_t guardar(std::shared_ptr<ConexaoOpc> c)
    {
        std::lock_guard lock(m_mutex);
        const int32_t h = m_proximo++;
        m_conexoes.emplace(h, std::move(c));
        return h;
    }
    // A copy of the shared_ptr keeps the connection alive for the whole call even if DisconnectOPC
    // removes it meanwhile.
    std::shared_ptr<ConexaoOpc> achar(int32_t h)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_conexoes.find(h);
        return it == m_conexoes.end() ? nullptr : it->second;
    }
    // The entry leaves the table under the lock; the connection is destroyed when the last holder,
    // this result or a running call, lets go.
    std::shared_ptr<ConexaoOpc> tirar(int32_t h)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_conexoes.find(h);
        if (it == m_conexoes.end())
            return nullptr;
        auto c = std::move(it->second);
        m_conexoes.erase(it);
        return c;
    }

private:
    std::mutex m_mutex;  // guards the table
    std::map<int32_t, std::shared_ptr<ConexaoOpc>> m_conexoes;
    int32_t m_proximo = 1;
};

std::string ambiente(const char *nome)
{
    const char *v = std::getenv(nome);
    return v ? v : "";
}

// Empty, non-numeric or non-positive text gives the default: "abc" and "-5" both yield padrao.
int ambienteInteiro(const char *nome, int padrao)
{
    const std::string v = ambiente(nome);
    const int n = v.empty() ? 0 : std::atoi(v.c_str());
    return n > 0 ? n : padrao;
}

} // namespace

// Returns -1 when the URL is not opc.tcp or connecting fails; the error text is dropped.
WT_EXPORT int32_t ConnectOPC(const char *maquina, const char *servidor, int32_t buffer)
{
    tervo::opcua::Configuracao cfg;
    cfg.url = servidor ? servidor : "";
    if (!tervo::opcua::lerUrl(cfg.url, cfg.host, cfg.porta))
        return -1;
    // A named machine replaces only the TCP host; the URL itself still goes out in the Hello and
    // CreateSession.
    if (maquina && *maquina)
        cfg.host = maquina;
    // Settings of the workstation: credentials for servers without anonymous access, and timings.
    cfg.usuario = ambiente("TERVO_OPC_USUARIO");
    cfg.senha = ambiente("TERVO_OPC_SENHA");
    cfg.timeoutMs = ambienteInteiro("TERVO_OPC_TIMEOUT_MS", cfg.timeoutMs);
    cfg.vidaCanalMs = uint32_t(ambienteInteiro("TERVO_OPC_VIDA_CANAL_MS", int(cfg.vidaCanalMs)));
    // Any non-zero buffer argument turns that option on.
    auto conexao = std::make_shared<ConexaoOpc>(cfg, buffer != 0);
    std::string erro;
    if (!conexao->conectar(erro))
        return -1;
    return Conexoes::instancia().guardar(std::move(conexao));
}

// The group name and both output pointers are ignored.
WT_EXPORT int32_t AddOPCGroup(int32_t conexao, const char *, int32_t *, float *)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c ? c->adicionarGrupo() : -1;
}

WT_EXPORT int32_t NumberOfOPCItems(int32_t conexao)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c ? c->numeroItens() : -1;
}

WT_EXPORT int32_t GetOPCItemName(int32_t conexao, int32_t indice, char *nome, int32_t tamanho)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c && c->nomeItem(indice, nome, tamanho) ? 1 : 0;
}

WT_EXPORT int32_t AddOPCItem(int32_t conexao, int32_t grupo, const char *tag)
{
    const auto c = Conexoes::instancia().achar(conexao);
    // A null tag gives -1, like an unknown handle.
    return c && tag ? c->adicionarItem(grupo, tag) : -1;
}

WT_EXPORT int32_t ReadOPCItem(int32_t conexao, int32_t grupo, int32_t item, WTValor *valor, uint64_t *horario,
                              uint16_t *qualidade)
{
    const auto c = Conexoes::instancia().achar(conexao);
    // Null output pointers give 0 before any read is attempted.
    if (!c || !valor || !horario || !qualidade)
        return 0;
    return c->ler(grupo, item, *valor, *horario, *qualidade) ? 1 : 0;
}

WT_EXPORT int32_t ConvertFileTimeToVBDate(const uint64_t *horario, double *data)
{
    if (!horario || !data)
        return 0;
    *data = tervo::opcua::dataOle(*horario);
    return 1;
}

// The trailing argument is ignored.
WT_EXPORT int32_t WriteOPCItem(int32_t conexao, int32_t grupo, int32_t item, const WTValor *valor, int32_t)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c && valor && c->escrever(grupo, item, *valor) ? 1 : 0;
}

// An unknown handle is ignored.
WT_EXPORT void DisconnectOPC(int32_t conexao) { Conexoes::instancia().tirar(conexao); }

WT_EXPORT int32_t RemoveOPCItem(int32_t conexao, int32_t grupo, int32_t item)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c && c->removerItem(grupo, item) ? 1 : 0;
}

WT_EXPORT int32_t RemoveOPCGroup(int32_t conexao, int32_t grupo)
{
    const auto c = Conexoes::instancia().achar(conexao);
    return c && c->removerGrupo(grupo) ? 1 : 0;
}

// The exports keep the signatures the station resolves them with.
static_assert(std::is_same_v<decltype(&ConnectOPC), WTConnectOPC>);
static_assert(std::is_same_v<decltype(&AddOPCGroup), WTAddOPCGroup>);
static_assert(std::is_same_v<decltype(&NumberOfOPCItems), WTNumberOfOPCItems>);
static_assert(std::is_same_v<decltype(&GetOPCItemName), WTGetOPCItemName>);
static_assert(std::is_same_v<decltype(&AddOPCItem), WTAddOPCItem>);
static_assert(std::is_same_v<decltype(&ReadOPCItem), WTReadOPCItem>);
static_assert(std::is_same_v<decltype(&ConvertFileTimeToVBDate), WTConvertFileTimeToVBDate>);
static_assert(std::is_same_v<decltype(&WriteOPCItem), WTWriteOPCItem>);
static_assert(std::is_same_v<decltype(&DisconnectOPC), WTDisconnectOPC>);
static_assert(std::is_same_v<decltype(&RemoveOPCItem), WTRemoveOPCItem>);
static_assert(std::is_same_v<decltype(&RemoveOPCGroup), WTRemoveOPCGroup>);
