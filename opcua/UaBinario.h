#pragma once

// The OPC UA binary encoding of the built-in types the client sends and reads:
// little-endian numbers, length-prefixed strings, NodeIds, Variants and
// DataValues. The reader never reads past its buffer: a short or malformed
// field marks it failed and every later read returns an empty value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervo::opcua {

using Bytes = std::vector<uint8_t>;

/// A NodeId of any of the four identifier kinds.
struct NodeId {
    enum class Tipo : uint8_t { Numerico, Texto, Guid, Opaco };
    uint16_t ns = 0;
    Tipo tipo = Tipo::Numerico;
    uint32_t numero = 0;
    std::string texto;  // string identifier, or the 16 Guid bytes, or the opaque bytes

    static NodeId numerico(uint16_t ns, uint32_t id) { return {ns, Tipo::Numerico, id, {}}; }
    static NodeId deTexto(uint16_t ns, std::string id) { return {ns, Tipo::Texto, 0, std::move(id)}; }
    bool nulo() const { return ns == 0 && tipo == Tipo::Numerico && numero == 0; }
    bool operator==(const NodeId &) const = default;
};

/// Built-in type ids of the Variant encoding.
enum class TipoUa : uint8_t {
    Nulo = 0, Boolean = 1, SByte = 2, Byte = 3, Int16 = 4, UInt16 = 5, Int32 = 6, UInt32 = 7, Int64 = 8,
    UInt64 = 9, Float = 10, Double = 11, String = 12, DateTime = 13, Guid = 14, ByteString = 15,
    XmlElement = 16, NodeId = 17, ExpandedNodeId = 18, StatusCode = 19, QualifiedName = 20,
    LocalizedText = 21, ExtensionObject = 22, DataValue = 23, Variant = 24, DiagnosticInfo = 25,
};

/// A scalar Variant as far as the station can use it; arrays and structured
/// values are decoded (to stay aligned) but kept only as their type.
struct Valor {
    TipoUa tipo = TipoUa::Nulo;
    bool matriz = false;
    int64_t inteiro = 0;    // Boolean, the signed types, DateTime, StatusCode
    uint64_t natural = 0;   // the unsigned types
    double real = 0;        // Float, Double
    std::string texto;      // String (UTF-8), ByteString, XmlElement, LocalizedText's text
    NodeId no;              // NodeId, ExpandedNodeId
};

struct DataValue {
    std::optional<Valor> valor;
    uint32_t status = 0;         // Good when absent
    int64_t horarioFonte = 0;    // 100 ns since 1601-01-01 UTC; 0 when absent
    int64_t horarioServidor = 0;
};

/// Appends the binary encoding to a growing buffer.
class Escritor {
public:
    void u8(uint8_t v) { m_b.push_back(v); }
    void booleano(bool v) { u8(v ? 1 : 0); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void i64(int64_t v);
    void f32(float v);
    void f64(double v);
    /// A String; nothing is the null string (length -1).
    void texto(std::optional<std::string_view> v);
    void bytes(std::optional<std::span<const uint8_t>> v);
    void nodeId(const NodeId &id);
    /// An ExtensionObject without a body.
    void extensaoVazia();
    void valor(const Valor &v);
    void bruto(std::span<const uint8_t> v) { m_b.insert(m_b.end(), v.begin(), v.end()); }
    /// Overwrites four bytes at `posicao` (message sizes known only at the end).
    void u32Em(size_t posicao, uint32_t v);

    size_t tamanho() const { return m_b.size(); }
    const Bytes &dados() const { return m_b; }
    Bytes levar() { return std::move(m_b); }

private:
    Bytes m_b;
};

/// Reads the binary encoding from a buffer it does not own, bounds-checked.
class Leitor {
public:
    explicit Leitor(std::span<const uint8_t> dados) : m_d(dados) {}

    bool ok() const { return m_ok; }
    size_t restante() const { return m_ok ? m_d.size() - m_pos : 0; }
    size_t posicao() const { return m_pos; }
    /// Marks the buffer as malformed (a value out of range, say).
    void falhar() { m_ok = false; }

    uint8_t u8();
    bool booleano() { return u8() != 0; }
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    int64_t i64();
    float f32();
    double f64();
    /// A String or ByteString; nothing for the null one (length -1).
    std::optional<std::string> texto();
    std::span<const uint8_t> bruto(size_t n);
    void pular(size_t n) { bruto(n); }
    /// The element count of an array: -1 (null) gives 0; a count that the
    /// rest of the buffer cannot hold (one byte each at least) fails.
    uint32_t contagem();
    NodeId nodeId();
    /// An ExpandedNodeId; `local` is false when it names a namespace URI or another server.
    NodeId nodeIdExpandido(bool *local = nullptr);
    void nomeQualificado(uint16_t *ns = nullptr, std::string *nome = nullptr);
    std::string textoLocalizado();
    void extensao();
    void diagnostico(int profundidade = 0);
    Valor valor(int profundidade = 0);
    DataValue dataValue(int profundidade = 0);

private:
    bool tem(size_t n);
    std::span<const uint8_t> m_d;
    size_t m_pos = 0;
    bool m_ok = true;
};

/// Nested Variants, DataValues and DiagnosticInfos deeper than this are malformed.
constexpr int kProfundidadeMaxima = 8;

} // namespace tervo::opcua
