/*
 * Builds the UA TCP and service messages the client sends and decodes the ones it receives. Each
 * request builder writes a RequestHeader through cabecalhoPedido and then the service fields in
 * wire order. hello and pedacoSeguro wrap the result into a whole message, writing a zero length
 * first and patching the real size in at offset 4 once it is known. On the receiving side,
 * decodificarMensagem splits a message into its transport or secure-chunk headers, and
 * decodificarResposta reads a chunk body by its type id. Every field is consumed, even ignored
 * ones, so leftover bytes expose a misread layout.
 */
#include "UaMensagens.h"

#include <random>

namespace tervo::opcua {

namespace {

// Binary encoding ids of the service types.
enum : uint32_t {
    // Each id is a numeric NodeId in namespace 0 that goes in front of a body. The request
    // builders write the request ids, and decodificarResposta matches the response ids. kAnonimo
    // and kUsuarioSenha tag the identity token's ExtensionObject.
    kFalhaServico = 397,
    kAnonimo = 321,
    kUsuarioSenha = 324,
    kAbrirCanal = 446,
    kAbrirCanalResposta = 449,
    kFecharCanal = 452,
    kCriarSessao = 461,
    kCriarSessaoResposta = 464,
    kAtivarSessao = 467,
    kAtivarSessaoResposta = 470,
    kFecharSessao = 473,
    kFecharSessaoResposta = 476,
    kNavegar = 527,
    kNavegarResposta = 530,
    kNavegarSeguinte = 533,
    kNavegarSeguinteResposta = 536,
    kLer = 631,
    kLerResposta = 634,
    kEscrever = 673,
    kEscreverResposta = 676,
};

// Writes the RequestHeader that follows the request's own type id. Its fields are the
// authentication token, the timestamp, the handle, a zero diagnostics mask, a null audit entry id,
// the timeout hint and an empty additional header.
void cabecalhoPedido(Escritor &e, uint32_t tipo, const CabecalhoPedido &c)
{
    e.nodeId(NodeId::numerico(0, tipo));
    e.nodeId(c.autenticacao);
    e.i64(c.horario);
    e.u32(c.handle);
    e.u32(0);  // no diagnostics
    e.texto(std::nullopt);
    e.u32(c.timeoutHint);
    e.extensaoVazia();
}

// Reads a ResponseHeader in wire order. The diagnostic info, the string table and the additional
// header are read only so the reader stays aligned with the body after them.
CabecalhoResposta cabecalhoResposta(Leitor &l)
{
    CabecalhoResposta c;
    c.horario = l.i64();
    c.handle = l.u32();
    c.resultado = l.u32();
    l.diagnostico();
    const uint32_t textos = l.contagem();
    // The loop stops once the reader fails, and contagem already refuses counts the remaining
    // bytes cannot hold, so a bogus count cannot run long.
    for (uint32_t i = 0; i < textos && l.ok(); ++i)
        l.texto();
    l.extensao();
    return c;
}

void pularDiagnosticos(Leitor &l)
{
    const uint32_t n = l.contagem();
    for (uint32_t i = 0; i < n && l.ok(); ++i)
        l.diagnostico();
}

void pularTextos(Leitor &l)
{
    const uint32_t n = l.contagem();
    for (uint32_t i = 0; i < n && l.ok(); ++i)
        l.texto();
}

// Skips an ApplicationDescription: the application and product URIs, the name, the application
// type, the gateway and discovery profile URIs, and the discovery URL array.
void pularDescricaoAplicacao(Leitor &l)
{
    l.texto();
    l.texto();
    l.textoLocalizado();
    l.u32();
    l.texto();
    l.texto();
    pularTextos(l);
}

// Reads the BrowseResult array: for each result, its status, its continuation point (nothing when
// the server has no more) and its references. Of each ReferenceDescription only the target node,
// whether it is local, the browse name and the node class are kept. The reference type, direction,
// display name and type definition are read and dropped.
std::vector<ResultadoNavegacao> resultadosNavegacao(Leitor &l)
{
    std::vector<ResultadoNavegacao> resultados;
    const uint32_t n = l.contagem();
    for (uint32_t i = 0; i < n && l.ok(); ++i) {
        ResultadoNavegacao r;
        r.status = l.u32();
        r.continuacao = l.texto();
        const uint32_t refs = l.contagem();
        for (uint32_t j = 0; j < refs && l.ok(); ++j) {
            Referencia ref;
            l.nodeId();  // reference type
            l.booleano();
            ref.no = l.nodeIdExpandido(&ref.local);
            l.nomeQualificado(nullptr, &ref.nome);
            l.textoLocalizado();
            ref.classe = l.u32();
            l.nodeIdExpandido();
            r.referencias.push_back(std::move(ref));
        }
        resultados.push_back(std::move(r));
    }
    return resultados;
}

// Reads an array of StatusCodes; an empty or null array (count -1) gives an empty vector.
std::vector<uint32_t> statusList(Leitor &l)
{
    std::vector<uint32_t> s;
    const uint32_t n = l.contagem();
    for (uint32_t i = 0; i < n && l.ok(); ++i)
        s.push_back(l.u32());
    return s;
}

// Gives the smallest size each message type can have, so a header claiming less is refused before
// any body is read. For MSG this is 8 header bytes plus the channel id, the token id and the
// 8-byte sequence header, 24 in all.
size_t minimoDoTipo(std::string_view tipo)
{
    if (tipo == "ACK")
        return 28;  // header and five UInt32
    if (tipo == "ERR")
        return 16;  // header, code and the reason's length
    if (tipo == "OPN")
        return 32;  // header, channel, three lengths, sequence header
    return 24;      // MSG, CLO: header, channel, token, sequence header
}

} // namespace

// Reads the three type letters, the chunk flag and the little-endian total length, which counts
// the 8 header bytes themselves. `erro` is set only on the paths that return nothing.
std::optional<Cabecalho> lerCabecalho(std::span<const uint8_t> oito, uint32_t tamanhoMaximo, std::string &erro)
{
    if (oito.size() < 8) {
        erro = "cabeçalho incompleto";
        return std::nullopt;
    }
    Cabecalho c;
    c.tipo.assign(reinterpret_cast<const char *>(oito.data()), 3);
    c.pedaco = char(oito[3]);
    Leitor l(oito.subspan(4, 4));
    c.tamanho = l.u32();
    if (c.tipo != "ACK" && c.tipo != "ERR" && c.tipo != "OPN" && c.tipo != "MSG" && c.tipo != "CLO") {
        erro = "tipo de mensagem desconhecido";
        return std::nullopt;
    }
    if (c.pedaco != 'F' && c.pedaco != 'C' && c.pedaco != 'A') {
        erro = "marca de pedaço inválida";
        return std::nullopt;
    }
    if ((c.tipo == "ACK" || c.tipo == "ERR") && c.pedaco != 'F') {
        erro = "mensagem de transporte fragmentada";
        return std::nullopt;
    }
    // The length is bounded before the caller receives it. For example, an ERR header claiming 12
    // bytes is refused because its minimum is 16.
    if (c.tamanho < minimoDoTipo(c.tipo) || c.tamanho > tamanhoMaximo) {
        erro = "tamanho de mensagem fora dos limites";
        return std::nullopt;
    }
    return c;
}

// Checks the header again and requires the declared length to equal the bytes given, then decodes
// what follows the 8 header bytes.
std::optional<Recebida> decodificarMensagem(std::span<const uint8_t> mensagem, uint32_t tamanhoMaximo, std::string &erro)
{
    const auto cab = lerCabecalho(mensagem, tamanhoMaximo, erro);
    if (!cab)
        return std::nullopt;
    if (cab->tamanho != mensagem.size()) {
        erro = "tamanho declarado difere do recebido";
        return std::nullopt;
    }
    Leitor l(mensagem.subspan(8));
    std::optional<Recebida> r;
    if (cab->tipo == "ACK") {
        Acknowledge a;
        a.versao = l.u32();
        a.bufferRecepcao = l.u32();
        a.bufferEnvio = l.u32();
        a.mensagemMaxima = l.u32();
        a.pedacosMaximos = l.u32();
        r = a;
    } else if (cab->tipo == "ERR") {
        ErroTransporte e;
        e.codigo = l.u32();
        e.motivo = l.texto().value_or(std::string());
        r = e;
    } else {
        PedacoSeguro p;
        p.tipo = cab->tipo;
        p.pedaco = cab->pedaco;
        p.canal = l.u32();
        // OPN carries the asymmetric security header: the policy URI, the sender certificate and
        // the receiver thumbprint, of which only the policy is kept. The other chunk types carry
        // the token id instead.
        if (p.tipo == "OPN") {
            p.politica = l.texto().value_or(std::string());
            l.texto();  // sender certificate
            l.texto();  // receiver thumbprint
        } else {
            p.token = l.u32();
        }
        p.sequencia = l.u32();
        p.pedido = l.u32();
        // The reader's offsets start after the header, hence the 8. The body is a view into
        // `mensagem`, so `mensagem` must outlive the returned chunk. A readable secure chunk
        // returns before the leftover-bytes test, because its body is meant to remain.
        if (l.ok())
            p.corpo = mensagem.subspan(8 + l.posicao());
        r = p;
        if (l.ok())
            return r;
    }
    // ACK and ERR must consume every byte. A secure chunk that failed to read also ends here.
    if (!l.ok() || l.restante() != 0) {
        erro = "mensagem malformada";
        return std::nullopt;
    }
    return r;
}

// The Hello states protocol version 0. It offers the client's receive buffer as both its receive
// and its send buffer size, and then gives the largest message, the chunk count and the endpoint
// URL.
Bytes hello(const Limites &limites, std::string_view url)
{
    Escritor e;
    e.bruto(std::span(reinterpret_cast<const uint8_t *>("HELF"), 4));
    e.u32(0);
    e.u32(0);  // protocol version
    e.u32(limites.bufferRecepcao);
    e.u32(limites.bufferRecepcao);  // what the client sends per chunk stays under this too
    e.u32(limites.mensagemMaxima);
    e.u32(limites.pedacosMaximos);
    e.texto(url);
    e.u32Em(4, uint32_t(e.tamanho()));
    return e.levar();
}

// Only the first three characters of `tipo` are written. The chunk flag is always 'F', so nothing
// here splits a body across chunks.
Bytes pedacoSeguro(std::string_view tipo, uint32_t canal, uint32_t token, uint32_t sequencia, uint32_t pedido,
                   std::span<const uint8_t> corpo)
{
    Escritor e;
    e.bruto(std::span(reinterpret_cast<const uint8_t *>(tipo.data()), 3));
    e.u8('F');
    e.u32(0);
    e.u32(canal);
    // Writes SecurityPolicy None, with a null sender certificate and a null receiver thumbprint.
    if (tipo == "OPN") {
        e.texto(kPoliticaNenhuma);
        e.bytes(std::nullopt);
        e.bytes(std::nullopt);
    } else {
        e.u32(token);
    }
    e.u32(sequencia);
    e.u32(pedido);
    e.bruto(corpo);
    e.u32Em(4, uint32_t(e.tamanho()));
    return e.levar();
}

// Builds the OpenSecureChannel request. The request type is 0 to issue and 1 to renew, followed by
// security mode None, a null client nonce and the requested token lifetime.
Bytes pedidoAbrirCanal(const CabecalhoPedido &c, bool renovar, uint32_t vidaPedida)
{
    Escritor e;
    cabecalhoPedido(e, kAbrirCanal, c);
    e.u32(0);             // client protocol version
    e.u32(renovar ? 1 : 0);
    e.u32(1);             // MessageSecurityMode None
    e.bytes(std::nullopt);
    e.u32(vidaPedida);
    return e.levar();
}

Bytes pedidoFecharCanal(const CabecalhoPedido &c)
{
    Escritor e;
    cabecalhoPedido(e, kFecharCanal, c);
    return e.levar();
}

Bytes pedidoCriarSessao(const CabecalhoPedido &c, std::string_view url, std::string_view nome, double timeoutMs)
{
    Escritor e;
    cabecalhoPedido(e, kCriarSessao, c);
    e.texto("urn:tervo:producao-automatica:WTClient");
    e.texto("urn:tervo:WTClient");
    // Encoding mask 0x02: the LocalizedText carries a text and no locale.
    e.u8(0x02);
    e.texto("TERVO Produção Automática");
    e.u32(1);  // ApplicationType Client
    e.texto(std::nullopt);
    e.texto(std::nullopt);
    // The discovery URL array is an empty one (count 0), not a null one.
    e.i32(0);  // no discovery URLs
    e.texto(std::nullopt);
    e.texto(url);
    e.texto(nome);
    // Servers may insist on a nonce of 32 bytes even without security.
    std::random_device aleatorio;
    uint8_t nonce[32];
    // random_device yields unsigned ints, and each is cut to its low byte.
    for (uint8_t &b : nonce)
        b = uint8_t(aleatorio());
    e.bytes(std::span<const uint8_t>(nonce));
    e.bytes(std::nullopt);
    e.f64(timeoutMs);
    // The largest response the client asks for is the default Limites value, 4 << 20 = 4194304
    // bytes.
    e.u32(Limites{}.mensagemMaxima);
    return e.levar();
}

Bytes pedidoAtivarSessao(const CabecalhoPedido &c, std::string_view politica, std::string_view usuario,
                         std::string_view senha)
{
    Escritor e;
    cabecalhoPedido(e, kAtivarSessao, c);
    e.texto(std::nullopt);  // client signature: none without security
    e.bytes(std::nullopt);
    e.i32(0);  // software certificates
    e.i32(0);  // locale ids
    // The identity token is encoded into its own buffer first, because the ExtensionObject carries
    // it as a length-prefixed ByteString. An anonymous token holds only the policy id. A user name
    // token adds the user name, the password bytes and a null encryption algorithm.
    Escritor token;
    token.texto(politica);
    if (!usuario.empty()) {
        token.texto(usuario);
        token.bytes(std::span(reinterpret_cast<const uint8_t *>(senha.data()), senha.size()));
        token.texto(std::nullopt);
    }
    e.nodeId(NodeId::numerico(0, usuario.empty() ? kAnonimo : kUsuarioSenha));
    // 0x01: the ExtensionObject has a binary body.
    e.u8(0x01);
    e.bytes(token.dados());
    e.texto(std::nullopt);  // user token signature
    e.bytes(std::nullopt);
    return e.levar();
}

Bytes pedidoFecharSessao(const CabecalhoPedido &c)
{
    Escritor e;
    cabecalhoPedido(e, kFecharSessao, c);
    // Sets the request's only field, the flag for deleting the session's subscriptions, to true.
    e.booleano(true);
    return e.levar();
}

Bytes pedidoLeitura(const CabecalhoPedido &c, std::span<const LeituraPedida> itens)
{
    Escritor e;
    cabecalhoPedido(e, kLer, c);
    e.f64(0);  // max age: the current value
    e.u32(2);  // both time stamps
    e.i32(int32_t(itens.size()));
    // Each ReadValueId has a null index range and a default data encoding: namespace 0 with a null
    // name.
    for (const LeituraPedida &i : itens) {
        e.nodeId(i.no);
        e.u32(i.atributo);
        e.texto(std::nullopt);
        e.u16(0);
        e.texto(std::nullopt);
    }
    return e.levar();
}

Bytes pedidoEscrita(const CabecalhoPedido &c, const NodeId &no, const Valor &valor)
{
    Escritor e;
    cabecalhoPedido(e, kEscrever, c);
    // Sends exactly one WriteValue, on the Value attribute, with a null index range.
    e.i32(1);
    e.nodeId(no);
    e.u32(kAtributoValor);
    e.texto(std::nullopt);
    e.u8(0x01);  // a DataValue with the value only
    e.valor(valor);
    return e.levar();
}

Bytes pedidoNavegacao(const CabecalhoPedido &c, std::span<const NodeId> nos, uint32_t maximoReferencias)
{
    Escritor e;
    cabecalhoPedido(e, kNavegar, c);
    e.nodeId({});  // the whole address space, no view
    e.i64(0);
    e.u32(0);
    e.u32(maximoReferencias);
    e.i32(int32_t(nos.size()));
    // Each node is browsed forward over hierarchical references and their subtypes.
    for (const NodeId &no : nos) {
        e.nodeId(no);
        e.u32(0);  // forward
        e.nodeId(NodeId::numerico(0, kReferenciasHierarquicas));
        e.booleano(true);
        e.u32(0x03);  // objects and variables
        e.u32(0x3f);
    }
    return e.levar();
}

Bytes pedidoNavegacaoSeguinte(const CabecalhoPedido &c, std::span<const std::string> continuacoes)
{
    Escritor e;
    cabecalhoPedido(e, kNavegarSeguinte, c);
    // false keeps the continuation points usable; each one is sent back as the server gave it.
    e.booleano(false);
    e.i32(int32_t(continuacoes.size()));
    for (const std::string &p : continuacoes)
        e.texto(p);
    return e.levar();
}

std::optional<Resposta> decodificarResposta(std::span<const uint8_t> corpo, std::string &erro)
{
    Leitor l(corpo);
    const NodeId tipo = l.nodeId();
    // A response type id must be numeric and in namespace 0; anything else is refused before any
    // field is read.
    if (!l.ok() || tipo.ns != 0 || tipo.tipo != NodeId::Tipo::Numerico) {
        erro = "tipo de resposta ilegível";
        return std::nullopt;
    }
    Resposta r;
    switch (tipo.numero) {
    case kFalhaServico:
        r = FalhaServico{cabecalhoResposta(l)};
        break;
    case kAbrirCanalResposta: {
        RespostaAbrirCanal a;
        a.c = cabecalhoResposta(l);
        l.u32();  // server protocol version
        a.canal = l.u32();
        a.token = l.u32();
        l.i64();  // created at
        a.vida = l.u32();
        l.texto();  // server nonce
        r = a;
        break;
    }
    case kCriarSessaoResposta: {
        RespostaCriarSessao s;
        s.c = cabecalhoResposta(l);
        s.sessao = l.nodeId();
        s.autenticacao = l.nodeId();
        s.timeout = l.f64();
        l.texto();  // server nonce
        l.texto();  // server certificate
        const uint32_t endpoints = l.contagem();
        for (uint32_t i = 0; i < endpoints && l.ok(); ++i) {
            l.texto();
            pularDescricaoAplicacao(l);
            l.texto();
            const uint32_t modo = l.u32();
            const std::string politica = l.texto().value_or(std::string());
            const uint32_t tokens = l.contagem();
            for (uint32_t j = 0; j < tokens && l.ok(); ++j) {
                PoliticaUsuario p;
                p.id = l.texto().value_or(std::string());
                p.tipo = l.u32();
                l.texto();
                l.texto();
                p.politicaSeguranca = l.texto().value_or(std::string());
                // Only the token policies of endpoints with mode 1 (None) and SecurityPolicy None
                // are kept. The other endpoints are still read to stay aligned.
                if (modo == 1 && politica == kPoliticaNenhuma)
                    s.politicas.push_back(std::move(p));
            }
            // The transport profile URI and the security level close each EndpointDescription.
            l.texto();
            l.u8();
        }
        const uint32_t certificados = l.contagem();
        // Each server software certificate is read as two ByteStrings.
        for (uint32_t i = 0; i < certificados && l.ok(); ++i) {
            l.texto();
            l.texto();
        }
        l.texto();  // server signature
        l.texto();
        l.u32();    // max request message size
        r = s;
        break;
    }
    case kAtivarSessaoResposta: {
        RespostaAtivarSessao a;
        a.c = cabecalhoResposta(l);
        l.texto();
        statusList(l);
        pularDiagnosticos(l);
        r = a;
        break;
    }
    case kFecharSessaoResposta:
        r = RespostaFecharSessao{cabecalhoResposta(l)};
        break;
    case kLerResposta: {
        RespostaLeitura a;
        a.c = cabecalhoResposta(l);
        const uint32_t n = l.contagem();
        for (uint32_t i = 0; i < n && l.ok(); ++i)
            a.resultados.push_back(l.dataValue());
        pularDiagnosticos(l);
        r = std::move(a);
        break;
    }
    case kEscreverResposta: {
        RespostaEscrita a;
        a.c = cabecalhoResposta(l);
        a.resultados = statusList(l);
        pularDiagnosticos(l);
        r = std::move(a);
        break;
    }
    // Browse and BrowseNext responses share one body layout.
    case kNavegarResposta:
    case kNavegarSeguinteResposta: {
        RespostaNavegacao a;
        a.c = cabecalhoResposta(l);
        a.resultados = resultadosNavegacao(l);
        pularDiagnosticos(l);
        r = std::move(a);
        break;
    }
    default:
        erro = "tipo de resposta inesperado: " + std::to_string(tipo.numero);
        return std::nullopt;
    }
    // A read past the end leaves the reader failed, so one check after all fields covers every
    // field.
    if (!l.ok()) {
        erro = "resposta truncada ou malformada";
        return std::nullopt;
    }
    // Every field of each response type is read, so leftover bytes mean the body did not match its
    // type id.
    if (l.restante() != 0) {
        erro = "bytes sobrando na resposta";
        return std::nullopt;
    }
    return r;
}

} // namespace tervo::opcua
