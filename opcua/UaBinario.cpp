/*
 * Encodes and decodes the OPC UA binary format, little-endian throughout. Escritor appends to its
 * byte vector and can patch a 32-bit value at an earlier offset once a later length is known.
 * Leitor walks a byte span with a position and a sticky ok flag: the first read past the end or
 * malformed field clears the flag, every later read then returns zero or empty, and composite
 * readers return a default value, so callers check ok() once at the end. Nested values, DataValues
 * and diagnostics carry a depth checked against kProfundidadeMaxima.
 */
#include "UaBinario.h"

#include <bit>
#include <cstring>

namespace tervo::opcua {

void Escritor::u16(uint16_t v)
{
    // Low byte first, as every multi-byte value in this encoding.
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
}

void Escritor::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        u8(uint8_t(v >> (8 * i)));
}

void Escritor::i64(int64_t v)
{
    const auto n = uint64_t(v);
    for (int i = 0; i < 8; ++i)
        u8(uint8_t(n >> (8 * i)));
}

void Escritor::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void Escritor::f64(double v) { i64(std::bit_cast<int64_t>(v)); }

void Escritor::texto(std::optional<std::string_view> v)
{
    if (!v) {
        // A length of -1 encodes a null string, which is distinct from an empty one of length 0.
        i32(-1);
        return;
    }
    i32(int32_t(v->size()));
    m_b.insert(m_b.end(), v->begin(), v->end());
}

void Escritor::bytes(std::optional<std::span<const uint8_t>> v)
{
    if (!v) {
        i32(-1);
        return;
    }
    i32(int32_t(v->size()));
    bruto(*v);
}

void Escritor::nodeId(const NodeId &id)
{
    switch (id.tipo) {
    case NodeId::Tipo::Numerico:
        // Picks the shortest numeric form: two bytes for namespace 0 and ids up to 255, four bytes
        // for namespace ≤ 255 and id ≤ 65535, else the full form; ns 2, id 1000 gives 01 02 E8 03.
        if (id.ns == 0 && id.numero <= 0xff) {
            u8(0x00);
            u8(uint8_t(id.numero));
        } else if (id.ns <= 0xff && id.numero <= 0xffff) {
            u8(0x01);
            u8(uint8_t(id.ns));
            u16(uint16_t(id.numero));
        } else {
            u8(0x02);
            u16(id.ns);
            u32(id.numero);
        }
        return;
    case NodeId::Tipo::Texto:
        u8(0x03);
        u16(id.ns);
        texto(id.texto);
        return;
    case NodeId::Tipo::Guid:
        u8(0x04);
        u16(id.ns);
        // The 16 GUID bytes are written raw, without a length prefix.
        bruto(std::span(reinterpret_cast<const uint8_t *>(id.texto.data()), id.texto.size()));
        return;
    case NodeId::Tipo::Opaco:
        u8(0x05);
        u16(id.ns);
        texto(id.texto);
        return;
    }
}

void Escritor::extensaoVazia()
{
    nodeId({});
    // Encoding byte 0 means no body follows the type id.
    u8(0x00);
}

void Escritor::valor(const Valor &v)
{
    u8(uint8_t(v.tipo));
    switch (v.tipo) {
    case TipoUa::Nulo: break;
    case TipoUa::Boolean: booleano(v.inteiro != 0); break;
    case TipoUa::SByte: u8(uint8_t(int8_t(v.inteiro))); break;
    case TipoUa::Byte: u8(uint8_t(v.natural)); break;
    case TipoUa::Int16: u16(uint16_t(int16_t(v.inteiro))); break;
    case TipoUa::UInt16: u16(uint16_t(v.natural)); break;
    case TipoUa::Int32: i32(int32_t(v.inteiro)); break;
    case TipoUa::UInt32: u32(uint32_t(v.natural)); break;
    case TipoUa::Int64: i64(v.inteiro); break;
    case TipoUa::UInt64: i64(int64_t(v.natural)); break;
    case TipoUa::Float: f32(float(v.real)); break;
    case TipoUa::Double: f64(v.real); break;
    case TipoUa::String: texto(v.texto); break;
    // The type byte just written is overwritten with 0, so an unsupported type goes out as a null
    // Variant with no body.
    default: m_b.back() = 0; break;  // the client writes no other type
    }
}

void Escritor::u32Em(size_t posicao, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_b.at(posicao + size_t(i)) = uint8_t(v >> (8 * i));
}

bool Leitor::tem(size_t n)
{
    // Written as a subtraction so that a huge n cannot overflow the position sum; once false it
    // stays false.
    if (!m_ok || n > m_d.size() - m_pos) {
        m_ok = false;
        return false;
    }
    return true;
}

uint8_t Leitor::u8()
{
    if (!tem(1))
        return 0;
    return m_d[m_pos++];
}

uint16_t Leitor::u16()
{
    if (!tem(2))
        return 0;
    const uint16_t v = uint16_t(m_d[m_pos] | (m_d[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t Leitor::u32()
{
    if (!tem(4))
        return 0;
    uint32_t v = 0;
    // Bytes are taken from the highest address down so the first byte ends in the low bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_d[m_pos + size_t(i)];
    m_pos += 4;
    return v;
}

int64_t Leitor::i64()
{
    if (!tem(8))
        return 0;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | m_d[m_pos + size_t(i)];
    m_pos += 8;
    return int64_t(v);
}

float Leitor::f32() { return std::bit_cast<float>(u32()); }

double Leitor::f64() { return std::bit_cast<double>(i64()); }

std::span<const uint8_t> Leitor::bruto(size_t n)
{
    if (!tem(n))
        return {};
    const auto s = m_d.subspan(m_pos, n);
    m_pos += n;
    return s;
}

std::optional<std::string> Leitor::texto()
{
    const int32_t n = i32();
    if (!m_ok || n == -1)
        return std::nullopt;
    // Lengths below -1 are malformed and clear the reader's ok flag.
    if (n < -1) {
        m_ok = false;
        return std::nullopt;
    }
    const auto s = bruto(size_t(n));
    if (!m_ok)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(s.data()), s.size());
}

uint32_t Leitor::contagem()
{
    const int32_t n = i32();
    if (!m_ok || n == -1)
        return 0;
    // A count larger than the bytes left is rejected, which bounds the loops over elements to the
    // message size.
    if (n < -1 || size_t(n) > restante()) {
        m_ok = false;
        return 0;
    }
    return uint32_t(n);
}

namespace {

NodeId corpoNodeId(Leitor &l, uint8_t formato)
{
    NodeId id;
    switch (formato) {
    case 0x00:
        id.numero = l.u8();
        break;
    case 0x01:
        id.ns = l.u8();
        id.numero = l.u16();
        break;
    case 0x02:
        id.ns = l.u16();
        id.numero = l.u32();
        break;
    case 0x03:
        id.ns = l.u16();
        id.tipo = NodeId::Tipo::Texto;
        id.texto = l.texto().value_or(std::string());
        break;
    case 0x04: {
        id.ns = l.u16();
        id.tipo = NodeId::Tipo::Guid;
        const auto g = l.bruto(16);
        id.texto.assign(reinterpret_cast<const char *>(g.data()), g.size());
        break;
    }
    case 0x05:
        id.ns = l.u16();
        id.tipo = NodeId::Tipo::Opaco;
        id.texto = l.texto().value_or(std::string());
        break;
    default:
        l.falhar();
    }
    // A failed read returns a default NodeId rather than a half-filled one.
    return l.ok() ? id : NodeId{};
}

} // namespace

NodeId Leitor::nodeId()
{
    const uint8_t formato = u8();
    return corpoNodeId(*this, formato);
}

NodeId Leitor::nodeIdExpandido(bool *local)
{
    const uint8_t formato = u8();
    // The low six bits are the plain NodeId format; 0x80 adds a namespace URI and 0x40 a server
    // index, both read and discarded.
    NodeId id = corpoNodeId(*this, formato & 0x3f);
    const bool uri = formato & 0x80, servidor = formato & 0x40;
    if (uri)
        texto();
    if (servidor)
        u32();
    // The node counts as local only when neither the URI nor the server index was present.
    if (local)
        *local = !uri && !servidor;
    return id;
}

void Leitor::nomeQualificado(uint16_t *ns, std::string *nome)
{
    const uint16_t n = u16();
    std::string t = texto().value_or(std::string());
    if (ns)
        *ns = n;
    if (nome)
        *nome = std::move(t);
}

std::string Leitor::textoLocalizado()
{
    const uint8_t mascara = u8();
    // The locale is skipped; only the text is kept.
    if (mascara & 0x01)
        texto();
    std::string t;
    if (mascara & 0x02)
        t = texto().value_or(std::string());
    // Bits other than locale and text are not defined, so the data is treated as malformed.
    if (mascara & ~0x03)
        falhar();
    return t;
}

void Leitor::extensao()
{
    nodeId();
    const uint8_t corpo = u8();
    // Bodies 0x01 and 0x02 are both length-prefixed, so they are read as a string and discarded.
    if (corpo == 0x01 || corpo == 0x02)
        texto();
    else if (corpo != 0x00)
        falhar();
}

void Leitor::diagnostico(int profundidade)
{
    if (profundidade > kProfundidadeMaxima) {
        falhar();
        return;
    }
    const uint8_t mascara = u8();
    // Symbolic id, namespace URI, locale and localized text come on the wire in this order, which
    // is not bit order.
    for (uint8_t bit : {0x01, 0x02, 0x08, 0x04})
        if (mascara & bit)
            i32();
    if (mascara & 0x10)
        texto();
    if (mascara & 0x20)
        u32();
    // A nested diagnostic is decoded with the depth raised, so a deep chain fails instead of
    // recursing without end.
    if (mascara & 0x40)
        diagnostico(profundidade + 1);
    if (mascara & 0x80)
        falhar();
}

namespace {

/// One element of a Variant; scalar values land in `v`.
void elemento(Leitor &l, TipoUa tipo, Valor &v, int profundidade)
{
    // Array elements are decoded into a throwaway Valor only to advance the reader, so only
    // scalars keep their content.
    switch (tipo) {
    case TipoUa::Nulo: break;
    case TipoUa::Boolean: v.inteiro = l.u8() != 0; break;
    case TipoUa::SByte: v.inteiro = int8_t(l.u8()); break;
    case TipoUa::Byte: v.natural = l.u8(); break;
    case TipoUa::Int16: v.inteiro = int16_t(l.u16()); break;
    case TipoUa::UInt16: v.natural = l.u16(); break;
    case TipoUa::Int32: v.inteiro = l.i32(); break;
    case TipoUa::UInt32: v.natural = l.u32(); break;
    case TipoUa::Int64: v.inteiro = l.i64(); break;
    case TipoUa::UInt64: v.natural = uint64_t(l.i64()); break;
    case TipoUa::Float: v.real = l.f32(); break;
    case TipoUa::Double: v.real = l.f64(); break;
    case TipoUa::String:
    case TipoUa::ByteString:
    case TipoUa::XmlElement: v.texto = l.texto().value_or(std::string()); break;
    case TipoUa::DateTime: v.inteiro = l.i64(); break;
    // GUIDs are skipped, so a Guid value arrives empty.
    case TipoUa::Guid: l.pular(16); break;
    case TipoUa::NodeId: v.no = l.nodeId(); break;
    case TipoUa::ExpandedNodeId: v.no = l.nodeIdExpandido(); break;
    case TipoUa::StatusCode: v.natural = l.u32(); break;
    case TipoUa::QualifiedName: l.nomeQualificado(nullptr, &v.texto); break;
    case TipoUa::LocalizedText: v.texto = l.textoLocalizado(); break;
    case TipoUa::ExtensionObject: l.extensao(); break;
    case TipoUa::DataValue: l.dataValue(profundidade + 1); break;
    case TipoUa::Variant: l.valor(profundidade + 1); break;
    case TipoUa::DiagnosticInfo: l.diagnostico(profundidade + 1); break;
    }
}

} // namespace

Valor Leitor::valor(int profundidade)
{
    Valor v;
    if (profundidade > kProfundidadeMaxima) {
        falhar();
        return v;
    }
    const uint8_t codificacao = u8();
    const uint8_t tipo = codificacao & 0x3f;
    // The low six bits are the type id; anything past DiagnosticInfo is not a built-in type.
    if (tipo > uint8_t(TipoUa::DiagnosticInfo)) {
        falhar();
        return v;
    }
    v.tipo = TipoUa(tipo);
    if (codificacao & 0x80) {
        v.matriz = true;
        const uint32_t n = contagem();
        // Stops at the first failure instead of looping over a count the data cannot hold.
        for (uint32_t i = 0; i < n && ok(); ++i) {
            Valor item;
            elemento(*this, v.tipo, item, profundidade);
        }
        if (codificacao & 0x40) {
            // The dimensions are read and dropped; only the flat element count matters here.
            const uint32_t dimensoes = contagem();
            for (uint32_t i = 0; i < dimensoes && ok(); ++i)
                i32();
        }
    } else if (codificacao & 0x40) {
        falhar();  // dimensions without an array
    } else {
        elemento(*this, v.tipo, v, profundidade);
    }
    // Any failure inside returns an empty Valor, so a partial value is never used.
    return ok() ? v : Valor{};
}

DataValue Leitor::dataValue(int profundidade)
{
    DataValue d;
    if (profundidade > kProfundidadeMaxima) {
        falhar();
        return d;
    }
    const uint8_t mascara = u8();
    if (mascara & 0x01)
        d.valor = valor(profundidade + 1);
    if (mascara & 0x02)
        d.status = u32();
    if (mascara & 0x04)
        d.horarioFonte = i64();
    // The picosecond fields follow their timestamps on the wire, so the bits are read out of
    // numeric order: source 0x04 then 0x10, server 0x08 then 0x20.
    if (mascara & 0x10)
        u16();
    if (mascara & 0x08)
        d.horarioServidor = i64();
    if (mascara & 0x20)
        u16();
    // The two top bits are not defined for a DataValue.
    if (mascara & 0xc0)
        falhar();
    return ok() ? d : DataValue{};
}

} // namespace tervo::opcua
