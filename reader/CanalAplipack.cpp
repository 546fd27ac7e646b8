/*
 * Feeds box messages from an Aplipack controller to the box cycle. abrir reads host and port,
 * connects the window's shared TCP client, and wires its signals. Received bytes are split into
 * messages and pushed onto the window's return queue, and esperarCaixa takes them from there.
 * m_foraDoAr is shared by perdida, the connected handler and aguardando, so a loss is reported
 * once and the status follows the link. fechar stops the timers and undoes only the connections
 * abrir made.
 */
#include "CanalAplipack.h"

#include "CicloCaixa.h"
#include "LogEstacao.h"
#include "Portas.h"
#include "Query.h"
#include "TThreadLeitura.h"

#include <QTcpSocket>

namespace tervo {

CanalAplipack::CanalAplipack(JanelaProducao &janela) : CanalEsteira(janela)
{
    // Retries every kReconexaoMs; conectar does nothing unless the socket is unconnected, so the
    // timer may run during a live connection.
    m_reconexao.setInterval(kReconexaoMs);
    connect(&m_reconexao, &QTimer::timeout, this, &CanalAplipack::conectar);
    m_silencio.setSingleShot(true);
    m_silencio.setInterval(kSilencioMs);
    // A controller that sends no line end has its message taken when it falls
    // silent, but only once a whole layout has come: a shorter fragment waits.
    connect(&m_silencio, &QTimer::timeout, this, [this] {
        // kTamanhoMensagem is the threshold for a whole layout.
        if (m_divisor.tamanhoPendente() >= kTamanhoMensagem)
            entregar(m_divisor.esvaziar());
    });
}

CanalAplipack::~CanalAplipack()
{
    // Drops any connections abrir made that fechar has not already removed.
    for (const QMetaObject::Connection &c : std::as_const(m_ligacoes))
        QObject::disconnect(c);
}

void CanalAplipack::abrir(CicloCaixa &, db::Query &linha, const void *dono)
{
    // On the pseudo-line "TODAS" the controller is that of the user's first Aplipack line.
    const bool todas = m_janela.Q_Empresa().FieldByName(QStringLiteral("descricao")).AsString() == QLatin1String("TODAS");
    db::Query &aplipacks = m_janela.Q_ValidaTodasLinhasAplipack();
    // The line's own query is used when the Aplipack list is closed or empty.
    db::Query &origem = todas && aplipacks.Active() && !aplipacks.IsEmpty() ? aplipacks : linha;
    m_host = origem.FieldByName(QStringLiteral("host_automatizacao")).AsString().trimmed();
    m_porta = quint16(origem.FieldByName(QStringLiteral("port_automatizacao")).AsInteger());
    m_janela.assumirDispositivos(dono);
    // A missing host or port 0 warns and aborts the start; assumirDispositivos has already run by
    // then.
    if (m_host.isEmpty() || m_porta == 0) {
        m_janela.avisar(QStringLiteral("Não foi possível abrir a porta de comunicação \"")
                        + QStringLiteral("host ou porta da esteira não parametrizados"));
        throw TThreadLeitura::AbortarInicio{};
    }
    QTcpSocket &socket = m_janela.clienteEsteira();
    // Kept so that fechar can disconnect exactly these, since the socket belongs to the window.
    m_ligacoes << connect(&socket, &QTcpSocket::readyRead, this, &CanalAplipack::ler)
               << connect(&socket, &QTcpSocket::connected, this, [this] {
                      // Bytes left from an earlier connection must not become the head of the
                      // first new message.
                      m_divisor.limpar();
                      qCInfo(lcDispositivo).noquote() << QStringLiteral("Aplipack: %1 a %2:%3").arg(m_foraDoAr ? QStringLiteral("reconectado") : QStringLiteral("conectado"), m_host).arg(m_porta);
                      if (m_foraDoAr) {
                          rastro(QStringLiteral("Aplipack: conexão restabelecida com %1:%2").arg(m_host).arg(m_porta));
                          m_janela.mostrarStatus(QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack..."));
                      }
                      m_foraDoAr = false;
                  })
               << connect(&socket, &QTcpSocket::disconnected, this, [this] {
                      qCInfo(lcDispositivo).noquote() << QStringLiteral("Aplipack: desconectado de %1:%2").arg(m_host).arg(m_porta);
                      ler();  // what came before the end is still whole messages
                      // Cleared after the final read, so a fragment from the closed connection
                      // cannot prefix the next one.
                      m_divisor.limpar();
                      perdida(QStringLiteral("conexão encerrada pelo servidor"));
                  })
               << connect(&socket, &QTcpSocket::errorOccurred, this, [this, &socket](QAbstractSocket::SocketError) {
                      qCWarning(lcDispositivo).noquote() << QStringLiteral("Aplipack: erro na conexão com %1:%2: %3").arg(m_host).arg(m_porta).arg(socket.errorString());
                      perdida(socket.errorString());
                  });
    // The timer starts before the first attempt. A failed check only marks the link lost, and the
    // run goes on trying.
    m_reconexao.start();
    conectar();
    // The controller may come later: the run starts and keeps trying, and says so.
    if (!VerificarConexaoSocket(socket, [this](const QString &m) { m_janela.avisar(m); }, m_porta))
        perdida(socket.errorString());
}

void CanalAplipack::conectar()
{
    QTcpSocket &socket = m_janela.clienteEsteira();
    if (socket.state() == QAbstractSocket::UnconnectedState)
        socket.connectToHost(m_host, m_porta);
}

void CanalAplipack::perdida(const QString &motivo)
{
    // Only the first loss is logged and shown; the connected handler resets the flag. The seconds
    // use integer division, so 2500 ms would show 2 s.
    if (m_foraDoAr)
        return;
    m_foraDoAr = true;
    const QString texto = QStringLiteral("Aplipack: sem conexão com %1:%2 (%3); nova tentativa a cada %4 s")
                              .arg(m_host)
                              .arg(m_porta)
                              .arg(motivo)
                              .arg(kReconexaoMs / 1000);
    rastro(texto);
    m_janela.mostrarStatus(texto);  // UI thread: the line must not look like it waits for boxes
}

void CanalAplipack::ler()
{
    for (const QString &m : m_divisor.alimentar(m_janela.clienteEsteira().readAll()))
        entregar(m);
    if (m_divisor.descartou())
        rastro(QStringLiteral("Aplipack: dados sem fim de mensagem descartados"));
    // Restarted on every read while a message is open, so it fires kSilencioMs after the last
    // bytes arrive.
    if (m_divisor.pendente())
        m_silencio.start();
    else
        m_silencio.stop();
}

void CanalAplipack::entregar(const QString &mensagem)
{
    // esvaziar gives an empty string for an overlong message, and that is ignored here.
    if (mensagem.isEmpty())
        return;
    // A false push means the queue was full and its oldest message was dropped.
    if (!m_janela.vRetornossClientAutomatizacao().push(mensagem))
        rastro(QStringLiteral("Aplipack: fila cheia, mensagem mais antiga descartada"));
}

QString CanalAplipack::esperarCaixa(CicloCaixa &c)
{
    rastro(QStringLiteral("Aplipack"));
    QString mensagem;
    // Captured before the wait only for the trace below.
    const QString anterior = m_janela.vControleValor().value();
    // A message equal to the one taken just before is the same box sent again.
    if (!c.esperar([&] {
            // Every queued message is looked at: the wait wakes only for new ones.
            do
                mensagem = m_janela.vRetornossClientAutomatizacao().take();
            while (!mensagem.isEmpty() && mensagem == m_janela.vControleValor().value());
            return !mensagem.isEmpty();
        }))
        return {};
    rastro(QStringLiteral("Valor: ") + mensagem);
    rastro(QStringLiteral("vControleValor: ") + anterior);
    if (mensagem.contains(QLatin1String("NO LEIDO")))
        c.vERRO = textoErro(ErroEsteira::E0023);
    // Stored before any check, so a repeat of a rejected message is also skipped.
    m_janela.vControleValor().set(mensagem);
    const QString caixa = mensagem;
    // A message taken is a whole box: it is processed even when a stop is asked meanwhile.
    if (!c.vERRO.isEmpty())
        return caixa;
    const MensagemAplipack m = lerMensagemAplipack(mensagem);
    c.preEtiquetaLida = m.idAlfa;
    // An empty pre-label or seven zeros is ERROR_0001; a missing or unreadable weight is
    // ERROR_0002.
    if (m.idAlfa.isEmpty() || m.idAlfa == QLatin1String("0000000"))
        c.vERRO = textoErro(ErroEsteira::E0001);
    else if (m.pesoGramas.isEmpty())
        c.vERRO = textoErro(ErroEsteira::E0002);
    if (!c.vERRO.isEmpty())
        return caixa;
    // Any failure of the lookup is left in vERRO, and it is checked next.
    c.buscarPreEtiqueta(QStringLiteral("id_alfa"), m.idAlfa.isEmpty() ? QStringLiteral("0") : m.idAlfa);
    if (!c.vERRO.isEmpty())
        return caixa;
    c.vImprimiEtiquetaErro = int(c.q("Q_LinhaProducao").FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    const QString idPre = c.q("Q_Aux").FieldByName(QStringLiteral("id_pre_etiqueta")).AsString();
    // The pre-label id comes from Q_Aux's lookup; the product, pieces and grams come from the
    // message.
    return montar(c, camposAplipack(m, idPre), mensagem);
}

void CanalAplipack::aguardando()
{
    // While the link is down, the waiting status shows the outage instead of the ready text.
    if (m_foraDoAr)
        status(QStringLiteral("Aplipack: sem conexão com %1:%2; nova tentativa a cada %3 s")
                   .arg(m_host)
                   .arg(m_porta)
                   .arg(kReconexaoMs / 1000));
    else
        status(QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack..."));
}

void CanalAplipack::sincronizar() { status(QStringLiteral("Executando Processo...")); }

void CanalAplipack::fechar(const void *dono)
{
    // The timers stop first, so no reconnect or silence flush runs after the connections are gone.
    // The list is cleared so the destructor does not repeat the disconnects.
    m_reconexao.stop();
    m_silencio.stop();
    for (const QMetaObject::Connection &c : std::as_const(m_ligacoes))
        QObject::disconnect(c);
    m_ligacoes.clear();
    m_janela.fecharDispositivos(dono);
}

} // namespace tervo
