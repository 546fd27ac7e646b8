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

QByteArray AcessoPainel::tokenDa(const RequisicaoHttp &r)
{
    const QByteArray autorizacao = r.cabecalho("authorization");
    if (autorizacao.startsWith("Bearer "))
        return autorizacao.mid(7).trimmed();
    const QByteArray chave = QByteArray(kCookie) + '=';
    for (QByteArray parte : r.cabecalho("cookie").split(';')) {
        parte = parte.trimmed();
        if (parte.startsWith(chave))
            return QByteArray::fromPercentEncoding(parte.mid(chave.size()));
    }
    return r.parametro("token");
}

bool AcessoPainel::permite(const RequisicaoHttp &r) const
{
    if (exigeToken())
        return tokenConfere(tokenDa(r));
    if (!m_loopback)
        return false;  // never served: another address needs a token to start
    const QByteArray host = r.cabecalho("host").toLower();
    if (host.isEmpty())
        return r.versao == "HTTP/1.0";
    const QByteArray porta = ':' + QByteArray::number(m_porta);
    return host == "127.0.0.1" + porta || host == "localhost" + porta || host == "[::1]" + porta;
}

} // namespace tervo::painel
