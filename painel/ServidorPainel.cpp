/*
 * Serves the plant view over HTTP, one request per connection. It serves the static page, its CSS
 * and script, the JSON snapshots and server-sent event streams. Each accepted socket gets a
 * Conexao holding its buffer and a timer. ler gathers bytes until analisarRequisicao reports a
 * whole head. atender then checks method, access and path, and either responder writes one answer
 * and closes, or abrirEventos keeps the socket open. publicar swaps in the reader's newest
 * snapshot and pushes it to each stream whose version differs, and pulsar writes a comment line to
 * streams on every tick. Connections are erased from m_conexoes only in fechar.
 */
#include "ServidorPainel.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tervo::painel {

Q_LOGGING_CATEGORY(lcServidor, "tervo.painel")

struct ServidorPainel::Conexao {
    QTcpSocket *socket = nullptr;
    QByteArray recebido;
    // The timer is first the deadline for the head and then, once an answer is written, the
    // deadline for the peer to take it.
    QTimer prazo;
    QString origem;        ///< address:port of the peer, for the log
    QHostAddress endereco;
    // Once this is set, later bytes are discarded and cabe stops counting the connection as a
    // pending request.
    bool respondida = false;
    bool cabeca = false;   ///< HEAD: the answer's head only
    bool eventos = false;  ///< an open event stream
    bool fechando = false;
    int linha = 0;         ///< the line whose events it takes; 0 the plant's
    // This starts from Last-Event-ID, so a reconnecting stream that already has the current
    // version gets nothing until the next change.
    quint64 enviada = 0;   ///< version of the last event sent
};

namespace {

constexpr int kBufferLeitura = 16 * 1024;
constexpr int kBufferEnvioKernel = 64 * 1024;  // with filaEventos, what a viewer may hold of ours
// This is passed as TCP_USER_TIMEOUT, a Linux socket option.
constexpr int kLimiteUsuarioTcpMs = 30000;     // unacknowledged data this long: the peer is gone

QByteArray recurso(const char *caminho)
{
    QFile f(QString::fromLatin1(caminho));
    // A resource that cannot be opened is served as an empty body.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray motivo(int status)
{
    switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

// Every answer: nothing from elsewhere, nothing inline, never framed.
const QByteArray kCabecalhosSeguranca =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n"
    "Server: tervo-painel\r\n";

/// A line id of the path: 1 to 9 digits, else -1.
int idDaLinha(const QByteArray &texto)
{
    // Nine digits always fit in an int. "0" gives 0, which callers treat as an unknown line.
    if (texto.isEmpty() || texto.size() > 9)
        return -1;
    for (const char c : texto)
        if (c < '0' || c > '9')
            return -1;
    return texto.toInt();
}

QString agenteLegivel(const QByteArray &agente)
{
    QString s;
    // The agent is cut to 80 bytes, and every control or non-ASCII byte becomes '?' before it
    // reaches the log.
    for (const char c : agente.left(80))
        s += (uchar(c) >= 0x20 && uchar(c) < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return s;
}

} // namespace

ServidorPainel::ServidorPainel(AcessoPainel acesso, Limites limites, QObject *parent)
    : QObject(parent), m_acesso(std::move(acesso)), m_limites(limites)
{
    m_pagina = recurso(":/painel/index.html");
    m_css = recurso(":/painel/painel.css");
    m_js = recurso(":/painel/painel.js");
    m_servidor.setMaxPendingConnections(64);
    connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, this, &ServidorPainel::aceitar);
    connect(&m_pulso, &QTimer::timeout, this, &ServidorPainel::pulsar);
    // The keep-alive timer runs from construction, before any listen.
    m_pulso.start(m_limites.intervaloVidaMs);
}

ServidorPainel::~ServidorPainel()
{
    // Sockets are disconnected from this so that their disconnected signals during teardown do not
    // reach a server being destroyed.
    for (auto &[socket, c] : m_conexoes)
        socket->disconnect(this);
}

bool ServidorPainel::escutar(const QHostAddress &endereco, quint16 porta, QString *erro)
{
    if (m_servidor.listen(endereco, porta)) {
        m_acesso.escutando(m_servidor.serverPort());
        return true;
    }
    *erro = m_servidor.errorString();
    return false;
}

void ServidorPainel::aceitar()
{
    while (QTcpSocket *socket = m_servidor.nextPendingConnection()) {
        const QString origem = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        if (!cabe(socket->peerAddress())) {
            qCWarning(lcServidor).noquote() << QStringLiteral("%1: conexões demais, recusada").arg(origem);
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // What it sent is read and dropped: unread data would turn the close into a reset.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
            socket->skip(socket->bytesAvailable());
            socket->disconnectFromHost();
            // If the refused peer does not close within the write wait, the socket is aborted.
            QTimer::singleShot(m_limites.esperaEscritaMs, socket, [socket] { socket->abort(); });
            continue;
        }
        auto c = std::make_unique<Conexao>();
        c->socket = socket;
        c->origem = origem;
        c->endereco = socket->peerAddress();
        socket->setReadBufferSize(kBufferLeitura);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kBufferEnvioKernel);
        const int limite = kLimiteUsuarioTcpMs;
        ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_USER_TIMEOUT, &limite, sizeof limite);
        // The reference stays valid after the move into the map because the Conexao lives on the
        // heap. The timer dies with it, and fechar disconnects the socket's signals before
        // erasing, so neither lambda outlives it.
        Conexao &ref = *c;
        c->prazo.setSingleShot(true);
        connect(&c->prazo, &QTimer::timeout, this, [this, &ref] {
            if (!ref.respondida) {
                responder(ref, 408, "text/plain; charset=utf-8", "tempo esgotado para o pedido\n");
            } else {
                ref.socket->abort();  // did not take its answer in time
            }
        });
        c->prazo.start(m_limites.esperaCabecalhoMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, &ref] { ler(ref); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { fechar(socket); });
        m_conexoes.emplace(socket, std::move(c));
        // Bytes already buffered at accept time may not raise readyRead again, so they are read
        // now.
        if (socket->bytesAvailable() > 0)
            ler(ref);
    }
}

// Example: with conexoes = 10 and reservadasEventos = 4, a seventh connection still waiting for
// its request is refused even when only six sockets are open. Answered connections and streams do
// not count toward that limit or toward the per-address one.
bool ServidorPainel::cabe(const QHostAddress &endereco) const
{
    // A peer that opens connections and never finishes a request must not take
    // every slot: it gets a few, and the requests not yet read never get the
    // slots kept for viewers already let in.
    int semPedido = 0, desteEndereco = 0;
    for (const auto &[socket, c] : m_conexoes) {
        if (c->respondida || c->eventos)
            continue;
        ++semPedido;
        if (c->endereco.isEqual(endereco))
            ++desteEndereco;
    }
    return int(m_conexoes.size()) < m_limites.conexoes && desteEndereco < m_limites.semPedidoPorEndereco
           && semPedido < m_limites.conexoes - m_limites.reservadasEventos;
}

// The lookup makes a second call for the same socket harmless. This happens when escrever's abort
// also raises disconnected.
void ServidorPainel::fechar(QTcpSocket *socket)
{
    // Later, never under a caller that still holds the connection.
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            const auto it = m_conexoes.find(socket);
            if (it == m_conexoes.end())
                return;
            // Disconnecting here stops the socket's lambdas, which hold a reference to the
            // Conexao, from firing after the erase destroys it.
            socket->disconnect(this);
            m_conexoes.erase(it);
            socket->deleteLater();
        },
        Qt::QueuedConnection);
}

void ServidorPainel::ler(Conexao &c)
{
    // fechando marks a dropped stream that is waiting for its queued removal.
    if (c.fechando)
        return;
    if (c.respondida || c.eventos) {
        c.socket->skip(c.socket->bytesAvailable());  // nothing more is read from it
        return;
    }
    // Reading stops one byte past the limit, so an oversized head shows up as Grande without
    // buffering more. Example: with 8000 bytes held, at most 193 more are read.
    c.recebido += c.socket->read(kMaximoCabecalho + 1 - qMin<qsizetype>(c.recebido.size(), kMaximoCabecalho));
    RequisicaoHttp r;
    switch (analisarRequisicao(c.recebido, r)) {
    case Analise::Incompleta:
        // Bytes left over after a capped read may not raise readyRead again, so a queued retry
        // runs. It looks the connection up again in case it was closed in between.
        if (c.socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, [this, s = c.socket] {
                const auto it = m_conexoes.find(s);
                if (it != m_conexoes.end())
                    ler(*it->second);
            }, Qt::QueuedConnection);
        return;
    case Analise::Grande:
        qCWarning(lcServidor).noquote() << QStringLiteral("%1: cabeçalho grande demais").arg(c.origem);
        responder(c, 431, "text/plain; charset=utf-8", "cabeçalho grande demais\n");
        return;
    case Analise::Invalida:
        qCWarning(lcServidor).noquote() << QStringLiteral("%1: pedido malformado").arg(c.origem);
        responder(c, 400, "text/plain; charset=utf-8", "pedido malformado\n");
        return;
    case Analise::Versao:
        responder(c, 505, "text/plain; charset=utf-8", "use HTTP/1.1\n");
        return;
    case Analise::Pronta:
        c.recebido.clear();
        atender(c, r);
        return;
    }
}

void ServidorPainel::atender(Conexao &c, const RequisicaoHttp &r)
{
    const QString agente = agenteLegivel(r.cabecalho("user-agent"));
    const auto registrar = [&](int status) {
        // The path without its query: a token given there never reaches the log.
        qCInfo(lcServidor).noquote() << QStringLiteral("%1 %2 %3 %4 \"%5\"")
                                            .arg(c.origem, QString::fromLatin1(r.metodo),
                                                 QString::fromLatin1(r.caminho.left(200)))
                                            .arg(status)
                                            .arg(agente);
    };
    // Other methods get 405 before any access check.
    if (r.metodo != "GET" && r.metodo != "HEAD") {
        registrar(405);
        responder(c, 405, "text/plain; charset=utf-8", "somente leitura: GET ou HEAD\n", "Allow: GET, HEAD\r\n");
        return;
    }
    c.cabeca = r.metodo == "HEAD";
    // When no token is required, a refusal is answered as a wrong address, with 403.
    if (!m_acesso.permite(r)) {
        if (m_acesso.exigeToken()) {
            qCWarning(lcServidor).noquote() << QStringLiteral("%1: token de visualização ausente ou inválido em %2")
                                                   .arg(c.origem, QString::fromLatin1(r.caminho.left(200)));
            responder(c, 401, "text/plain; charset=utf-8", "token de visualização ausente ou inválido\n",
                      "WWW-Authenticate: Bearer realm=\"tervo-painel\"\r\n");
        } else {
            registrar(403);
            responder(c, 403, "text/plain; charset=utf-8", "endereço não aceito: use 127.0.0.1 ou localhost\n");
        }
        return;
    }
    const QByteArray &p = r.caminho;
    // A line the plant does not have (once it is known which it has) is not found.
    const auto desconhecida = [&](const QByteArray &prefixo) {
        if (!p.startsWith(prefixo))
            return false;
        const int linha = idDaLinha(p.mid(prefixo.size()));
        // A line id of 0 is always unknown. A positive id gives 404 only once a snapshot exists.
        // Before that, pages load and the API answers 503.
        return linha == 0 || (linha > 0 && m_retrato && !m_retrato->linhas.contains(linha));
    };
    if (desconhecida("/linha/") || desconhecida("/eventos/linha/") || desconhecida("/api/linha/")) {
        registrar(404);
        responder(c, 404, "text/plain; charset=utf-8", "linha desconhecida\n");
        return;
    }
    const bool pagina = p == "/" || (p.startsWith("/linha/") && idDaLinha(p.mid(7)) >= 0);
    // The redirect's Location is the path alone, so the query and its token leave the address bar.
    if (pagina && m_acesso.exigeToken() && !r.parametro("token").isEmpty()) {
        // The token from a bookmark becomes the page's cookie and leaves the address
        // bar; one that does not match (the cookie let it in) leaves the cookie as it is.
        registrar(303);
        QByteArray extras = "Location: " + p + "\r\n";
        // The cookie is set only for a token that matches. A wrong token still gets the redirect,
        // since access was already granted by the cookie.
        if (m_acesso.tokenConfere(r.parametro("token")))
            extras += "Set-Cookie: " + QByteArray(AcessoPainel::kCookie) + '=' + r.parametro("token").toPercentEncoding()
                      + "; HttpOnly; SameSite=Strict; Path=/\r\n";
        responder(c, 303, "text/plain; charset=utf-8", {}, extras);
        return;
    }
    if (pagina) {
        registrar(200);
        responder(c, 200, "text/html; charset=utf-8", m_pagina);
    } else if (p == "/painel.css") {
        registrar(200);
        responder(c, 200, "text/css; charset=utf-8", m_css);
    } else if (p == "/painel.js") {
        registrar(200);
        responder(c, 200, "text/javascript; charset=utf-8", m_js);
    } else if (p == "/api/painel" || (p.startsWith("/api/linha/") && idDaLinha(p.mid(11)) >= 0)) {
        const int linha = p == "/api/painel" ? 0 : idDaLinha(p.mid(11));
        if (!m_retrato) {
            registrar(503);
            responder(c, 503, "text/plain; charset=utf-8", "painel ainda sem leitura do banco\n", "Retry-After: 2\r\n");
        } else if (linha > 0 && !m_retrato->linhas.contains(linha)) {
            registrar(404);
            responder(c, 404, "text/plain; charset=utf-8", "linha desconhecida\n");
        } else {
            registrar(200);
            responder(c, 200, "application/json", linha ? m_retrato->linhas.value(linha) : m_retrato->planta);
        }
    } else if (p == "/eventos" || (p.startsWith("/eventos/linha/") && idDaLinha(p.mid(15)) >= 0)) {
        const int linha = p == "/eventos" ? 0 : idDaLinha(p.mid(15));
        registrar(200);
        abrirEventos(c, r, linha);
    } else {
        registrar(404);
        responder(c, 404, "text/plain; charset=utf-8", "não encontrado\n");
    }
}

void ServidorPainel::responder(Conexao &c, int status, const QByteArray &tipo, const QByteArray &corpo,
                               const QByteArray &cabecalhosExtras)
{
    // HEAD gets the same headers, including the body's Content-Length, but no body.
    QByteArray resposta = "HTTP/1.1 " + QByteArray::number(status) + ' ' + motivo(status) + "\r\n";
    resposta += "Content-Type: " + tipo + "\r\nContent-Length: " + QByteArray::number(corpo.size())
                + "\r\nConnection: close\r\n" + kCabecalhosSeguranca + cabecalhosExtras + "\r\n";
    if (!c.cabeca)
        resposta += corpo;
    // After this, cabe no longer counts the connection and ler skips whatever else arrives.
    c.respondida = true;
    c.socket->write(resposta);
    // One answer per connection; it closes once the answer is taken, or is cut
    // when the viewer does not take it in time.
    c.prazo.start(m_limites.esperaEscritaMs);
    c.socket->disconnectFromHost();
}

void ServidorPainel::abrirEventos(Conexao &c, const RequisicaoHttp &r, int linha)
{
    c.eventos = true;
    // Because the deadline is stopped, a stream is never cut by time. It is cut only by
    // TCP_USER_TIMEOUT or by escrever's queue limit.
    c.respondida = true;
    c.prazo.stop();
    c.linha = linha;
    bool ok = false;
    const quint64 ultima = r.cabecalho("last-event-id").toULongLong(&ok);
    // A missing or non-numeric Last-Event-ID gives 0. Every published version is above 0, so the
    // current snapshot is sent at once.
    c.enviada = ok ? ultima : 0;
    escrever(c, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: keep-alive\r\n" + kCabecalhosSeguranca
                    + "\r\nretry: 3000\n\n");
    // A HEAD on a stream gets only the headers and is then closed.
    if (c.cabeca) {
        c.socket->disconnectFromHost();
        return;
    }
    enviarEvento(c);
}

void ServidorPainel::escrever(Conexao &c, const QByteArray &dados)
{
    if (c.fechando)
        return;
    // The check runs before the write, so one write may pass filaEventos. The next write finds the
    // queue over the limit and drops the viewer.
    if (c.socket->bytesToWrite() > m_limites.filaEventos) {
        // A viewer that does not read is let go, not waited for: the others go on.
        qCWarning(lcServidor).noquote() << QStringLiteral("%1: cliente lento descartado (%2 bytes na fila)")
                                               .arg(c.origem)
                                               .arg(c.socket->bytesToWrite());
        c.fechando = true;
        c.socket->abort();
        // Removal goes through fechar, so it happens after the current caller is done with the
        // connection.
        fechar(c.socket);
        return;
    }
    c.socket->write(dados);
}

bool ServidorPainel::enviarEvento(Conexao &c)
{
    if (!m_retrato || c.fechando)
        return true;
    // A line missing from the snapshot has version 0, so nothing is sent for it.
    const quint64 versao = c.linha ? m_retrato->versaoLinha.value(c.linha) : m_retrato->versaoPlanta;
    if (versao == 0 || versao == c.enviada)
        return true;
    const QByteArray &json = c.linha ? m_retrato->linhas[c.linha] : m_retrato->planta;
    escrever(c, "id: " + QByteArray::number(versao) + "\nevent: painel\ndata: " + json + "\n\n");
    c.enviada = versao;
    // Gives false when this write dropped the viewer.
    return !c.fechando;
}

void ServidorPainel::publicar(const RetratoCompartilhado &retrato)
{
    // The snapshot is replaced before the push, so requests served after this one get the new
    // snapshot.
    m_retrato = retrato;
    for (auto &[socket, c] : m_conexoes)
        if (c->eventos)
            enviarEvento(*c);
}

void ServidorPainel::pulsar()
{
    // ":" starts an event-stream comment, which browsers ignore. Writing it regularly makes a dead
    // peer show up through the TCP timeout or the queue limit.
    for (auto &[socket, c] : m_conexoes)
        if (c->eventos && !c->cabeca)
            escrever(*c, ":\n\n");
}

} // namespace tervo::painel
