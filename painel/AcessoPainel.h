#pragma once

#include "RequisicaoHttp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tervo::painel {

/// Who may read the plant view: the viewer token, when one is configured
/// (its SHA-256 only), and, on loopback without one, the host names a
/// browser on this computer uses (a page from elsewhere that rebinds a name
/// to 127.0.0.1 is refused).
class AcessoPainel {
public:
    /// `hashHex`: the token's SHA-256 in hexadecimal, empty for none.
    /// Empty optional when it is not 64 hexadecimal digits.
    static std::optional<AcessoPainel> criar(const QString &hashHex, bool loopback, quint16 porta);

    bool exigeToken() const { return !m_hash.isEmpty(); }
    /// The port the server got (when it asked for any, 0).
    void escutando(quint16 porta) { m_porta = porta; }
    /// Whether `token`'s SHA-256 is the configured one, in time independent of where they differ.
    bool tokenConfere(const QByteArray &token) const;
    /// The tokens a request carries: "Authorization: Bearer", the page's cookie and "?token=".
    static QList<QByteArray> tokensDa(const RequisicaoHttp &requisicao);
    /// Whether the request may be answered (its token, or its Host on loopback).
    bool permite(const RequisicaoHttp &requisicao) const;

    static constexpr const char *kCookie = "tervo_painel";

private:
    QByteArray m_hash;
    bool m_loopback = true;
    quint16 m_porta = 0;
};

} // namespace tervo::painel
