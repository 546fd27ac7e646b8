/*
 * Cuts ZPL bytes into commands, splits their parameters and turns field data into text.
 * lerComandos runs first; the other functions work on one command's parameters or on field data.
 * The prefix characters can change midway through ^CC or ^CT, so each byte is checked against the
 * prefix pair in force at that point.
 */
#include "LeituraZpl.h"

#include <QList>

#include <array>

namespace tervo::zpl {

namespace {

// Returns -1 for a non-hex byte, so callers can test for it.
int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Upper-cases ASCII only; other bytes pass unchanged.
char maiuscula(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

std::vector<ComandoZpl> lerComandos(const QByteArray &zpl, std::size_t maximo, bool *cortado)
{
    std::vector<ComandoZpl> out;
    *cortado = false;
    // Names are stored with '^' or '~' whatever prefix was used, so matching does not depend on a
    // prefix changed by ^CC or ^CT.
    char circunflexo = '^', til = '~';
    const auto prefixo = [&](char c) { return c == circunflexo || c == til; };
    const qsizetype n = zpl.size();
    qsizetype i = 0;
    while (i < n && !prefixo(zpl[i]))
        ++i;  // text before the first command is not read by the printer
    while (i < n) {
        // Checked before each command, so at most maximo are read; cortado is set only when bytes
        // remain.
        if (out.size() == maximo) {
            *cortado = true;
            break;
        }
        const char p = zpl[i] == circunflexo ? '^' : '~';
        QByteArray nome(1, p);
        qsizetype j = i + 1;
        // Line ends between the prefix and the name are skipped, as the printer does.
        while (nome.size() < 3 && j < n && !prefixo(zpl[j])) {
            if (zpl[j] != '\r' && zpl[j] != '\n')
                nome += maiuscula(zpl[j]);
            ++j;
        }
        QByteArray parametros;
        const qsizetype inicio = j;
        while (j < n && !prefixo(zpl[j]))
            ++j;
        parametros.reserve(j - inicio);
        // Only CR and LF are dropped; spaces and tabs stay, for separarParametros to trim.
        for (qsizetype k = inicio; k < j; ++k)
            if (zpl[k] != '\r' && zpl[k] != '\n')
                parametros += zpl[k];
        // A new prefix applies from the next command on.
        if ((nome == "^CC" || nome == "~CC") && !parametros.isEmpty())
            circunflexo = parametros[0];
        else if ((nome == "^CT" || nome == "~CT") && !parametros.isEmpty())
            til = parametros[0];
        out.push_back({std::move(nome), std::move(parametros)});
        i = j;
    }
    return out;
}

std::vector<QByteArray> separarParametros(const QByteArray &parametros)
{
    std::vector<QByteArray> out;
    // Empty pieces are kept so positions hold; ",50" gives {"", "50"}.
    for (const QByteArray &p : parametros.split(','))
        out.push_back(p.trimmed());
    return out;
}

QByteArray decodificarHex(const QByteArray &dados, char indicador)
{
    QByteArray out;
    out.reserve(dados.size());
    for (qsizetype i = 0; i < dados.size(); ++i) {
        // The indicator must be followed by two hex digits, or it is copied as is; "_41" gives the
        // byte 0x41.
        if (dados[i] == indicador && i + 2 < dados.size() && hex(dados[i + 1]) >= 0 && hex(dados[i + 2]) >= 0) {
            out += char(hex(dados[i + 1]) * 16 + hex(dados[i + 2]));
            i += 2;
        } else {
            out += dados[i];
        }
    }
    return out;
}

QString textoDoCampo(const QByteArray &dados, int conjunto)
{
    if (conjunto == 28)
        return QString::fromUtf8(dados);
    // 0x80 to 0x9F of Windows-1252; the rest of the upper half is Latin-1.
    static constexpr std::array<char16_t, 32> alto = {
        u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD',
        u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178'};
    QString out;
    out.reserve(dados.size());
    for (const char c : dados) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F go through the table; every other byte becomes the code point of the
        // same value.
        out += b >= 0x80 && b < 0xA0 ? QChar(alto[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace tervo::zpl
