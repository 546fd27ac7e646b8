#include "ConnectionUrl.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace tervo::db {

std::optional<ConnectionUrl> ConnectionUrl::parse(const QString &text)
{
    if (text.startsWith(QLatin1String("sqlite:"))) {
        const QString path = text.mid(7);
        if (path.isEmpty())
            return std::nullopt;
        return ConnectionUrl{BackendKind::Sqlite, path};
    }
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return ConnectionUrl{BackendKind::Postgres, text};
    }
    return std::nullopt;
}

QString ConnectionUrl::redacted() const
{
    if (kind == BackendKind::Sqlite)
        return QStringLiteral("sqlite:") + target;
    QUrl url(target);
    if (!url.password().isEmpty())
        url.setPassword(QStringLiteral("***"));
    QUrlQuery q(url);
    if (q.hasQueryItem(QStringLiteral("password"))) {
        q.removeAllQueryItems(QStringLiteral("password"));
        q.addQueryItem(QStringLiteral("password"), QStringLiteral("***"));
        url.setQuery(q);
    }
    return url.toString();
}

QString ocultarSenhas(QString texto)
{
    static const QRegularExpression usuario(QStringLiteral("(://[^/@\\s:]*:)[^@\\s]*@"));
    static const QRegularExpression chave(QStringLiteral("(password\\s*=\\s*)[^&\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return texto.replace(usuario, QStringLiteral("\\1***@")).replace(chave, QStringLiteral("\\1***"));
}

} // namespace tervo::db
