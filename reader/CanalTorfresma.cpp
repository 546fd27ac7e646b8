#include "CanalTorfresma.h"

#include "CicloCaixa.h"
#include "Cp1252.h"
#include "LogEstacao.h"
#include "Query.h"
#include "TextoPacote.h"
#include "TThreadLeitura.h"
#include "UiThread.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace tervo {

CanalTorfresma::~CanalTorfresma()
{
    QObject::disconnect(m_aceite);
    for (const Conexao &c : std::as_const(m_conexoes))
        if (c.socket)
            c.socket->abort();
}

bool CanalTorfresma::pareAutorizado(const QHostAddress &pare, const QString &hostPermitido,
                                    const QList<QHostAddress> &permitidos)
{
    // No host configured leaves the port open to any peer, as plants without the setting expect.
    if (hostPermitido.trimmed().isEmpty())
        return true;
    for (const QHostAddress &permitido : permitidos) {
        if (pare.isEqual(permitido, QHostAddress::TolerantConversion))
            return true;
        if (permitido.isLoopback() && pare.isLoopback())
            return true;
    }
    return false;
}

QList<QHostAddress> CanalTorfresma::enderecosDoHost(const QString &hostPermitido)
{
    const QString host = hostPermitido.trimmed();
    const QHostAddress endereco(host);
    if (!endereco.isNull() || host.isEmpty())
        return endereco.isNull() ? QList<QHostAddress>{} : QList<QHostAddress>{endereco};
    // A controller named in the plant's hosts file or DNS; looked up once per run.
    return QHostInfo::fromName(host).addresses();
}

void CanalTorfresma::abrir(CicloCaixa &, db::Query &linha, const void *dono)
{
    QTcpServer &servidor = m_janela.servidorEsteira();
    servidor.close();
    m_janela.assumirDispositivos(dono);
    m_hostPermitido = linha.FieldByName(QStringLiteral("host_automatizacao")).AsString();
    m_enderecosPermitidos = enderecosDoHost(m_hostPermitido);
    if (!m_hostPermitido.trimmed().isEmpty() && m_enderecosPermitidos.isEmpty())
        rastro(QStringLiteral("Torfresma: o controlador da linha (") + m_hostPermitido
               + QStringLiteral(") não foi encontrado; nenhuma conexão será aceita."));
    m_aceite = connect(&servidor, &QTcpServer::newConnection, this, &CanalTorfresma::aceitar);
    const auto porta = quint16(linha.FieldByName(QStringLiteral("port_automatizacao")).AsInteger());
    if (!servidor.listen(QHostAddress::Any, porta)) {
        qCWarning(lcDispositivo).noquote() << QStringLiteral("Torfresma: erro na porta %1: %2").arg(porta).arg(servidor.errorString());
        // A run that cannot hear its controller must not look like it runs.
        m_janela.avisar(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + servidor.errorString());
        throw TThreadLeitura::AbortarInicio{};
    }
    qCInfo(lcDispositivo).noquote() << QStringLiteral("Torfresma: aguardando o controlador na porta %1").arg(porta);
}

void CanalTorfresma::aceitar()
{
    QTcpServer &servidor = m_janela.servidorEsteira();
    while (QTcpSocket *cliente = servidor.nextPendingConnection()) {
        if (!pareAutorizado(cliente->peerAddress(), m_hostPermitido, m_enderecosPermitidos)) {
            qCWarning(lcDispositivo).noquote() << QStringLiteral("Torfresma: conexão recusada de %1 (controlador da linha: %2)").arg(cliente->peerAddress().toString(), m_hostPermitido);
            rastro(QStringLiteral("Conexão recusada de ") + cliente->peerAddress().toString()
                   + QStringLiteral(": não é o controlador da linha (") + m_hostPermitido + u')');
            cliente->abort();
            cliente->deleteLater();
            continue;
        }
        // A controller that restarted leaves its old connection half open: the
        // newer one from the same host replaces it, after what it had sent.
        for (auto it = m_conexoes.begin(); it != m_conexoes.end();) {
            const quint64 id = it.key();
            QPointer<QTcpSocket> antigo = it->socket;
            ++it;
            if (antigo && antigo->peerAddress().isEqual(cliente->peerAddress(), QHostAddress::TolerantConversion)) {
                ler(id);
                descartar(id);
            }
        }
        qCInfo(lcDispositivo).noquote() << QStringLiteral("Torfresma: controlador conectado de %1:%2").arg(cliente->peerAddress().toString()).arg(cliente->peerPort());
        cliente->setParent(this);
        const quint64 id = m_proximoId++;
        m_conexoes.insert(id, Conexao{cliente, {}});
        connect(cliente, &QTcpSocket::readyRead, this, [this, id] { ler(id); });
        connect(cliente, &QTcpSocket::disconnected, this, [this, id] {
            qCInfo(lcDispositivo).noquote() << QStringLiteral("Torfresma: controlador desconectado");
            ler(id);
            descartar(id);
        });
    }
}

void CanalTorfresma::ler(quint64 id)
{
    auto it = m_conexoes.find(id);
    if (it == m_conexoes.end() || !it->socket)
        return;
    for (const QString &mensagem : it->divisor.alimentar(it->socket->readAll())) {
        // Line ends between box strings are not part of the next one.
        if (!m_janela.vRetornossServerAutomatizacao().push(apararPacote(mensagem), id))
            rastro(QStringLiteral("Torfresma: fila cheia, mensagem mais antiga descartada"));
    }
    if (it->divisor.descartou())
        rastro(QStringLiteral("Torfresma: dados sem fim de caixa descartados"));
}

void CanalTorfresma::descartar(quint64 id)
{
    const Conexao c = m_conexoes.take(id);
    if (c.socket) {
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
}

QString CanalTorfresma::esperarCaixa(CicloCaixa &ciclo)
{
    QString mensagem;
    quint64 origem = 0;
    const bool chegou = ciclo.esperar([&] {
        // Every queued message is looked at: the wait wakes only for new ones.
        for (;;) {
            const QString m = m_janela.vRetornossServerAutomatizacao().take(&origem);
            if (m.isEmpty())
                return false;
            if (m.trimmed().isEmpty())
                continue;
            if (m == m_janela.vControleValor().value()) {
                // The same box again: the controller lost its answer. It is not taken
                // again, but it hears the answer it missed instead of silence.
                if (!m_ultimaResposta.isEmpty())
                    enviarDaLeitura(origem, m_ultimaResposta, false);
                continue;
            }
            mensagem = m;
            return true;
        }
    });
    if (!chegou)
        return {};
    m_origemCaixa = origem;
    m_ultimaResposta.clear();
    m_janela.vControleValor().set(mensagem);
    return mensagem;
}

bool CanalTorfresma::enviar(quint64 id, const QByteArray &resposta)
{
    const auto it = m_conexoes.constFind(id);
    if (it == m_conexoes.cend() || !it->socket || it->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const bool ok = it->socket->write(resposta) == resposta.size();
    it->socket->flush();
    return ok;
}

void CanalTorfresma::responder(CicloCaixa &ciclo, bool aceita)
{
    const QString texto = aceita ? QStringLiteral("200: Transação OK") : QStringLiteral("400: ") + ciclo.vERRO;
    m_ultimaResposta = texto;
    enviarDaLeitura(m_origemCaixa, texto, true);
}

void CanalTorfresma::enviarDaLeitura(quint64 origem, const QString &texto, bool esperar)
{
    QPointer<CanalTorfresma> canal(this);
    runOnUiThread(
        [canal, origem, texto] {
            if (canal && !canal->enviar(origem, toCp1252(texto)))
                canal->rastro(QStringLiteral("Torfresma: a conexão que enviou a caixa fechou; resposta não entregue: ")
                              + texto);
        },
        esperar, m_janela.contexto());
}

void CanalTorfresma::aguardando() { status(QStringLiteral("ERP Disponível - Aguardando...")); }

void CanalTorfresma::sincronizar() { status(QStringLiteral("Lendo Peso...")); }

void CanalTorfresma::fechar(const void *dono)
{
    QObject::disconnect(m_aceite);
    for (const quint64 id : m_conexoes.keys())
        descartar(id);
    m_janela.fecharDispositivos(dono);  // only while this run still owns them
}

} // namespace tervo
