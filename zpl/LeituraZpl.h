#pragma once
// ZPL as a printer reads it: commands cut from the bytes, field data decoded.

#include <QByteArray>
#include <QString>

#include <vector>

namespace tervo::zpl {

/// One command: its name as the printer matches it (prefix and two characters,
/// upper case; a font is "^A" and its letter, as "^A0") and its
/// parameters up to the next prefix, line ends removed.
struct ComandoZpl {
    QByteArray nome;
    QByteArray parametros;
};

/// The commands of `zpl`, at most `maximo` of them (`*cortado` says whether
/// more were left). ^CC, ~CC, ^CT and ~CT change the prefixes as they come.
std::vector<ComandoZpl> lerComandos(const QByteArray &zpl, std::size_t maximo, bool *cortado);

/// The parameters split at commas, each trimmed of spaces.
std::vector<QByteArray> separarParametros(const QByteArray &parametros);

/// Field data under ^FH: the indicator and two hexadecimal digits are that byte.
QByteArray decodificarHex(const QByteArray &dados, char indicador);

/// Bytes as text under the ^CI in force: 28 is UTF-8, any other a single-byte
/// set read as Windows-1252.
QString textoDoCampo(const QByteArray &dados, int conjunto);

} // namespace tervo::zpl
