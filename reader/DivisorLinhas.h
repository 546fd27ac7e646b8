#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tervo {

/// Splits a controller's TCP stream into lines: each ends at CR, LF or ETX;
/// STX and NUL are framing, not text. Blank lines are no messages. A message
/// of more than `kMaxPendente` bytes before its end (or silence) is lost whole.
class DivisorLinhas {
public:
    static constexpr int kMaxPendente = 4096;
    /// Feeds received bytes (Windows-1252); returns the complete messages.
    QStringList alimentar(const QByteArray &dados);
    /// The text received since the last end, as one message (for controllers
    /// that end a message by falling silent); empty when there is none.
    QString esvaziar();
    /// Whether a message has begun and not ended (an overlong one too).
    bool pendente() const { return !m_pendente.isEmpty() || m_descartando; }
    /// Bytes of the message begun and not ended.
    qsizetype tamanhoPendente() const { return m_pendente.size(); }
    /// Forgets a message begun (the connection it came on is gone).
    void limpar()
    {
        m_pendente.clear();
        m_descartando = false;
    }
    /// Whether the last feed discarded an overlong fragment.
    bool descartou() const { return m_descartou; }

private:
    QByteArray m_pendente;
    bool m_descartando = false;  // inside an overlong message, until its end
    bool m_descartou = false;
};

} // namespace tervo
