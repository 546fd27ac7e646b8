/*
 * Parses an HTTP/1.x request head from a byte buffer, with no I/O, and strictly. It expects a
 * request line of method, path and version, then name: value headers, and accepts no body. The
 * server calls it after each read with everything received so far. Incompleta means wait for more
 * bytes, and every other result maps to a status.
 */
#include "RequisicaoHttp.h"

#include <QList>

namespace tervo::painel {

namespace {

// More header lines than this gives Invalida (400), not Grande.
constexpr int kMaximoCabecalhos = 64;

bool caractereDeToken(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Besides letters and digits, these are the token characters of RFC 9110.
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool token(const QByteArray &t)
{
    if (t.isEmpty())
        return false;
    for (const char c : t)
        if (!caractereDeToken(c))
            return false;
    return true;
}

// Visible ASCII only: no spaces or controls in the target, nothing to unescape.
bool alvoValido(const QByteArray &alvo)
{
    if (alvo.isEmpty() || alvo[0] != '/')
        return false;
    for (const char c : alvo)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return false;
    return true;
}

bool valorValido(const QByteArray &v)
{
    for (const char c : v)
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7f)
            return false;
    return true;
}

} // namespace

QByteArray RequisicaoHttp::parametro(const char *nome) const
{
    // The name is matched together with '=', so "token" does not match "tokenx=...". The first
    // occurrence wins.
    const QByteArray chave = QByteArray(nome) + '=';
    for (const QByteArray &par : consulta.split('&'))
        if (par.startsWith(chave))
            return QByteArray::fromPercentEncoding(par.mid(chave.size()).replace('+', ' '));
    return {};
}

Analise analisarRequisicao(const QByteArray &recebido, RequisicaoHttp &r, int *tamanhoCabecalho)
{
    // A browser ends lines with CRLF; a bare LF is taken too, as RFC 9112 allows.
    qsizetype fim = recebido.indexOf("\r\n\r\n");
    int separador = 4;
    const qsizetype soLf = recebido.indexOf("\n\n");
    // Whichever terminator comes first wins. Example: "GET / HTTP/1.1\nHost: a\n\n" ends at the LF
    // pair, with a separator of 2.
    if (soLf >= 0 && (fim < 0 || soLf < fim)) {
        fim = soLf;
        separador = 2;
    }
    if (fim < 0)
        return recebido.size() > kMaximoCabecalho ? Analise::Grande : Analise::Incompleta;
    // The head is counted together with its terminator, so a head of exactly 8192 bytes, blank
    // line included, passes.
    if (fim + separador > kMaximoCabecalho)
        return Analise::Grande;
    if (tamanhoCabecalho)
        *tamanhoCabecalho = int(fim + separador);
    QList<QByteArray> linhas = recebido.left(fim).split('\n');
    for (QByteArray &l : linhas)
        if (l.endsWith('\r'))
            l.chop(1);
    // Only single spaces are accepted. A double space gives an empty part, which fails the token
    // or target check.
    const QList<QByteArray> partes = linhas.first().split(' ');
    if (partes.size() != 3 || !token(partes[0]) || !alvoValido(partes[1]))
        return Analise::Invalida;
    // r is reset only after the request line has passed.
    r = {};
    r.metodo = partes[0];
    r.versao = partes[2];
    if (!r.versao.startsWith("HTTP/"))
        return Analise::Invalida;
    // Any other HTTP/ version gives 505. Anything not starting with HTTP/ gives 400.
    if (r.versao != "HTTP/1.1" && r.versao != "HTTP/1.0")
        return Analise::Versao;
    const qsizetype interrogacao = partes[1].indexOf('?');
    r.caminho = interrogacao < 0 ? partes[1] : partes[1].left(interrogacao);
    r.consulta = interrogacao < 0 ? QByteArray() : partes[1].mid(interrogacao + 1);
    if (linhas.size() - 1 > kMaximoCabecalhos)
        return Analise::Invalida;
    for (int i = 1; i < linhas.size(); ++i) {
        const QByteArray &l = linhas[i];
        const qsizetype doisPontos = l.indexOf(':');
        // A folded line (leading space) or a name with spaces is refused, not guessed at.
        if (doisPontos <= 0)
            return Analise::Invalida;
        const QByteArray nome = l.left(doisPontos).toLower();
        const QByteArray valor = l.mid(doisPontos + 1).trimmed();
        if (!token(nome) || !valorValido(valor))
            return Analise::Invalida;
        // Duplicates of these three headers are refused. For any other header, QHash::insert keeps
        // the last value.
        if (r.cabecalhos.contains(nome) && (nome == "content-length" || nome == "host" || nome == "authorization"))
            return Analise::Invalida;
        r.cabecalhos.insert(nome, valor);
    }
    // Every request here is read-only and carries no body.
    if (r.cabecalhos.contains("transfer-encoding"))
        return Analise::Invalida;
    const QByteArray tamanho = r.cabecalho("content-length");
    if (!tamanho.isEmpty() && tamanho != "0")
        return Analise::Invalida;
    // HTTP/1.0 may omit Host. HTTP/1.1 may not.
    if (r.versao == "HTTP/1.1" && !r.cabecalhos.contains("host"))
        return Analise::Invalida;
    return Analise::Pronta;
}

} // namespace tervo::painel
