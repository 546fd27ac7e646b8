// Windows-1252, the conveyors', printers' and label files' code page, both ways.
#include "Fuzz.h"

#include "Cp1252.h"

#include <QSet>

using namespace tervo;

namespace {

/// Every character some byte stands for.
QSet<char16_t> representaveis()
{
    QSet<char16_t> out;
    for (int b = 0; b < 256; ++b)
        out.insert(fromCp1252(QByteArray(1, char(b))).at(0).unicode());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const QSet<char16_t> comByte = representaveis();
    // Bytes to text and back: every byte comes back as itself.
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString texto = fromCp1252(bytes);
    FUZZ_CHECK(texto.size() == bytes.size() && toCp1252(texto) == bytes);
    // Text to bytes and back: a character the code page holds comes back as
    // itself; any other becomes "?".
    QString utf16(qsizetype(size / 2), QChar());
    for (size_t i = 0; i + 1 < size; i += 2)
        utf16[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    const QByteArray codificado = toCp1252(utf16);
    FUZZ_CHECK(codificado.size() == utf16.size());
    const QString volta = fromCp1252(codificado);
    for (qsizetype i = 0; i < utf16.size(); ++i) {
        if (comByte.contains(utf16[i].unicode()))
            FUZZ_CHECK(volta[i] == utf16[i]);
        else
            FUZZ_CHECK(codificado[i] == '?');
    }
    return 0;
}
