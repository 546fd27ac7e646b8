#include "AcessoPainel.h"

#include <QCryptographicHash>

namespace tervo::painel {

std::optional<AcessoPainel> AcessoPainel::criar(const QString &hashHex, bool loopback, quint16 porta)
{
    AcessoPainel a;
    a.m_loopback = loopback;
    a.m_porta = porta;
    const QString texto = hashHex.trimmed().toLower();
    if (!texto.isEmpty()) {
        if (texto.size() != 64)
            return std::nullopt;
        for (const QChar c : texto)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
                return std::nullopt;
        a.m_hash = QByteArray::fromHex(texto.toLatin1());
    }
    return a;
}

bool AcessoPainel::tokenConfere(const QByteArray &token) const
{
    if (m_hash.isEmpty() || token.isEmpty())
        return false;
    // Both sides are 32 bytes whatever the token: the comparison reads every byte.
    const QByteArray dado = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    unsigned diferenca = 0;
    for (int i = 0; i < m_hash.size(); ++i)
        diferenca |= unsigned(uchar(dado[i]) ^ uchar(m_hash[i]));
    return diferenca == 0;
}

QList<QByteArray> AcessoPainel::tokensDa(const RequisicaoHttp &r)
{
    QList<QByteArray> tokens;
    const QByteArray autorizacao = r.cabecalho("authorization");
    if (autorizacao.startsWith("Bearer "))
        tokens.append(autorizacao.mid(7).trimmed());
    const QByteArray chave = QByteArray(kCookie) + '=';
    for (QByteArray parte : r.cabecalho("cookie").split(';')) {
        parte = parte.trimmed();
        if (parte.startsWith(chave)) {
            tokens.append(QByteArray::fromPercentEncoding(parte.mid(chave.size())));
            break;
        }
    }
    tokens.append(r.parametro("token"));
    return tokens;
}

bool AcessoPainel::permite(const RequisicaoHttp &r) const
{
    if (exigeToken()) {
        // Any one that matches: an old cookie must not hide the new token of a
        // bookmark after the token was changed. Each is checked whole.
        bool algum = false;
        for (const QByteArray &t : tokensDa(r))
            algum = tokenConfere(t) || algum;
        return algum;
    }
    if (!m_loopback)
        return false;  // never served: another address needs a token to start
    const QByteArray host = r.cabecalho("host").toLower();
    if (host.isEmpty())
        return r.versao == "HTTP/1.0";
    const QByteArray porta = ':' + QByteArray::number(m_porta);
    return host == "127.0.0.1" + porta || host == "localhost" + porta || host == "[::1]" + porta;
}

} // namespace tervo::painel
