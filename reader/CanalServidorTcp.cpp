#include "CanalServidorTcp.h"

#include "CancelamentoLoteEntrada.h"
#include "CicloCaixa.h"
#include "Cp1252.h"
#include "LogCaixa.h"
#include "LogEstacao.h"
#include "Query.h"
#include "RespostasCaixa.h"
#include "TextoPacote.h"
#include "TThreadLeitura.h"
#include "UiThread.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tervo {

CanalServidorTcp::~CanalServidorTcp()
{
    QObject::disconnect(m_aceite);
    // The derived vendor is gone by now: no slot of ours may run on the abort.
    for (const Conexao &c : std::as_const(m_conexoes))
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->abort();
        }
}

bool CanalServidorTcp::pareAutorizado(const QHostAddress &pare, const QString &hostPermitido,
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

QList<QHostAddress> CanalServidorTcp::enderecosDoHost(const QString &hostPermitido)
{
    const QString host = hostPermitido.trimmed();
    const QHostAddress endereco(host);
    if (!endereco.isNull() || host.isEmpty())
        return endereco.isNull() ? QList<QHostAddress>{} : QList<QHostAddress>{endereco};
    // A controller named in the plant's hosts file or DNS; looked up once per run.
    return QHostInfo::fromName(host).addresses();
}

void CanalServidorTcp::abrir(CicloCaixa &, db::Query &linha, const void *dono)
{
    QTcpServer &servidor = m_janela.servidorEsteira();
    servidor.close();
    m_janela.assumirDispositivos(dono);
    // What a former run's connections sent and it did not take cannot be answered
    // where it came from: the controller sends again what went unanswered.
    Mailbox &recebidas = m_janela.vRetornossServerAutomatizacao();
    int antigas = 0;
    while (!recebidas.take().isEmpty())
        ++antigas;
    recebidas.clear();
    if (antigas > 0)
        qCInfo(lcDispositivo).noquote()
            << QStringLiteral("%1%2 mensagem(ns) da execução anterior sem resposta descartada(s)").arg(prefixo()).arg(antigas);
    m_hostPermitido = linha.FieldByName(QStringLiteral("host_automatizacao")).AsString();
    m_enderecosPermitidos = enderecosDoHost(m_hostPermitido);
    if (!m_hostPermitido.trimmed().isEmpty() && m_enderecosPermitidos.isEmpty())
        rastro(prefixo() + QStringLiteral("o controlador da linha (") + m_hostPermitido
               + QStringLiteral(") não foi encontrado; nenhuma conexão será aceita."));
    m_aceite = connect(&servidor, &QTcpServer::newConnection, this, &CanalServidorTcp::aceitar);
    const auto porta = quint16(linha.FieldByName(QStringLiteral("port_automatizacao")).AsInteger());
    if (!servidor.listen(QHostAddress::Any, porta)) {
        qCWarning(lcDispositivo).noquote() << QStringLiteral("%1erro na porta %2: %3").arg(prefixo()).arg(porta).arg(servidor.errorString());
        // A run that cannot hear its controller must not look like it runs.
        m_janela.avisar(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + servidor.errorString());
        throw TThreadLeitura::AbortarInicio{};
    }
    qCInfo(lcDispositivo).noquote() << QStringLiteral("%1aguardando o controlador na porta %2").arg(prefixo()).arg(porta);
}

void CanalServidorTcp::aceitar()
{
    QTcpServer &servidor = m_janela.servidorEsteira();
    while (QTcpSocket *cliente = servidor.nextPendingConnection()) {
        if (!pareAutorizado(cliente->peerAddress(), m_hostPermitido, m_enderecosPermitidos)) {
            qCWarning(lcDispositivo).noquote() << QStringLiteral("%1conexão recusada de %2 (controlador da linha: %3)").arg(prefixo(), cliente->peerAddress().toString(), m_hostPermitido);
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
        qCInfo(lcDispositivo).noquote() << QStringLiteral("%1controlador conectado de %2:%3").arg(prefixo(), cliente->peerAddress().toString()).arg(cliente->peerPort());
        cliente->setParent(this);
        const quint64 id = m_proximoId++;
        auto *silencio = new QTimer(cliente);
        silencio->setSingleShot(true);
        silencio->setInterval(silencioMs());
        connect(silencio, &QTimer::timeout, this, [this, id] { largar(id); });
        m_conexoes.insert(id, Conexao{cliente, std::shared_ptr<Enquadrador>(novoEnquadrador()), silencio});
        connect(cliente, &QTcpSocket::readyRead, this, [this, id] { ler(id); });
        connect(cliente, &QTcpSocket::disconnected, this, [this, id] {
            qCInfo(lcDispositivo).noquote() << prefixo() + QStringLiteral("controlador desconectado");
            ler(id);
            descartar(id);
        });
    }
}

void CanalServidorTcp::ler(quint64 id)
{
    auto it = m_conexoes.find(id);
    if (it == m_conexoes.end() || !it->socket)
        return;
    for (const QString &mensagem : it->divisor->alimentar(it->socket->readAll()))
        enfileirar(apararPacote(mensagem), id);  // line ends between messages are not part of the next one
    if (it->divisor->descartou())
        rastro(prefixo() + QStringLiteral("dados sem fim de caixa descartados"));
    if (it->silencio) {
        if (it->divisor->pendente())
            it->silencio->start();
        else
            it->silencio->stop();
    }
}

void CanalServidorTcp::largar(quint64 id)
{
    const auto it = m_conexoes.find(id);
    if (it == m_conexoes.end())
        return;
    const qint64 bytes = it->divisor->tamanhoPendente();
    const qint64 maximo = it->divisor->maxPendente();
    const QString mensagem = apararPacote(it->divisor->esvaziar());
    if (const QString como = tomadaNoSilencio(mensagem); !mensagem.isEmpty() && !como.isEmpty()) {
        // It is answered as what it is, not joined to the next message.
        qCWarning(lcDispositivo).noquote() << prefixo() + QStringLiteral("mensagem sem %1 encerrada pelo silêncio do "
                                                                         "controlador, tratada como %2: ")
                                                             .arg(fimDaMensagem(), como)
                                                  + mensagem.simplified().left(80);
        enfileirar(mensagem, id);
        return;
    }
    if (mensagem.isEmpty() && bytes <= maximo)
        return;  // line ends or blanks after a message
    const QString texto = prefixo() + QStringLiteral("%1 bytes sem %2 descartados após o silêncio do controlador: ")
                                          .arg(bytes)
                                          .arg(fimDaMensagem())
                          + (mensagem.isEmpty() ? QStringLiteral("(mensagem longa demais)") : mensagem.simplified().left(80));
    qCWarning(lcDispositivo).noquote() << texto;
    rastro(texto);
}

void CanalServidorTcp::enfileirar(const QString &mensagem, quint64 id)
{
    if (!m_janela.vRetornossServerAutomatizacao().push(mensagem, id))
        rastro(prefixo() + QStringLiteral("fila cheia, mensagem mais antiga descartada"));
}

void CanalServidorTcp::descartar(quint64 id)
{
    const Conexao c = m_conexoes.take(id);
    if (c.socket) {
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
}

QString CanalServidorTcp::esperarCaixa(CicloCaixa &ciclo)
{
    RespostasCaixa &respostas = m_janela.respostasCaixa();
    QString mensagem;
    quint64 origem = 0;
    const bool chegou = ciclo.esperar([&] {
        // A box sent again while an ending run still has it waits for that run's answer.
        for (auto it = m_reenvios.begin(); it != m_reenvios.end();) {
            const RespostasCaixa::Consulta c = respostas.tomar(it->caixa);
            if (c.situacao == RespostasCaixa::Situacao::EmAndamento) {
                ++it;
                continue;
            }
            const Reenvio r = *it;
            it = m_reenvios.erase(it);
            if (c.situacao == RespostasCaixa::Situacao::Respondida) {
                responderReenvio(r.origem, r.caixa, c.resposta);
                continue;
            }
            mensagem = r.caixa;  // given up by that run: processed here
            origem = r.origem;
            return true;
        }
        // Every queued message is looked at: the wait wakes only for new ones.
        for (;;) {
            quint64 de = 0;
            const QString m = m_janela.vRetornossServerAutomatizacao().take(&de);
            if (m.isEmpty())
                return false;
            if (m.trimmed().isEmpty())
                continue;
            const RespostasCaixa::Consulta c = respostas.tomar(m);
            if (c.situacao == RespostasCaixa::Situacao::Nova) {
                mensagem = m;
                origem = de;
                return true;
            }
            if (c.situacao == RespostasCaixa::Situacao::Respondida) {
                // The same box again: the controller lost its answer. It is not
                // taken again, but it hears the answer it missed instead of silence.
                responderReenvio(de, m, c.resposta);
                continue;
            }
            qCInfo(lcDispositivo).noquote() << prefixo() + QStringLiteral("caixa reenviada ainda em processamento; aguarda a resposta: pre-etiqueta=")
                                                   + preEtiquetaDaMensagem(m);
            if (m_reenvios.size() >= kMaxReenvios)
                m_reenvios.removeFirst();
            m_reenvios.append({m, de});
        }
    });
    if (!chegou)
        return {};
    m_caixa = mensagem;
    m_origemCaixa = origem;
    m_emAndamento = origem;
    m_ultimaResposta = {};
    m_janela.vControleValor().set(mensagem);
    return caixaDaMensagem(ciclo, mensagem);
}

bool CanalServidorTcp::enviar(quint64 id, const QByteArray &resposta)
{
    const auto it = m_conexoes.constFind(id);
    if (it == m_conexoes.cend() || !it->socket || it->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const bool ok = it->socket->write(resposta) == resposta.size();
    it->socket->flush();
    return ok;
}

void CanalServidorTcp::responder(CicloCaixa &ciclo, bool aceita)
{
    const QString texto = respostaDaCaixa(ciclo, aceita);
    using Vale = RespostasCaixa::Vale;
    // A passing failure (the database out of reach) says nothing of the box, and a
    // box whose label did not print is taken back whole once its cancellation is
    // written: sent again, either is processed again. While that cancellation waits
    // for the database the box may still stand, so its answer does too.
    const bool retomada = ciclo.vERRO.startsWith(QLatin1String("ERROR_9999"))
                          || (ciclo.vERRO.startsWith(QLatin1String("ERROR_9992")) && ciclo.rejeicaoGravada());
    const Vale vale = aceita ? Vale::Sempre : retomada ? Vale::Nunca : Vale::EnquantoUltima;
    if (!m_caixa.isEmpty())
        m_janela.respostasCaixa().responder(m_caixa, texto, vale);
    m_ultimaResposta = {texto, enviarDaLeitura(m_origemCaixa, texto)};
    m_caixa.clear();
    m_origemCaixa = 0;
    m_emAndamento = 0;
}

void CanalServidorTcp::abandonarCaixa()
{
    if (!m_caixa.isEmpty())
        m_janela.respostasCaixa().abandonar(m_caixa);
    m_caixa.clear();
    m_origemCaixa = 0;
    m_emAndamento = 0;
    m_reenvios.clear();
}

bool CanalServidorTcp::enviarDaLeitura(quint64 origem, const QString &texto)
{
    QPointer<CanalServidorTcp> canal(this);
    const auto entregue = std::make_shared<std::atomic<bool>>(false);
    runOnUiThread(
        [canal, origem, texto, entregue] {
            if (!canal)
                return;
            *entregue = canal->enviar(origem, canal->codificarResposta(texto));
            if (!*entregue)
                canal->rastro(canal->prefixo()
                              + QStringLiteral("a conexão que enviou a caixa fechou; resposta não entregue: ") + texto);
            if (origem != 0 && origem == canal->m_guardada)
                canal->encerrar(origem);  // kept by a stop for this answer only
        },
        true, m_janela.contexto());
    return *entregue;
}

void CanalServidorTcp::responderReenvio(quint64 origem, const QString &caixa, const QString &resposta)
{
    QPointer<CanalServidorTcp> canal(this);
    const QString preEtiqueta = preEtiquetaDaMensagem(caixa);
    runOnUiThread(
        [canal, origem, preEtiqueta, resposta] {
            if (!canal)
                return;
            const bool entregue = canal->enviar(origem, canal->codificarResposta(resposta));
            qCInfo(lcCaixa).noquote() << QStringLiteral("caixa reenviada pelo controlador: pre-etiqueta=%1 resposta=%2")
                                             .arg(preEtiqueta.isEmpty() ? QStringLiteral("-") : preEtiqueta,
                                                  textoResposta({resposta, entregue}));
        },
        false, m_janela.contexto());
}

QByteArray CanalServidorTcp::codificarResposta(const QString &resposta) const { return toCp1252(resposta); }

QString CanalServidorTcp::preEtiquetaDaMensagem(const QString &mensagem) const { return partesDaCaixa(mensagem).numeroCaixa; }

void CanalServidorTcp::aguardando() { status(QStringLiteral("ERP Disponível - Aguardando...")); }

void CanalServidorTcp::sincronizar() { status(QStringLiteral("Lendo Peso...")); }

int CanalServidorTcp::limiteGuardaMs() { return limiteEsperaEtiquetaMs() + 15000; }

void CanalServidorTcp::fechar(const void *dono)
{
    QObject::disconnect(m_aceite);
    // A stop or a recycle does not take the answer away from the box in flight:
    // its connection stays until that answer is written on it.
    const quint64 emAndamento = m_emAndamento.load();
    for (const quint64 id : m_conexoes.keys()) {
        const Conexao c = m_conexoes.value(id);
        if (id != emAndamento || !c.socket || c.socket->state() != QAbstractSocket::ConnectedState) {
            descartar(id);
            continue;
        }
        if (m_guardada == id)
            continue;
        m_guardada = id;
        if (c.silencio)
            c.silencio->stop();
        // No more boxes from it: what it sends now is read and dropped, and sent again elsewhere.
        c.socket->disconnect(this);
        connect(c.socket, &QTcpSocket::readyRead, this, [this, id] {
            const Conexao g = m_conexoes.value(id);
            if (g.socket && !g.socket->readAll().isEmpty())
                rastro(prefixo() + QStringLiteral("mensagem recebida durante a parada descartada"));
        });
        QTimer::singleShot(limiteGuardaMs(), this, [this, id] {
            if (m_guardada == id) {
                m_guardada = 0;
                descartar(id);
            }
        });
    }
    m_janela.fecharDispositivos(dono);  // only while this run still owns them
}

void CanalServidorTcp::encerrar(quint64 id)
{
    const Conexao c = m_conexoes.take(id);
    if (m_guardada == id)
        m_guardada = 0;
    if (!c.socket)
        return;
    c.socket->disconnect(this);
    // After what was written to it, unlike an abort.
    connect(c.socket, &QAbstractSocket::disconnected, c.socket, &QObject::deleteLater);
    c.socket->disconnectFromHost();
    if (c.socket && c.socket->state() == QAbstractSocket::UnconnectedState)
        c.socket->deleteLater();
}

} // namespace tervo
