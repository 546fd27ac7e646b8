/*
 * Wraps one OPC UA session behind the integer handles that the WTClient entry points hand out:
 * groups, items whose handle is their index plus one, and variable names found by browsing. Each
 * public method takes m_mutex, checks its handles, and sends its request through chamar, which
 * goes through sessao first, so a buffered connection can reconnect with a growing back-off. A
 * keep-alive thread, started only once the first connection succeeds, wakes every 250 ms under the
 * same mutex, so it never overlaps a read or write. Requests are built by pedidoLeitura,
 * pedidoEscrita and the browse builders, and values pass through paraWT and deWT.
 */
#include "ConexaoOpc.h"

#include "ConversaoValor.h"
#include "UaNodeId.h"
#include "WTClient.h"

#include <cstring>
#include <deque>
#include <set>

namespace tervo::opcua {

namespace {
constexpr auto kEsperaMinima = std::chrono::milliseconds(200);
constexpr auto kEsperaMaxima = std::chrono::milliseconds(5000);
constexpr size_t kMaximoNavegados = 10000;
constexpr int kProfundidadeNavegacao = 8;
} // namespace

// Dividing by 864e9 turns the ticks into days, and subtracting the offset moves the origin, so a
// value of exactly 109205 × 864e9 ticks gives 0.0.
double dataOle(uint64_t horario)
{
    // 109205 days from 1601-01-01 to 1899-12-30; 864e9 ticks of 100 ns a day.
    return double(horario) / 864e9 - 109205.0;
}

ConexaoOpc::ConexaoOpc(Configuracao cfg, bool reconectar) : m_cfg(std::move(cfg)), m_reconectar(reconectar) {}

ConexaoOpc::~ConexaoOpc()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that manter, which checks it with the lock held, cannot miss it
        // between its check and its wait.
        m_fim = true;
    }
    m_acordar.notify_all();
    // The keep-alive thread is joined before the session is closed, so it can never be using the
    // session as it closes.
    if (m_manutencao.joinable())
        m_manutencao.join();
    std::lock_guard lock(m_mutex);
    m_sessao.fechar();
}

bool ConexaoOpc::conectar(std::string &erro)
{
    std::lock_guard lock(m_mutex);
    if (!m_sessao.conectar(m_cfg, erro))
        return false;
    // The thread is started only on success, so a failed first connection leaves no thread for the
    // destructor to join.
    m_manutencao = std::thread([this] { manter(); });
    return true;
}

void ConexaoOpc::manter()
{
    std::unique_lock lock(m_mutex);
    // The idle time given to the session is a third of the session timeout: 30000 ms gives 10000
    // ms.
    const int ocioso = int(m_cfg.timeoutSessaoMs / 3);
    while (!m_fim) {
        // wait_for releases m_mutex while it waits, which is the only window in which the other
        // threads' calls can run.
        m_acordar.wait_for(lock, std::chrono::milliseconds(250));
        if (m_fim)
            break;
        std::string erro;
        // A failure is recorded for ultimoErro but does not stop the loop; a closed session is
        // skipped until sessao reopens it.
        if (m_sessao.aberta() && !m_sessao.manter(ocioso, erro))
            m_erro = erro;
    }
}

// Must be called with m_mutex held; every caller reaches it through chamar from a locked method.
bool ConexaoOpc::sessao()
{
    if (m_sessao.aberta())
        return true;
    if (!m_reconectar) {
        m_erro = "conexão com o servidor OPC perdida";
        return false;
    }
    // Calls fail at once while the back-off runs; then one attempt, and a longer back-off if it fails.
    const auto agora = std::chrono::steady_clock::now();
    if (agora < m_proximaTentativa)
        return false;
    if (m_sessao.conectar(m_cfg, m_erro)) {
        m_espera = std::chrono::milliseconds(0);
        return true;
    }
    // Doubling from zero clamps up to the 200 ms minimum, so failed attempts wait 200, 400, 800,
    // 1600, 3200 and then 5000 ms for every later failure.
    m_espera = std::clamp(m_espera * 2, kEsperaMinima, kEsperaMaxima);
    m_proximaTentativa = std::chrono::steady_clock::now() + m_espera;
    return false;
}

std::optional<Resposta> ConexaoOpc::chamar(const std::function<Bytes(const CabecalhoPedido &)> &pedido)
{
    if (!sessao())
        return std::nullopt;
    auto r = m_sessao.chamar(pedido, m_erro);
    // A call that leaves the session closed starts a wait too; just after a successful reconnect
    // m_espera is 0, which clamps to 200 ms.
    if (!m_sessao.aberta()) {
        // The next attempt waits for the back-off, so a lost server is not hammered.
        m_espera = std::clamp(m_espera, kEsperaMinima, kEsperaMaxima);
        m_proximaTentativa = std::chrono::steady_clock::now() + m_espera;
    }
    return r;
}

int32_t ConexaoOpc::adicionarGrupo()
{
    std::lock_guard lock(m_mutex);
    // Handles start at 1 and only grow, so a removed group's number is never handed out again.
    m_grupos.push_back(m_proximoGrupo);
    return m_proximoGrupo++;
}

bool ConexaoOpc::removerGrupo(int32_t grupo)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_grupos.begin(), m_grupos.end(), grupo);
    if (it == m_grupos.end())
        return false;
    m_grupos.erase(it);
    // Items are only marked inactive, not erased, because an item's handle is its vector index and
    // erasing would shift every later handle.
    for (Item &i : m_itens)
        if (i.grupo == grupo)
            i.ativo = false;
    return true;
}

int32_t ConexaoOpc::adicionarItem(int32_t grupo, std::string_view nome)
{
    std::lock_guard lock(m_mutex);
    const auto no = nodeIdDeTexto(nome);
    if (!no || std::find(m_grupos.begin(), m_grupos.end(), grupo) == m_grupos.end()) {
        m_erro = "nome de tag inválido: " + std::string(nome);
        return -1;
    }
    // DataType and Value are asked for in one request; the value's own type is the fallback when
    // the DataType is not a built-in type.
    const LeituraPedida leituras[] = {{*no, kAtributoTipoDado}, {*no, kAtributoValor}};
    const auto r = chamar([&](const CabecalhoPedido &c) { return pedidoLeitura(c, leituras); });
    const auto *lido = r ? std::get_if<RespostaLeitura>(&*r) : nullptr;
    if (!lido || !statusBom(lido->c.resultado) || lido->resultados.size() != 2) {
        // Only a response that did come back replaces the error text here.
        if (r)
            m_erro = "o servidor OPC recusou a leitura de " + std::string(nome);
        return -1;
    }
    const DataValue &tipo = lido->resultados[0];
    // A missing node shows up as a bad status on the DataType attribute, which is how an unknown
    // tag is told apart from a refused request.
    if (!statusBom(tipo.status) || !tipo.valor || tipo.valor->tipo != TipoUa::NodeId) {
        m_erro = "tag desconhecida no servidor OPC: " + std::string(nome);
        return -1;
    }
    Item item;
    item.no = *no;
    item.grupo = grupo;
    item.tipo = tipoDeEscrita(tipo.valor->no, lido->resultados[1].valor);
    m_itens.push_back(std::move(item));
    // The handle is the new size, that is the index plus one: the first item gets 1.
    return int32_t(m_itens.size());
}

bool ConexaoOpc::removerItem(int32_t grupo, int32_t item)
{
    std::lock_guard lock(m_mutex);
    if (item < 1 || size_t(item) > m_itens.size() || m_itens[size_t(item) - 1].grupo != grupo)
        return false;
    const bool estava = m_itens[size_t(item) - 1].ativo;
    m_itens[size_t(item) - 1].ativo = false;
    // Returns whether the item was active, so removing the same item a second time returns false.
    return estava;
}

bool ConexaoOpc::ler(int32_t grupo, int32_t item, WTValor &valor, uint64_t &horario, uint16_t &qualidade)
{
    std::lock_guard lock(m_mutex);
    if (item < 1 || size_t(item) > m_itens.size() || !m_itens[size_t(item) - 1].ativo
        || m_itens[size_t(item) - 1].grupo != grupo)
        return false;
    const LeituraPedida leitura{m_itens[size_t(item) - 1].no, kAtributoValor};
    const auto r = chamar([&](const CabecalhoPedido &c) { return pedidoLeitura(c, std::span(&leitura, 1)); });
    const auto *lido = r ? std::get_if<RespostaLeitura>(&*r) : nullptr;
    if (!lido || !statusBom(lido->c.resultado) || lido->resultados.size() != 1)
        return false;
    const DataValue &d = lido->resultados[0];
    // Uncertain values are still passed on, and only their quality differs.
    if (!statusBom(d.status) && !statusIncerto(d.status))
        return false;
    // A result without a value becomes an empty Valor, which paraWT turns into type 0.
    paraWT(d.valor.value_or(Valor{}), valor);
    // The source timestamp is preferred; the server's is used when the source gave none, that is
    // zero.
    horario = uint64_t(d.horarioFonte ? d.horarioFonte : d.horarioServidor);
    qualidade = statusBom(d.status) ? 192 : 64;  // the OPC quality "good" and "uncertain"
    return true;
}

bool ConexaoOpc::escrever(int32_t grupo, int32_t item, const WTValor &valor)
{
    std::lock_guard lock(m_mutex);
    if (item < 1 || size_t(item) > m_itens.size() || !m_itens[size_t(item) - 1].ativo
        || m_itens[size_t(item) - 1].grupo != grupo)
        return false;
    const Item &i = m_itens[size_t(item) - 1];
    // Uses the type recorded by adicionarItem; an item whose type was Nulo cannot be written,
    // since deWT accepts no value for it.
    const auto convertido = deWT(valor, i.tipo);
    if (!convertido) {
        m_erro = "valor não convertível para o tipo da tag";
        return false;
    }
    const auto r = chamar([&](const CabecalhoPedido &c) { return pedidoEscrita(c, i.no, *convertido); });
    const auto *escrito = r ? std::get_if<RespostaEscrita>(&*r) : nullptr;
    return escrito && statusBom(escrito->c.resultado) && escrito->resultados.size() == 1
           && statusBom(escrito->resultados[0]);
}

int32_t ConexaoOpc::numeroItens()
{
    std::lock_guard lock(m_mutex);
    m_navegados.clear();
    // Breadth-first browse from the Objects folder, each queue entry carrying its depth, so nodes
    // eight levels down are listed but not expanded.
    std::deque<std::pair<NodeId, int>> fila{{NodeId::numerico(0, kPastaObjetos), 0}};
    // Keyed by the node's text form, so a node reachable by several paths is listed or expanded
    // only once.
    std::set<std::string> vistos;
    while (!fila.empty() && m_navegados.size() < kMaximoNavegados) {
        // Plain variables, not a structured binding: the lambda below captures the node.
        const NodeId no = fila.front().first;
        const int profundidade = fila.front().second;
        fila.pop_front();
        std::vector<Referencia> referencias;
        auto r = chamar([&](const CabecalhoPedido &c) { return pedidoNavegacao(c, std::span(&no, 1), 1000); });
        // Follows at most 100 continuation pages per node; any bad status ends the paging but
        // keeps the references already gathered.
        for (int paginas = 0; r && paginas < 100; ++paginas) {
            const auto *nav = std::get_if<RespostaNavegacao>(&*r);
            if (!nav || !statusBom(nav->c.resultado) || nav->resultados.size() != 1
                || !statusBom(nav->resultados[0].status))
                break;
            const ResultadoNavegacao &res = nav->resultados[0];
            referencias.insert(referencias.end(), res.referencias.begin(), res.referencias.end());
            if (!res.continuacao || res.continuacao->empty())
                break;
            const std::string continuacao = *res.continuacao;
            r = chamar([&](const CabecalhoPedido &c) {
                return pedidoNavegacaoSeguinte(c, std::span(&continuacao, 1));
            });
        }
        // A session lost during the browse returns -1, leaving m_navegados with whatever was
        // gathered before the loss.
        if (!m_sessao.aberta())
            return -1;
        for (const Referencia &ref : referencias) {
            // The server's own diagnostics (namespace 0) are not the PLC's tags.
            if (!ref.local || ref.no.ns == 0 || !vistos.insert(textoDeNodeId(ref.no)).second)
                continue;
            // Class 2 (Variable) nodes are listed as names and class 1 (Object) nodes are queued
            // to be browsed further; other classes are ignored.
            if (ref.classe == 2 && m_navegados.size() < kMaximoNavegados)
                m_navegados.push_back(textoDeNodeId(ref.no));
            else if (ref.classe == 1 && profundidade < kProfundidadeNavegacao)
                fila.emplace_back(ref.no, profundidade + 1);
        }
    }
    return int32_t(m_navegados.size());
}

// The index is zero-based over the last numeroItens result, unlike item handles, which start at 1.
bool ConexaoOpc::nomeItem(int32_t indice, char *nome, int32_t tamanho)
{
    std::lock_guard lock(m_mutex);
    if (!nome || tamanho < 1 || indice < 0 || size_t(indice) >= m_navegados.size())
        return false;
    const std::string &n = m_navegados[size_t(indice)];
    // The buffer must also hold the terminator: a 10-character name needs a size of at least 11.
    if (n.size() >= size_t(tamanho))
        return false;
    std::memcpy(nome, n.c_str(), n.size() + 1);
    return true;
}

} // namespace tervo::opcua
