/*
 * Converts values between the decoded OPC UA Valor and the WTValor the station uses, in both
 * directions. Reads go through paraWT, which gives integers as integers and everything else as
 * text cut to 255 bytes, with UTF-8 text turned into Latin-1. Writes go through deWT, which turns
 * the station's integer or text into one decimal text and then parses it into the item's type from
 * tipoDeEscrita, range-checked. The two text helpers are inverse on Latin-1: latin1 on the way
 * out, utf8 on the way in.
 */
#include "ConversaoValor.h"

#include "WTClient.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tervo::opcua {

namespace {

void texto(WTValor &saida, std::string_view t)
{
    saida.tipo = 2;
    // Cuts to 255 bytes so that the terminator always fits in the 256-byte buffer.
    const size_t n = std::min(t.size(), sizeof saida.texto - 1);
    std::memcpy(saida.texto, t.data(), n);
    saida.texto[n] = 0;
}

/// UTF-8 to single-byte Latin-1; what has no Latin-1 form becomes "?".
std::string latin1(std::string_view u)
{
    std::string s;
    for (size_t i = 0; i < u.size();) {
        const auto c = uint8_t(u[i]);
        if (c < 0x80) {
            s += char(c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length; only leads up to 0xC3 encode U+0080–U+00FF, so
        // é (C3 A9) gives ((0x03 << 6) | 0x29) = 0xE9.
        size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (n == 2 && i + 1 < u.size() && c <= 0xc3)
            s += char(((c & 0x03) << 6) | (uint8_t(u[i + 1]) & 0x3f));
        else
            s += '?';
        // Advances by the whole sequence, but never past the end when a sequence is cut off.
        i += std::min(n, u.size() - i);
    }
    return s;
}

std::string utf8(std::string_view l)
{
    std::string s;
    for (char ch : l) {
        const auto c = uint8_t(ch);
        if (c < 0x80) {
            s += ch;
        } else {
            // Each byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives C3 A9.
            s += char(0xc0 | (c >> 6));
            s += char(0x80 | (c & 0x3f));
        }
    }
    return s;
}

template <typename T>
bool numero(std::string_view t, T &v)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    // Spaces and a leading plus sign are removed here because from_chars rejects both: " +42 "
    // parses as 42.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed, so "42x" is rejected rather than read as 42.
    return ec == std::errc() && fim == t.data() + t.size();
}

} // namespace

TipoUa tipoDeEscrita(const NodeId &tipoDado, const std::optional<Valor> &atual)
{
    // Namespace-0 numeric ids 1 to 12 are the built-in types Boolean to String, whose ids equal
    // the TipoUa values: DataType i=6 gives Int32.
    if (tipoDado.ns == 0 && tipoDado.tipo == NodeId::Tipo::Numerico && tipoDado.numero >= 1 && tipoDado.numero <= 12)
        return TipoUa(tipoDado.numero);
    // Array values fall through to Nulo, since paraWT and deWT handle only scalars.
    if (atual && !atual->matriz && uint8_t(atual->tipo) >= 1 && uint8_t(atual->tipo) <= 12)
        return atual->tipo;
    return TipoUa::Nulo;
}

void paraWT(const Valor &v, WTValor &saida)
{
    saida = WTValor{};
    if (v.matriz)
        return;
    switch (v.tipo) {
    case TipoUa::Boolean:
    case TipoUa::SByte:
    case TipoUa::Int16:
    case TipoUa::Int32:
    case TipoUa::Int64:
        saida.tipo = 1;
        saida.inteiro = v.inteiro;
        return;
    case TipoUa::Byte:
    case TipoUa::UInt16:
    case TipoUa::UInt32:
    case TipoUa::UInt64:
    case TipoUa::StatusCode:
        // Unsigned values above the int64 maximum cannot fit the integer field, so they are given
        // as decimal text.
        if (v.natural > uint64_t(std::numeric_limits<int64_t>::max())) {
            texto(saida, std::to_string(v.natural));
            return;
        }
        saida.tipo = 1;
        saida.inteiro = int64_t(v.natural);
        return;
    case TipoUa::Float:
    case TipoUa::Double: {
        char buf[64];
        // A Float is formatted as a float so it gets its shortest form: 0.1f shows as "0.1", not
        // the longer double digits.
        const auto r = v.tipo == TipoUa::Float ? std::to_chars(buf, buf + sizeof buf, float(v.real))
                                               : std::to_chars(buf, buf + sizeof buf, v.real);
        texto(saida, std::string_view(buf, size_t(r.ptr - buf)));
        return;
    }
    case TipoUa::String:
    case TipoUa::XmlElement:
    case TipoUa::LocalizedText:
    case TipoUa::QualifiedName:
        texto(saida, latin1(v.texto));
        return;
    default:
        return;  // no value the station could use: empty
    }
}

std::optional<Valor> deWT(const WTValor &v, TipoUa tipo)
{
    // An integer is turned into text and parsed again, so both kinds of input go through the same
    // range checks; any other type gives an empty text.
    const std::string t = v.tipo == 1 ? std::to_string(v.inteiro)
                          : v.tipo == 2 ? std::string(v.texto, strnlen(v.texto, sizeof v.texto))
                                        : std::string();
    Valor r;
    r.tipo = tipo;
    const auto comSinal = [&](int64_t minimo, int64_t maximo) {
        return numero(t, r.inteiro) && r.inteiro >= minimo && r.inteiro <= maximo;
    };
    const auto semSinal = [&](uint64_t maximo) { return numero(t, r.natural) && r.natural <= maximo; };
    bool ok = false;
    switch (tipo) {
    case TipoUa::Boolean:
        ok = true;
        // -1 is accepted as true as well as 1.
        if (t == "1" || t == "-1" || t == "true" || t == "True" || t == "TRUE")
            r.inteiro = 1;
        else if (t == "0" || t == "false" || t == "False" || t == "FALSE")
            r.inteiro = 0;
        else
            ok = false;
        break;
    case TipoUa::SByte: ok = comSinal(INT8_MIN, INT8_MAX); break;
    case TipoUa::Int16: ok = comSinal(INT16_MIN, INT16_MAX); break;
    case TipoUa::Int32: ok = comSinal(INT32_MIN, INT32_MAX); break;
    case TipoUa::Int64: ok = comSinal(INT64_MIN, INT64_MAX); break;
    case TipoUa::Byte: ok = semSinal(UINT8_MAX); break;
    case TipoUa::UInt16: ok = semSinal(UINT16_MAX); break;
    case TipoUa::UInt32: ok = semSinal(UINT32_MAX); break;
    case TipoUa::UInt64: ok = semSinal(UINT64_MAX); break;
    case TipoUa::Float:
    case TipoUa::Double: {
        std::string p = t;
        for (char &c : p)
            if (c == ',')
                c = '.';  // the plants write decimals with a comma
        // Infinities and NaN are rejected, and a Float must also fit the float range: "3,5"
        // becomes 3.5.
        ok = numero(p, r.real) && std::isfinite(r.real)
             && (tipo == TipoUa::Double || std::fabs(r.real) <= std::numeric_limits<float>::max());
        break;
    }
    case TipoUa::String:
        // Latin-1 from the station becomes UTF-8 on the wire; an empty or type-0 input becomes an
        // empty string.
        r.texto = utf8(t);
        ok = true;
        break;
    default:
        break;
    }
    if (!ok)
        return std::nullopt;
    return r;
}

} // namespace tervo::opcua
