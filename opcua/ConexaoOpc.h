#pragma once

#include "UaSessao.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct WTValor;

namespace tervo::opcua {

/// One connection handed out by ConnectOPC: the session, the groups and items
/// registered on it, and the reconnection of a buffered connection. Calls come
/// from the station's UI thread (handshake writes) and its reading thread
/// (reads); a keep-alive thread renews the channel and keeps the session alive.
class ConexaoOpc {
public:
    ConexaoOpc(Configuracao cfg, bool reconectar);
    ~ConexaoOpc();
    ConexaoOpc(const ConexaoOpc &) = delete;
    ConexaoOpc &operator=(const ConexaoOpc &) = delete;

    /// The first connection; false (with the reason) when the server cannot be reached or refuses.
    bool conectar(std::string &erro);

    int32_t adicionarGrupo();
    bool removerGrupo(int32_t grupo);
    /// Checks that the node exists and keeps its data type; -1 on failure.
    int32_t adicionarItem(int32_t grupo, std::string_view nome);
    bool removerItem(int32_t grupo, int32_t item);
    bool ler(int32_t grupo, int32_t item, WTValor &valor, uint64_t &horario, uint16_t &qualidade);
    bool escrever(int32_t grupo, int32_t item, const WTValor &valor);
    /// Browses the Objects folder for variables; the names stay for itemNome.
    int32_t numeroItens();
    bool nomeItem(int32_t indice, char *nome, int32_t tamanho);

    const std::string &ultimoErro() const { return m_erro; }

private:
    struct Item {
        NodeId no;
        TipoUa tipo = TipoUa::Nulo;
        int32_t grupo = 0;
        bool ativo = true;
    };
    /// A working session, reconnecting a buffered connection when its back-off allows.
    bool sessao();
    std::optional<Resposta> chamar(const std::function<Bytes(const CabecalhoPedido &)> &pedido);
    void manter();

    const Configuracao m_cfg;
    const bool m_reconectar;
    std::mutex m_mutex;  // guards everything below; one call on the session at a time
    SessaoUa m_sessao;
    std::string m_erro;
    std::vector<Item> m_itens;    // handle = index + 1
    std::vector<int32_t> m_grupos;
    int32_t m_proximoGrupo = 1;
    std::vector<std::string> m_navegados;
    std::chrono::steady_clock::time_point m_proximaTentativa;
    std::chrono::milliseconds m_espera{0};
    bool m_fim = false;
    std::condition_variable m_acordar;
    std::thread m_manutencao;
};

/// The OPC UA DateTime (100 ns since 1601) as an OLE date (days since 1899-12-30).
double dataOle(uint64_t horario);

} // namespace tervo::opcua
