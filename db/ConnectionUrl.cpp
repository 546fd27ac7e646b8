#include "ConnectionUrl.h"

#include <QRegularExpression>
#include <QUrl>

#include <libpq-fe.h>

#include <utility>
#include <vector>

namespace tervo::db {

namespace {

/// Whether libpq reads the text as a connection string. Its refusals quote the
/// text, password and all, so an address it refuses is never handed to it.
bool libpqAceita(const QString &uri)
{
    char *erro = nullptr;
    PQconninfoOption *opcoes = PQconninfoParse(uri.toUtf8().constData(), &erro);
    PQconninfoFree(opcoes);
    const bool aceita = erro == nullptr;
    PQfreemem(erro);
    return aceita;
}

/// Where libpq takes passwords from in a URI, as [from, to) spans: the user
/// part's, from its first ":" to the "@" that ends it (the user part runs up to
/// the first "@" or "/", so it may hold a "?"), and the value of every
/// "password" item of the query, which starts at the first "?" after it.
std::vector<std::pair<qsizetype, qsizetype>> trechosDeSenha(const QString &uri)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    const qsizetype inicio = uri.indexOf(QLatin1String("://")) + 3;
    qsizetype p = inicio;
    while (p < uri.size() && uri[p] != u'@' && uri[p] != u'/')
        ++p;
    qsizetype resto = inicio;
    if (p < uri.size() && uri[p] == u'@') {
        const qsizetype doisPontos = uri.indexOf(u':', inicio);
        if (doisPontos >= 0 && doisPontos < p)
            out.emplace_back(doisPontos + 1, p);
        resto = p + 1;
    }
    const qsizetype consulta = uri.indexOf(u'?', resto);
    for (qsizetype de = consulta + 1; consulta >= 0 && de <= uri.size();) {
        qsizetype ate = uri.indexOf(u'&', de);
        if (ate < 0)
            ate = uri.size();
        const qsizetype igual = uri.indexOf(u'=', de);
        if (igual >= 0 && igual < ate
            && QUrl::fromPercentEncoding(uri.mid(de, igual - de).toUtf8()) == QLatin1String("password"))
            out.emplace_back(igual + 1, ate);
        de = ate + 1;
    }
    return out;
}

} // namespace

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
        if (!url.isValid() || !libpqAceita(text))
            return std::nullopt;
        return ConnectionUrl{BackendKind::Postgres, text};
    }
    return std::nullopt;
}

QString ConnectionUrl::redacted() const
{
    if (kind == BackendKind::Sqlite)
        return QStringLiteral("sqlite:") + target;
    // The text as given, read the way libpq reads it (not as a web address,
    // which ends the user part at a "?" and reads a "#" as the end).
    QString out = target;
    const auto trechos = trechosDeSenha(target);
    for (auto t = trechos.rbegin(); t != trechos.rend(); ++t)
        if (t->second > t->first)
            out.replace(t->first, t->second - t->first, QStringLiteral("***"));
    return out;
}

QString ocultarSenhas(QString texto)
{
    static const QRegularExpression usuario(QStringLiteral("(://[^/@\\s:]*:)[^@\\s]*@"));
    static const QRegularExpression chave(QStringLiteral("(password\\s*=\\s*)[^&\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return texto.replace(usuario, QStringLiteral("\\1***@")).replace(chave, QStringLiteral("\\1***"));
}

} // namespace tervo::db
