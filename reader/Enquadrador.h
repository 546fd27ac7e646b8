#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tervo {

/// A controller's byte stream cut into its messages, one per connection.
/// The splitters are plain types; this is how a channel holds either.
class Enquadrador {
public:
    virtual ~Enquadrador() = default;
    /// Feeds received bytes; returns the complete messages.
    virtual QStringList alimentar(const QByteArray &dados) = 0;
    /// Whether a message has begun and not ended (an overlong one too).
    virtual bool pendente() const = 0;
    /// Bytes received since the last end, an overlong message's too.
    virtual qint64 tamanhoPendente() const = 0;
    /// Lets go of the message begun: its text, empty when it was overlong.
    virtual QString esvaziar() = 0;
    /// Whether the last feed discarded an overlong fragment.
    virtual bool descartou() const = 0;
    /// The longest message held.
    virtual qint64 maxPendente() const = 0;
};

template <class Divisor>
class EnquadradorDe final : public Enquadrador {
public:
    QStringList alimentar(const QByteArray &dados) override { return m_divisor.alimentar(dados); }
    bool pendente() const override { return m_divisor.pendente(); }
    qint64 tamanhoPendente() const override { return qint64(m_divisor.tamanhoPendente()); }
    QString esvaziar() override { return m_divisor.esvaziar(); }
    bool descartou() const override { return m_divisor.descartou(); }
    qint64 maxPendente() const override { return Divisor::kMaxPendente; }

private:
    Divisor m_divisor;
};

} // namespace tervo
