#pragma once

// The messages of UA TCP and of the services the client uses (secure channel,
// session, Read, Write, Browse), as pure functions over bytes: requests are
// encoded into complete chunks, and what the server sends is checked against
// its declared length and the negotiated limits before anything is decoded.

#include "UaBinario.h"

#include <variant>

namespace tervo::opcua {

constexpr std::string_view kPoliticaNenhuma = "http://opcfoundation.org/UA/SecurityPolicy#None";

/// Status codes the client looks at (the top two bits are the severity).
inline bool statusBom(uint32_t s) { return (s >> 30) == 0; }
inline bool statusIncerto(uint32_t s) { return (s >> 30) == 1; }
constexpr uint32_t kBadTimeout = 0x800A0000;
constexpr uint32_t kBadNodeIdUnknown = 0x80340000;
constexpr uint32_t kBadIdentityTokenInvalid = 0x80200000;
constexpr uint32_t kBadUserAccessDenied = 0x801F0000;

// Node ids of the standard address space the client needs.
constexpr uint32_t kPastaObjetos = 85;
constexpr uint32_t kReferenciasHierarquicas = 33;
constexpr uint32_t kEstadoServidor = 2259;  // Server_ServerStatus_State

// Attribute ids.
constexpr uint32_t kAtributoClasse = 2;
constexpr uint32_t kAtributoValor = 13;
constexpr uint32_t kAtributoTipoDado = 14;

/// The sizes the client offers in its Hello and the ones it accepts.
struct Limites {
    uint32_t bufferRecepcao = 65536;    // largest chunk the client accepts
    uint32_t mensagemMaxima = 4 << 20;  // largest reassembled response
    uint32_t pedacosMaximos = 256;
};

/// The 8-byte header of every UA TCP message.
struct Cabecalho {
    std::string tipo;  // "ACK", "ERR", "OPN", "MSG", "CLO"
    char pedaco = 'F'; // 'F' final, 'C' intermediate, 'A' abort
    uint32_t tamanho = 0;
};

/// Checks a header the server sent: a known type, a chunk flag, and a length
/// between the type's minimum and `tamanhoMaximo`.
std::optional<Cabecalho> lerCabecalho(std::span<const uint8_t> oito, uint32_t tamanhoMaximo, std::string &erro);

struct Acknowledge {
    uint32_t versao = 0, bufferRecepcao = 0, bufferEnvio = 0, mensagemMaxima = 0, pedacosMaximos = 0;
};
struct ErroTransporte {
    uint32_t codigo = 0;
    std::string motivo;
};
/// A secure-channel chunk (OPN, MSG or CLO) with its security and sequence headers read.
struct PedacoSeguro {
    std::string tipo;
    char pedaco = 'F';
    uint32_t canal = 0;
    uint32_t token = 0;             // symmetric messages
    std::string politica;           // OPN: the security policy URI
    uint32_t sequencia = 0, pedido = 0;
    std::span<const uint8_t> corpo; // points into the decoded message
};
using Recebida = std::variant<Acknowledge, ErroTransporte, PedacoSeguro>;

/// Decodes one whole message (header included) as the server sent it.
std::optional<Recebida> decodificarMensagem(std::span<const uint8_t> mensagem, uint32_t tamanhoMaximo, std::string &erro);

// Requests.
Bytes hello(const Limites &limites, std::string_view url);
/// One final chunk of `tipo` ("OPN", "MSG", "CLO") around `corpo`. OPN carries
/// the asymmetric header of SecurityPolicy None, the others `token`.
Bytes pedacoSeguro(std::string_view tipo, uint32_t canal, uint32_t token, uint32_t sequencia, uint32_t pedido,
                   std::span<const uint8_t> corpo);

/// The RequestHeader's fields that change per call.
struct CabecalhoPedido {
    NodeId autenticacao;
    uint32_t handle = 0;
    uint32_t timeoutHint = 0;
    int64_t horario = 0;
};
Bytes pedidoAbrirCanal(const CabecalhoPedido &c, bool renovar, uint32_t vidaPedida);
Bytes pedidoFecharCanal(const CabecalhoPedido &c);
Bytes pedidoCriarSessao(const CabecalhoPedido &c, std::string_view url, std::string_view nome, double timeoutMs);
/// Anonymous when `usuario` is empty, else a UserNameIdentityToken with the password in the clear.
Bytes pedidoAtivarSessao(const CabecalhoPedido &c, std::string_view politica, std::string_view usuario,
                         std::string_view senha);
Bytes pedidoFecharSessao(const CabecalhoPedido &c);
struct LeituraPedida {
    NodeId no;
    uint32_t atributo = kAtributoValor;
};
Bytes pedidoLeitura(const CabecalhoPedido &c, std::span<const LeituraPedida> itens);
Bytes pedidoEscrita(const CabecalhoPedido &c, const NodeId &no, const Valor &valor);
Bytes pedidoNavegacao(const CabecalhoPedido &c, std::span<const NodeId> nos, uint32_t maximoReferencias);
Bytes pedidoNavegacaoSeguinte(const CabecalhoPedido &c, std::span<const std::string> continuacoes);

// Responses.
struct CabecalhoResposta {
    int64_t horario = 0;
    uint32_t handle = 0;
    uint32_t resultado = 0;
};
struct FalhaServico {
    CabecalhoResposta c;
};
struct RespostaAbrirCanal {
    CabecalhoResposta c;
    uint32_t canal = 0, token = 0, vida = 0;
};
struct PoliticaUsuario {
    std::string id;
    uint32_t tipo = 0;  // 0 anonymous, 1 user name, 2 certificate, 3 issued token
    std::string politicaSeguranca;
};
struct RespostaCriarSessao {
    CabecalhoResposta c;
    NodeId sessao, autenticacao;
    double timeout = 0;
    /// The user token policies of the endpoints without security.
    std::vector<PoliticaUsuario> politicas;
};
struct RespostaAtivarSessao {
    CabecalhoResposta c;
};
struct RespostaFecharSessao {
    CabecalhoResposta c;
};
struct RespostaLeitura {
    CabecalhoResposta c;
    std::vector<DataValue> resultados;
};
struct RespostaEscrita {
    CabecalhoResposta c;
    std::vector<uint32_t> resultados;
};
struct Referencia {
    NodeId no;
    bool local = true;
    uint32_t classe = 0;  // 1 Object, 2 Variable
    std::string nome;
};
struct ResultadoNavegacao {
    uint32_t status = 0;
    std::optional<std::string> continuacao;
    std::vector<Referencia> referencias;
};
struct RespostaNavegacao {
    CabecalhoResposta c;
    std::vector<ResultadoNavegacao> resultados;
};
using Resposta = std::variant<FalhaServico, RespostaAbrirCanal, RespostaCriarSessao, RespostaAtivarSessao,
                              RespostaFecharSessao, RespostaLeitura, RespostaEscrita, RespostaNavegacao>;

/// Decodes a service response body (its type id first). Anything short,
/// malformed, of an unknown type or with bytes left over is refused.
std::optional<Resposta> decodificarResposta(std::span<const uint8_t> corpo, std::string &erro);

/// The service result of any response.
inline const CabecalhoResposta &cabecalhoDe(const Resposta &r)
{
    return std::visit([](const auto &x) -> const CabecalhoResposta & { return x.c; }, r);
}

} // namespace tervo::opcua
