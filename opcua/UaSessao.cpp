/*
 * Runs one OPC UA client connection over plain TCP with SecurityPolicy None. conectar resolves and
 * connects the socket, trades Hello for Acknowledge, opens the secure channel, then creates and
 * activates a session. Every service request goes through chamar, which renews the channel token
 * once three quarters of its lifetime has passed and passes the request, built on a fresh header,
 * to trocar. trocar frames the request with the channel, token and counters, sends it, and joins
 * response chunks until the final one, checking each. A transport failure ends in derrubar, after
 * which aberta is false; the counters are members shared by all calls, so calls must not overlap.
 */
#include "UaSessao.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tervo::opcua {

namespace {

/// 100 ns ticks since 1601-01-01 UTC, the OPC UA DateTime.
int64_t agoraUa()
{
    // The microseconds times 10 give 100 ns ticks, and the added constant moves the origin from
    // 1970 to the one stated above.
    const auto desde1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return desde1970.count() * 10 + 116444736000000000LL;
}

// Clamped at 0 so a passed deadline makes poll return at once; a negative timeout would make poll
// wait without limit.
int msAte(std::chrono::steady_clock::time_point prazo)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now());
    return ms.count() < 0 ? 0 : int(ms.count());
}

// Eight upper-case hex digits, e.g. 255 gives "0x000000FF".
std::string textoStatus(uint32_t s)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", s);
    return buf;
}

} // namespace

bool lerUrl(std::string_view url, std::string &host, std::string &porta)
{
    constexpr std::string_view prefixo = "opc.tcp://";
    if (url.size() <= prefixo.size() || url.substr(0, prefixo.size()) != prefixo)
        return false;
    std::string_view resto = url.substr(prefixo.size());
    resto = resto.substr(0, resto.find('/'));
    std::string_view p;
    // Brackets are needed because the IPv6 address itself holds colons.
    if (resto.starts_with('[')) {  // [IPv6]:port
        const size_t fim = resto.find(']');
        if (fim == std::string_view::npos)
            return false;
        host = std::string(resto.substr(1, fim - 1));
        resto = resto.substr(fim + 1);
        if (!resto.empty() && !resto.starts_with(':'))
            return false;
        p = resto.empty() ? std::string_view() : resto.substr(1);
    } else {
        // With no colon, rfind gives npos and substr(0, npos) keeps the whole rest as the host.
        const size_t dois = resto.rfind(':');
        host = std::string(resto.substr(0, dois));
        p = dois == std::string_view::npos ? std::string_view() : resto.substr(dois + 1);
    }
    porta = p.empty() ? "4840" : std::string(p);
    if (host.empty() || porta.find_first_not_of("0123456789") != std::string::npos || porta.size() > 5)
        return false;
    return true;
}

// Tries each resolved address in turn until one connects; all attempts share one deadline, so a
// slow first address leaves less time for the next.
bool SessaoUa::abrirSocket(std::string &erro)
{
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    if (getaddrinfo(m_cfg.host.c_str(), m_cfg.porta.c_str(), &dica, &enderecos) != 0 || !enderecos) {
        erro = "endereço não encontrado: " + m_cfg.host;
        return false;
    }
    const auto prazo = Relogio::now() + std::chrono::milliseconds(m_cfg.timeoutMs);
    for (addrinfo *a = enderecos; a && m_socket < 0; a = a->ai_next) {
        // Non-blocking, so that connect can be bounded by poll instead of the system's own connect
        // timeout.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0)
            continue;
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        // Once the socket is writable, SO_ERROR tells whether the connect succeeded; a poll
        // timeout or error counts as failure.
        if (r < 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int erroSocket = 0;
            socklen_t n = sizeof erroSocket;
            r = ::poll(&p, 1, msAte(prazo)) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &erroSocket, &n) == 0
                    && erroSocket == 0
                ? 0
                : -1;
        }
        if (r == 0) {
            const int um = 1;
            // Without Nagle's delay, small request chunks go out at once.
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            m_socket = s;
        } else {
            ::close(s);
        }
    }
    freeaddrinfo(enderecos);
    if (m_socket < 0)
        erro = "servidor OPC inacessível em " + m_cfg.host + ":" + m_cfg.porta;
    return m_socket >= 0;
}

// Closes without any protocol message; afterwards aberta() is false and later calls fail at once
// until conectar runs again.
void SessaoUa::derrubar()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

// A message above the server's receive buffer (8192 until the Acknowledge says more) is refused
// before anything is sent.
bool SessaoUa::enviar(const Bytes &b, std::string &erro)
{
    if (b.size() > m_bufferEnvio) {
        erro = "pedido maior que o buffer do servidor";
        return false;
    }
    size_t enviado = 0;
    const auto prazo = Relogio::now() + std::chrono::milliseconds(m_cfg.timeoutMs);
    while (enviado < b.size()) {
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE; the loop resends the
        // rest after a partial send.
        const ssize_t n = ::send(m_socket, b.data() + enviado, b.size() - enviado, MSG_NOSIGNAL);
        if (n > 0) {
            enviado += size_t(n);
            continue;
        }
        // A poll that times out falls through to the failure below, as does a send returning 0 or
        // any other error.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{m_socket, POLLOUT, 0};
            if (::poll(&p, 1, msAte(prazo)) > 0)
                continue;
        }
        erro = "conexão com o servidor OPC perdida";
        derrubar();
        return false;
    }
    return true;
}

// Reads the 8-byte header first, then grows the buffer to the declared size and reads the rest;
// the caller's deadline lets all chunks of one response share it.
std::optional<Bytes> SessaoUa::receber(Relogio::time_point prazo, std::string &erro)
{
    Bytes b(8);
    size_t lido = 0;
    size_t esperado = 8;
    while (lido < esperado) {
        const ssize_t n = ::recv(m_socket, b.data() + lido, esperado - lido, 0);
        if (n > 0) {
            lido += size_t(n);
            if (lido == 8 && esperado == 8) {
                // The declared length is checked before a byte more is read.
                const auto cab = lerCabecalho(b, m_limites.bufferRecepcao, erro);
                if (!cab) {
                    derrubar();
                    return std::nullopt;
                }
                // The declared size is the whole message with its header, since reading goes on
                // from the 8 bytes already held.
                esperado = cab->tamanho;
                b.resize(esperado);
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{m_socket, POLLIN, 0};
            const int espera = msAte(prazo);
            // With no time left, poll is skipped and the call ends as a timeout; recv returning 0
            // (peer closed) takes the other branch.
            if (espera > 0 && ::poll(&p, 1, espera) > 0)
                continue;
            erro = "o servidor OPC não respondeu a tempo";
        } else {
            erro = "conexão com o servidor OPC perdida";
        }
        derrubar();
        return std::nullopt;
    }
    return b;
}

// Request id and sequence number are taken before sending; the response deadline starts only after
// the send.
std::optional<Resposta> SessaoUa::trocar(std::string_view tipo, const Bytes &corpo, std::string &erro)
{
    const uint32_t pedido = ++m_pedido;
    if (!enviar(pedacoSeguro(tipo, m_canal, m_token, ++m_sequencia, pedido, corpo), erro))
        return std::nullopt;
    const auto prazo = Relogio::now() + std::chrono::milliseconds(m_cfg.timeoutMs);
    Bytes completo;
    for (uint32_t pedacos = 1;; ++pedacos) {
        const auto bruta = receber(prazo, erro);
        if (!bruta)
            return std::nullopt;
        const auto msg = decodificarMensagem(*bruta, m_limites.bufferRecepcao, erro);
        // Sets the error, drops the connection and returns empty, so every protocol fault below
        // leaves the session closed.
        const auto falha = [&](std::string texto) {
            erro = std::move(texto);
            derrubar();
            return std::nullopt;
        };
        if (!msg)
            return falha("mensagem inválida do servidor OPC: " + erro);
        if (const auto *e = std::get_if<ErroTransporte>(&*msg))
            return falha("o servidor OPC encerrou a conexão: " + textoStatus(e->codigo) + " " + e->motivo);
        const auto *p = std::get_if<PedacoSeguro>(&*msg);
        if (!p || p->tipo != tipo)
            return falha("mensagem fora de ordem do servidor OPC");
        // An OPN response is checked only for policy None, since channel and token are still
        // unknown; a MSG response may carry the previous token as well as the current one.
        if (tipo == "OPN" ? p->politica != kPoliticaNenhuma
                          : p->canal != m_canal || (p->token != m_token && p->token != m_tokenAnterior))
            return falha("canal seguro divergente na resposta do servidor OPC");
        // The first response may carry any number; each later one must be the previous plus one,
        // or, when the last was in the top 1024 values, below 1024.
        if (m_sequenciaRecebida && p->sequencia != *m_sequenciaRecebida + 1
            && !(*m_sequenciaRecebida > 4294966271u && p->sequencia < 1024))
            return falha("número de sequência fora de ordem do servidor OPC");
        m_sequenciaRecebida = p->sequencia;
        if (p->pedido != pedido)
            return falha("resposta a outro pedido do servidor OPC");
        // An abort chunk's body begins with a status code; the partial response is thrown away.
        if (p->pedaco == 'A') {
            Leitor l(p->corpo);
            const uint32_t codigo = l.u32();
            return falha("o servidor OPC abortou a resposta: " + textoStatus(codigo));
        }
        // Limits are checked on the accumulated body before appending; any chunk type other than
        // 'A' and 'F' is appended and another is awaited.
        if (completo.size() + p->corpo.size() > m_limites.mensagemMaxima || pedacos > m_limites.pedacosMaximos)
            return falha("resposta do servidor OPC grande demais");
        completo.insert(completo.end(), p->corpo.begin(), p->corpo.end());
        if (p->pedaco == 'F')
            break;
    }
    auto r = decodificarResposta(completo, erro);
    if (!r) {
        erro = "resposta inválida do servidor OPC: " + erro;
        derrubar();
    }
    return r;
}

// Each request gets a new handle and the current time; the timeout hint mirrors the configured
// per-request timeout.
CabecalhoPedido SessaoUa::cabecalho()
{
    CabecalhoPedido c;
    c.autenticacao = m_autenticacao;
    c.handle = ++m_handle;
    c.timeoutHint = uint32_t(m_cfg.timeoutMs);
    c.horario = agoraUa();
    return c;
}

// With renovar the same channel must come back; a zero token or a refused status drops the
// connection.
bool SessaoUa::abrirCanal(bool renovar, std::string &erro)
{
    const auto r = trocar("OPN", pedidoAbrirCanal(cabecalho(), renovar, m_cfg.vidaCanalMs), erro);
    if (!r)
        return false;
    const auto *a = std::get_if<RespostaAbrirCanal>(&*r);
    if (!a || !statusBom(a->c.resultado) || a->token == 0 || (renovar && a->canal != m_canal)) {
        erro = "o servidor OPC recusou o canal seguro: " + textoStatus(cabecalhoDe(*r).resultado);
        derrubar();
        return false;
    }
    // On a first open the previous token equals the new one, so trocar accepts only it; on renewal
    // the old token stays accepted for replies already on the way.
    m_tokenAnterior = renovar ? m_token : a->token;
    m_canal = a->canal;
    m_token = a->token;
    // A lifetime under a second would have the client renew on every call.
    m_vida = std::max<uint32_t>(a->vida, 1000);
    m_tokenCriado = Relogio::now();
    if (renovar)
        ++m_renovacoes;
    return true;
}

bool SessaoUa::conectar(const Configuracao &cfg, std::string &erro)
{
    // Closing first lets a reused object say goodbye under its old configuration before the
    // counters are reset.
    fechar();
    m_cfg = cfg;
    m_canal = m_token = m_tokenAnterior = m_sequencia = m_pedido = 0;
    m_sequenciaRecebida.reset();
    m_autenticacao = {};
    if (!abrirSocket(erro))
        return false;
    m_bufferEnvio = 8192;  // the smallest buffer a server may offer, until it says more
    if (!enviar(hello(m_limites, m_cfg.url), erro))
        return false;
    const auto resposta = receber(Relogio::now() + std::chrono::milliseconds(m_cfg.timeoutMs), erro);
    if (!resposta)
        return false;
    const auto msg = decodificarMensagem(*resposta, m_limites.bufferRecepcao, erro);
    const auto *ack = msg ? std::get_if<Acknowledge>(&*msg) : nullptr;
    // An Acknowledge offering less than 8192 bytes is refused, as is any other reply.
    if (!ack || ack->bufferRecepcao < 8192) {
        const auto *e = msg ? std::get_if<ErroTransporte>(&*msg) : nullptr;
        erro = e ? "o servidor OPC recusou a conexão: " + e->motivo : "resposta inválida ao Hello: " + erro;
        derrubar();
        return false;
    }
    m_bufferEnvio = ack->bufferRecepcao;
    if (!abrirCanal(false, erro))
        return false;
    // The session token is null here, so CreateSession goes with an empty authentication token.
    const auto sessao = chamar(
        [&](const CabecalhoPedido &c) { return pedidoCriarSessao(c, m_cfg.url, "TERVO WTClient", m_cfg.timeoutSessaoMs); },
        erro);
    const auto *criada = sessao ? std::get_if<RespostaCriarSessao>(&*sessao) : nullptr;
    if (!criada || !statusBom(criada->c.resultado)) {
        if (sessao)
            erro = "o servidor OPC recusou a sessão: " + textoStatus(cabecalhoDe(*sessao).resultado);
        fechar();
        return false;
    }
    m_autenticacao = criada->autenticacao;
    // Anonymous when the server allows it; the configured user otherwise.
    const PoliticaUsuario *anonima = nullptr, *comUsuario = nullptr;
    // The first policy of each type is kept.
    for (const PoliticaUsuario &p : criada->politicas) {
        if (p.tipo == 0 && !anonima)
            anonima = &p;
        if (p.tipo == 1 && !comUsuario)
            comUsuario = &p;
    }
    // The user policy is chosen only when a user name is configured; otherwise connecting fails
    // with a message naming what the server requires.
    const PoliticaUsuario *escolhida = anonima ? anonima : (!m_cfg.usuario.empty() ? comUsuario : nullptr);
    if (!escolhida) {
        erro = comUsuario ? "o servidor OPC exige usuário e senha (TERVO_OPC_USUARIO, TERVO_OPC_SENHA)"
                          : "o servidor OPC não aceita sessões sem segurança";
        fechar();
        return false;
    }
    const bool anonimo = escolhida == anonima;
    const auto ativa = chamar(
        [&](const CabecalhoPedido &c) {
            return pedidoAtivarSessao(c, escolhida->id, anonimo ? std::string_view() : m_cfg.usuario,
                                      anonimo ? std::string_view() : m_cfg.senha);
        },
        erro);
    // A service fault here also closes, since an unactivated session is of no use.
    if (!ativa || !std::holds_alternative<RespostaAtivarSessao>(*ativa) || !statusBom(cabecalhoDe(*ativa).resultado)) {
        if (ativa)
            erro = "o servidor OPC recusou a identificação: " + textoStatus(cabecalhoDe(*ativa).resultado);
        fechar();
        return false;
    }
    return true;
}

std::optional<Resposta> SessaoUa::chamar(const std::function<Bytes(const CabecalhoPedido &)> &pedido, std::string &erro)
{
    if (!aberta()) {
        erro = "sem conexão com o servidor OPC";
        return std::nullopt;
    }
    // Example: a 600000 ms lifetime renews after 450000 ms; a failed renewal returns empty.
    if (Relogio::now() - m_tokenCriado >= std::chrono::milliseconds(m_vida * 3 / 4) && !abrirCanal(true, erro))
        return std::nullopt;
    // Set before the exchange, so manter counts idle time from the last attempt, failed or not.
    m_ultimaChamada = Relogio::now();
    return trocar("MSG", pedido(cabecalho()), erro);
}

// Returns true without traffic while the session has been used within ociosoMs; otherwise success
// means any decoded response, whatever its status.
bool SessaoUa::manter(int ociosoMs, std::string &erro)
{
    if (!aberta())
        return false;
    if (Relogio::now() - m_tokenCriado >= std::chrono::milliseconds(m_vida * 3 / 4) && !abrirCanal(true, erro))
        return false;
    if (Relogio::now() - m_ultimaChamada < std::chrono::milliseconds(ociosoMs))
        return true;
    const LeituraPedida estado{NodeId::numerico(0, kEstadoServidor), kAtributoValor};
    return chamar([&](const CabecalhoPedido &c) { return pedidoLeitura(c, std::span(&estado, 1)); }, erro).has_value();
}

void SessaoUa::fechar()
{
    if (!aberta())
        return;
    std::string ignorado;
    const int timeout = m_cfg.timeoutMs;
    // The shortened timeout covers the goodbye messages only and is restored below.
    m_cfg.timeoutMs = std::min(timeout, 1000);  // a dead server must not hold the station up
    if (!m_autenticacao.nulo())
        chamar(pedidoFecharSessao, ignorado);
    // Checked again because the CloseSession call may have dropped the link; CLO is only sent, no
    // reply is awaited.
    if (aberta())
        enviar(pedacoSeguro("CLO", m_canal, m_token, ++m_sequencia, ++m_pedido, pedidoFecharCanal(cabecalho())), ignorado);
    m_cfg.timeoutMs = timeout;
    m_autenticacao = {};
    derrubar();
}

} // namespace tervo::opcua
