/*
 * Cuts a controller's byte stream into messages: bytes gather in m_pendente until CR, LF or ETX,
 * where esvaziar turns them into one message through apararPacote. A message that grows past
 * kMaxPendente is dropped and skipped up to its end.
 */
#include "DivisorLinhas.h"

#include "Cp1252.h"
#include "TextoPacote.h"

namespace tervo {

QStringList DivisorLinhas::alimentar(const QByteArray &dados)
{
    // An overlong message is dropped whole, up to its end, however the reads cut it.
    m_descartou = false;
    QStringList mensagens;
    for (const char c : dados) {
        if (c == '\r' || c == '\n' || c == '\x03') {
            const QString m = esvaziar();
            if (!m.isEmpty())
                mensagens << m;
        } else if (c != '\x02' && c != '\0' && !m_descartando) {
            if (m_pendente.size() < kMaxPendente) {
                m_pendente += c;
            } else {
                // When a 4097th byte arrives the 4096 held are thrown away, and every byte up to
                // the next end is skipped.
                m_pendente.clear();
                m_descartando = m_descartou = true;
            }
        }
    }
    return mensagens;
}

QString DivisorLinhas::esvaziar()
{
    const QString m = m_descartando ? QString() : apararPacote(fromCp1252(m_pendente));
    m_pendente.clear();
    m_descartando = false;
    return m;
}

} // namespace tervo
