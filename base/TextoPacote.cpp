/*
 * Trims packet text at both ends, dropping code points up to 0x20, DEL (0x7F) and Unicode spaces.
 * Characters inside the text are kept.
 */
#include "TextoPacote.h"

namespace tervo {

namespace {
bool ehMargem(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace(); }
} // namespace

QString apararPacote(const QString &pacote)
{
    qsizetype inicio = 0, fim = pacote.size();
    while (inicio < fim && ehMargem(pacote.at(inicio)))
        ++inicio;
    while (fim > inicio && ehMargem(pacote.at(fim - 1)))
        --fim;
    return pacote.mid(inicio, fim - inicio);
}

} // namespace tervo
