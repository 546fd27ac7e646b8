/*
 * Converts NodeIds to and from text of the form "ns=<n>;" followed by "i=", "s=" or "g=", plus
 * "b=" when formatting opaque ids. The namespace prefix is optional and stands for namespace 0.
 * nodeIdDeTexto splits the prefix off and hands the rest to identificador, and textoDeNodeId
 * writes the same layout back. Guid text and Guid bytes order their first three fields
 * differently, so guid and the formatter swap those bytes in matching ways.
 */
#include "UaNodeId.h"

#include <charconv>
#include <cstdio>

namespace tervo::opcua {

namespace {

// Accepts only nonempty text that from_chars consumes whole, so "12a" fails. A value too large for
// T, such as 70000 for uint16_t, also fails.
template <typename T>
bool numero(std::string_view t, T &v)
{
    if (t.empty())
        return false;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && fim == t.data() + t.size();
}

// Needs exactly two hex digits per output byte.
bool hex(std::string_view t, uint8_t *saida, size_t bytes)
{
    if (t.size() != bytes * 2)
        return false;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned v = 0;
        const auto [fim, ec] = std::from_chars(t.data() + 2 * i, t.data() + 2 * i + 2, v, 16);
        if (ec != std::errc() || fim != t.data() + 2 * i + 2)
            return false;
        saida[i] = uint8_t(v);
    }
    return true;
}

/// The 16 bytes of the Guid encoding: three little-endian fields, then eight bytes as written.
std::optional<std::string> guid(std::string_view t)
{
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    uint8_t a[4], b[2], c[2], d[8];
    // For example, 00112233-4455-6677-8899-AABBCCDDEEFF becomes the bytes 33 22 11 00 55 44 77 66
    // 88 99 AA BB CC DD EE FF.
    if (!hex(t.substr(0, 8), a, 4) || !hex(t.substr(9, 4), b, 2) || !hex(t.substr(14, 4), c, 2)
        || !hex(t.substr(19, 4), d, 2) || !hex(t.substr(24, 12), d + 2, 6))
        return std::nullopt;
    std::string g;
    for (int i = 3; i >= 0; --i)
        g += char(a[i]);
    g += char(b[1]);
    g += char(b[0]);
    g += char(c[1]);
    g += char(c[0]);
    g.append(reinterpret_cast<const char *>(d), 8);
    return g;
}

std::optional<NodeId> identificador(uint16_t ns, std::string_view t)
{
    // `t` must be one letter, then '=', then the value. Only i, s and g are parsed, and a string
    // value must not be empty.
    if (t.size() < 2 || t[1] != '=')
        return std::nullopt;
    const std::string_view valor = t.substr(2);
    switch (t[0]) {
    case 'i': {
        uint32_t n = 0;
        if (!numero(valor, n))
            return std::nullopt;
        return NodeId::numerico(ns, n);
    }
    case 's':
        if (valor.empty())
            return std::nullopt;
        return NodeId::deTexto(ns, std::string(valor));
    case 'g': {
        auto g = guid(valor);
        if (!g)
            return std::nullopt;
        return NodeId{ns, NodeId::Tipo::Guid, 0, std::move(*g)};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<NodeId> nodeIdDeTexto(std::string_view nome)
{
    if (nome.empty())
        return std::nullopt;
    if (nome.starts_with("ns=")) {
        const size_t fim = nome.find(';');
        uint16_t ns = 0;
        // With an "ns=" prefix, a missing ';' or a bad number fails instead of falling back to a
        // string id.
        if (fim == std::string_view::npos || !numero(nome.substr(3, fim - 3), ns))
            return std::nullopt;
        return identificador(ns, nome.substr(fim + 1));
    }
    // Without a prefix, a valid i, s or g form is in namespace 0. Any other text, such as "Motor",
    // becomes a string id in namespace 1.
    if (auto padrao = identificador(0, nome))
        return padrao;
    return NodeId::deTexto(1, std::string(nome));
}

std::string textoDeNodeId(const NodeId &id)
{
    // Namespace 0 is written with no prefix.
    std::string t = id.ns ? "ns=" + std::to_string(id.ns) + ";" : std::string();
    switch (id.tipo) {
    case NodeId::Tipo::Numerico:
        return t + "i=" + std::to_string(id.numero);
    case NodeId::Tipo::Texto:
        return t + "s=" + id.texto;
    case NodeId::Tipo::Guid: {
        // A Guid that is not 16 bytes prints as an empty "g=".
        if (id.texto.size() != 16)
            return t + "g=";
        const auto *g = reinterpret_cast<const uint8_t *>(id.texto.data());
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
                      g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        return t + "g=" + buf;
    }
    case NodeId::Tipo::Opaco: {
        std::string b = t + "b=";
        static constexpr char kTabela[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const std::string &s = id.texto;
        // Opaque bytes are written as Base64: each group of three bytes gives four characters from
        // kTabela, and a short last group is padded with '='. For example, two bytes give three
        // characters and one '='.
        for (size_t i = 0; i < s.size(); i += 3) {
            uint32_t v = uint32_t(uint8_t(s[i])) << 16;
            if (i + 1 < s.size())
                v |= uint32_t(uint8_t(s[i + 1])) << 8;
            if (i + 2 < s.size())
                v |= uint8_t(s[i + 2]);
            b += kTabela[(v >> 18) & 63];
            b += kTabela[(v >> 12) & 63];
            b += i + 1 < s.size() ? kTabela[(v >> 6) & 63] : '=';
            b += i + 2 < s.size() ? kTabela[v & 63] : '=';
        }
        return b;
    }
    }
    return t;
}

} // namespace tervo::opcua
