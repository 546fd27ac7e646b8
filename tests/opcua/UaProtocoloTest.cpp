// The OPC UA binary encoding on the byte examples of the standard's encoding
// document, and the decoder on truncated, oversized and malformed messages.
#include "ConexaoOpc.h"
#include "ConversaoValor.h"
#include "UaMensagens.h"
#include "UaNodeId.h"
#include "WTClient.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tervo::opcua;

namespace {

// Builds a byte vector from ints, each truncated to its low 8 bits.
Bytes hex(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

/// A ReadResponse body with one Int32 value and its source time stamp.
Bytes respostaLeitura(int32_t valor)
{
    // The fields are written in wire order: the type id, the response header, then a results array
    // holding one data value.
    Escritor e;
    e.nodeId(NodeId::numerico(0, 634));
    e.i64(133000000000000000);  // response header: time stamp, handle, result,
    e.u32(7);
    e.u32(0);
    e.u8(0);                    // no diagnostics, no string table, no additional header
    e.i32(-1);
    e.extensaoVazia();
    // The results array holds one element.
    e.i32(1);
    e.u8(0x05);                 // value and source time stamp
    e.u8(uint8_t(TipoUa::Int32));
    e.i32(valor);
    // The source time stamp the test reads back as horarioFonte.
    e.i64(132000000000000000);
    // A null (-1) array ends the body.
    e.i32(-1);
    return e.levar();
}

} // namespace

// Integers and floats are little-endian; a string is a 4-byte length followed by UTF-8 bytes, and
// a null string has length -1.
TEST(UaBinario, BuiltInTypesEncodeAsTheStandardsExamples)
{
    Escritor e;
    e.i32(1000000000);
    EXPECT_EQ(e.dados(), hex({0x00, 0xCA, 0x9A, 0x3B}));
    Escritor f;
    f.f32(-6.5f);
    EXPECT_EQ(f.dados(), hex({0x00, 0x00, 0xD0, 0xC0}));
    Escritor s;
    // The literal is split so that "B" is not taken as another hex digit of the escape.
    s.texto("\xE6\xB0\xB4" "Boy");
    EXPECT_EQ(s.dados(), hex({0x06, 0x00, 0x00, 0x00, 0xE6, 0xB0, 0xB4, 0x42, 0x6F, 0x79}));
    Escritor n;
    n.texto(std::nullopt);
    EXPECT_EQ(n.dados(), hex({0xFF, 0xFF, 0xFF, 0xFF}));
}

// The encoder picks the compact form from the namespace and value size, then the string or GUID
// form. The GUID's first three groups are written little-endian.
TEST(UaBinario, NodeIdsUseTheirCompactForms)
{
    const struct {
        NodeId id;
        Bytes bytes;
    } casos[] = {
        {NodeId::numerico(0, 72), hex({0x00, 0x48})},
        {NodeId::numerico(5, 1025), hex({0x01, 0x05, 0x01, 0x04})},
        {NodeId::numerico(2, 70000), hex({0x02, 0x02, 0x00, 0x70, 0x11, 0x01, 0x00})},
        {NodeId::deTexto(1, "Hot\xE6\xB0\xB4"),
         hex({0x03, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x48, 0x6F, 0x74, 0xE6, 0xB0, 0xB4})},
        {*nodeIdDeTexto("ns=0;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63"),
         hex({0x04, 0x00, 0x00, 0x91, 0x2B, 0x96, 0x72, 0x75, 0xFA, 0xE6, 0x4A, 0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF,
              0x63})},
    };
    for (const auto &c : casos) {
        Escritor e;
        e.nodeId(c.id);
        EXPECT_EQ(e.dados(), c.bytes) << textoDeNodeId(c.id);
        // Each encoding must decode back to the same id, leaving the reader valid and with every
        // byte consumed.
        Leitor l(c.bytes);
        EXPECT_EQ(l.nodeId(), c.id) << textoDeNodeId(c.id);
        EXPECT_TRUE(l.ok());
        EXPECT_EQ(l.restante(), 0u);
    }
}

TEST(UaNodeIdTexto, StandardFormsAndPlainNames)
{
    const struct {
        const char *nome;
        std::optional<NodeId> id;
    } casos[] = {
        {"ns=2;s=Linha1.Caixa", NodeId::deTexto(2, "Linha1.Caixa")},
        {"ns=2;s=Caixa[0]", NodeId::deTexto(2, "Caixa[0]")},
        {"ns=2;i=1001", NodeId::numerico(2, 1001)},
        {"i=85", NodeId::numerico(0, 85)},
        {"Esteira.Caixa[31]", NodeId::deTexto(1, "Esteira.Caixa[31]")},
        {"ns=2;s=a;b=c", NodeId::deTexto(2, "a;b=c")},
        {"", std::nullopt},
        {"ns=;i=1", std::nullopt},
        {"ns=70000;i=1", std::nullopt},
        {"ns=2;i=12x", std::nullopt},
        {"ns=2;i=4294967296", std::nullopt},
        {"ns=2;x=1", std::nullopt},
        {"ns=2;s=", std::nullopt},
        {"ns=2;g=not-a-guid", std::nullopt},
    };
    // Each accepted name must survive a round trip through textoDeNodeId. A name without ns=
    // becomes a string id in namespace 1, and s= takes the rest of the text, semicolons included.
    for (const auto &c : casos) {
        EXPECT_EQ(nodeIdDeTexto(c.nome), c.id) << c.nome;
        if (c.id) {
            EXPECT_EQ(nodeIdDeTexto(textoDeNodeId(*c.id)), c.id) << c.nome;
        }
    }
    // A plain name is written back in the explicit ns=1;s= form.
    EXPECT_EQ(textoDeNodeId(NodeId::deTexto(1, "Esteira.Pronto")), "ns=1;s=Esteira.Pronto");
    EXPECT_EQ(textoDeNodeId(*nodeIdDeTexto("ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63")),
              "ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63");
}

TEST(UaMensagens, AReadResponseDecodesAndEveryTruncationFails)
{
    const Bytes corpo = respostaLeitura(49);
    std::string erro;
    // The result is a variant over response types; on failure erro holds the reason.
    const auto r = decodificarResposta(corpo, erro);
    ASSERT_TRUE(r) << erro;
    const auto &lido = std::get<RespostaLeitura>(*r);
    ASSERT_EQ(lido.resultados.size(), 1u);
    EXPECT_EQ(lido.resultados[0].valor->tipo, TipoUa::Int32);
    EXPECT_EQ(lido.resultados[0].valor->inteiro, 49);
    EXPECT_EQ(lido.resultados[0].horarioFonte, 132000000000000000);
    EXPECT_EQ(lido.c.handle, 7u);
    // Every strict prefix of the body must be refused.
    for (size_t n = 0; n < corpo.size(); ++n)
        EXPECT_FALSE(decodificarResposta(std::span(corpo).first(n), erro)) << "truncated to " << n;
    Bytes longo = corpo;
    longo.push_back(0);
    EXPECT_FALSE(decodificarResposta(longo, erro)) << "a byte left over";
}

TEST(UaMensagens, CountsAndNestingBeyondTheBytesAreRefused)
{
    Bytes corpo = respostaLeitura(1);
    // The results count sits after the type id (4 bytes) and the header (8+4+4+1+4+2+1).
    const size_t contagem = 4 + 24;
    // Confirms the offset lands on the count 1 before overwriting it with 0x7fffffff in
    // little-endian order.
    ASSERT_EQ(corpo[contagem], 1);
    corpo[contagem] = 0xff;
    corpo[contagem + 1] = 0xff;
    corpo[contagem + 2] = 0xff;
    corpo[contagem + 3] = 0x7f;
    std::string erro;
    EXPECT_FALSE(decodificarResposta(corpo, erro)) << "two billion results in a few bytes";

    Escritor e;
    // Twenty nested Variant type bytes: the reader must refuse this depth and mark itself failed.
    for (int i = 0; i < 20; ++i)
        e.u8(uint8_t(TipoUa::Variant));  // a Variant holding a Variant holding ...
    e.u8(0);
    Leitor l(e.dados());
    l.valor();
    EXPECT_FALSE(l.ok());

    Escritor s;
    s.i32(1000);  // a string longer than what follows
    s.u8('a');
    Leitor ls(s.dados());
    // texto returns nullopt and the reader stays failed for any later reads.
    EXPECT_FALSE(ls.texto());
    EXPECT_FALSE(ls.ok());
}

TEST(UaMensagens, HeadersAreCheckedBeforeTheBody)
{
    const Limites limites;
    std::string erro;
    // The first two cases show that 28 is the smallest length accepted for ACKF; the length field
    // is a little-endian u32 after the four type bytes.
    const struct {
        Bytes bytes;
        bool valido;
    } casos[] = {
        {hex({'A', 'C', 'K', 'F', 28, 0, 0, 0}), true},
        {hex({'A', 'C', 'K', 'F', 27, 0, 0, 0}), false},               // shorter than an Acknowledge
        {hex({'M', 'S', 'G', 'F', 0xf0, 0xff, 0xff, 0xff}), false},    // longer than the buffer offered
        {hex({'M', 'S', 'G', 'X', 24, 0, 0, 0}), false},               // no such chunk flag
        {hex({'H', 'T', 'T', 'P', 24, 0, 0, 0}), false},               // not UA TCP at all
        {hex({'E', 'R', 'R', 'C', 16, 0, 0, 0}), false},               // transport messages come whole
    };
    for (const auto &c : casos)
        EXPECT_EQ(lerCabecalho(c.bytes, limites.bufferRecepcao, erro).has_value(), c.valido) << erro;
}

TEST(UaMensagens, ASecureChunkRoundTripsAndItsLengthMustMatch)
{
    const Bytes corpo = respostaLeitura(50);
    // Arguments are the message type, channel, token, sequence number, request id and body, as the
    // checks below read them back.
    const Bytes msg = pedacoSeguro("MSG", 9, 3, 41, 12, corpo);
    std::string erro;
    const auto r = decodificarMensagem(msg, Limites{}.bufferRecepcao, erro);
    ASSERT_TRUE(r) << erro;
    const auto &p = std::get<PedacoSeguro>(*r);
    EXPECT_EQ(p.canal, 9u);
    EXPECT_EQ(p.token, 3u);
    EXPECT_EQ(p.sequencia, 41u);
    EXPECT_EQ(p.pedido, 12u);
    EXPECT_TRUE(std::equal(p.corpo.begin(), p.corpo.end(), corpo.begin(), corpo.end()));
    // Dropping the last byte makes the length in the header disagree with the data, so decoding
    // fails.
    EXPECT_FALSE(decodificarMensagem(std::span(msg).first(msg.size() - 1), Limites{}.bufferRecepcao, erro));
    const Bytes opn = pedacoSeguro("OPN", 0, 0, 1, 1, corpo);
    const auto o = decodificarMensagem(opn, Limites{}.bufferRecepcao, erro);
    ASSERT_TRUE(o) << erro;
    // An OPN chunk also carries the security policy, here the no-security one.
    EXPECT_EQ(std::get<PedacoSeguro>(*o).politica, kPoliticaNenhuma);
}

TEST(UaMensagens, TheHelloCarriesTheLimitsAndTheUrl)
{
    const Bytes h = hello(Limites{}, "opc.tcp://plc:4840");
    // The size is an 8-byte header, five u32 fields (20 bytes), a 4-byte URL length and the 18 URL
    // characters.
    ASSERT_EQ(h.size(), 8u + 20u + 4u + 18u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "HELF");
    Leitor l(h);
    l.pular(4);
    // The length in the header counts the whole message, header included.
    EXPECT_EQ(l.u32(), h.size());
    EXPECT_EQ(l.u32(), 0u);
    // The first buffer size comes from the default Limites.
    EXPECT_EQ(l.u32(), 65536u);
    l.pular(12);
    EXPECT_EQ(l.texto(), "opc.tcp://plc:4840");
}

TEST(ConversaoValor, TheStationsTextBecomesTheNodesType)
{
    // Builds a text-typed WTValor, as a station sends it.
    const auto texto = [](const char *t) {
        WTValor v{};
        v.tipo = 2;
        std::strncpy(v.texto, t, sizeof v.texto - 1);
        return v;
    };
    EXPECT_EQ(deWT(texto("1"), TipoUa::Boolean)->inteiro, 1);
    EXPECT_EQ(deWT(texto("0"), TipoUa::Int16)->inteiro, 0);
    EXPECT_EQ(deWT(texto("-5"), TipoUa::Int32)->inteiro, -5);
    // Text outside the node type's range converts to nothing, so nothing is written.
    EXPECT_FALSE(deWT(texto("40000"), TipoUa::Int16)) << "out of range";
    EXPECT_FALSE(deWT(texto("-1"), TipoUa::UInt32));
    EXPECT_FALSE(deWT(texto("1x"), TipoUa::Int32));
    EXPECT_FALSE(deWT(texto("talvez"), TipoUa::Boolean));
    // A comma is accepted as the decimal mark.
    EXPECT_DOUBLE_EQ(deWT(texto("2,5"), TipoUa::Double)->real, 2.5);
    EXPECT_FALSE(deWT(texto("1e300"), TipoUa::Float));
    // Single-byte code page text is converted to UTF-8 for a String node.
    EXPECT_EQ(deWT(texto("A\xE7\xFA" "car"), TipoUa::String)->texto, "A\xC3\xA7\xC3\xBA" "car");
    EXPECT_FALSE(deWT(texto("1"), TipoUa::Nulo)) << "a node of no known type is not written";

    WTValor lido{};
    Valor v;
    v.tipo = TipoUa::String;
    v.texto = "A\xC3\xA7\xC3\xBA" "car \xE6\xB0\xB4";
    // paraWT converts UTF-8 back to the single-byte code page; a character with no single-byte
    // form becomes "?".
    paraWT(v, lido);
    EXPECT_EQ(lido.tipo, 2);
    EXPECT_STREQ(lido.texto, "A\xE7\xFA" "car ?");
    v = Valor{};
    v.tipo = TipoUa::UInt16;
    v.natural = 65535;
    paraWT(v, lido);
    // Integer types go out as tipo 1, with the value in inteiro.
    EXPECT_EQ(lido.tipo, 1);
    EXPECT_EQ(lido.inteiro, 65535);
    v.tipo = TipoUa::Double;
    v.real = 2.5;
    paraWT(v, lido);
    // Doubles go out as text with a point, not the comma accepted on input.
    EXPECT_STREQ(lido.texto, "2.5");
}

TEST(ConversaoValor, TimeStampsBecomeOleDates)
{
    // dataOle converts 100-nanosecond ticks to OLE day numbers. The two inputs differ by
    // 31558464000000000 ticks, which is exactly 36526 days of 864000000000 ticks each.
    EXPECT_DOUBLE_EQ(dataOle(94353120000000000ULL), 0.0) << "1899-12-30";
    EXPECT_DOUBLE_EQ(dataOle(125911584000000000ULL), 36526.0) << "2000-01-01";
}
