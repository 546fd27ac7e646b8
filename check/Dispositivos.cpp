/*
 * Probes the station's devices and turns each probe into one ItemVerificacao, which holds a pass
 * flag, a text, and a hint that is kept only on failure. Network checks briefly bind a listening
 * socket or open a client connection, then drop it. Serial checks resolve a configured name
 * through caminhoDaPorta and open it. The scale check reads until one non-blank packet framed by
 * the record's start and end characters arrives, or until a single deadline runs out. Printer
 * checks hand the work to DiagnosticarPortaImpressora, ConsultarStatusImpressora and
 * EnviarTextoImpressora and turn their outcomes into report texts; the functions share no state,
 * and each opens and closes its own socket or port.
 */
#include "Dispositivos.h"

#include "BibliotecasPrivadas.h"
#include "DbError.h"
#include "OpcCliente.h"
#include "Portas.h"
#include "PrinterOutput.h"
#include "TParametrizacaoPeriferico.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

namespace tervo::check {

namespace {

// Upper bound in milliseconds for each blocking connect or read wait. In balancaEnviaPacote the
// connect wait is also capped by the time left on the overall deadline.
constexpr int kConexaoMs = 3000;

// Builds a report item and drops the hint when ok is true. Callers can therefore always pass a
// hint, and only failures show it.
ItemVerificacao item(bool ok, const QString &texto, const QString &dica = {}) { return {ok, texto, ok ? QString() : dica}; }

/// Waits for one packet between the record's start and end characters.
QString primeiroPacote(QIODevice &dispositivo, const TParametrizacaoPeriferico &r, QDeadlineTimer prazo)
{
    // A character code of zero or below leaves that delimiter empty, so the record can leave the
    // start or the end of a packet unmarked.
    DivisorPacotes divisor;
    divisor.inicio = r.CaracterInicio > 0 ? QString(QChar(r.CaracterInicio)) : QString();
    divisor.fim = r.CaracterFim > 0 ? QString(QChar(r.CaracterFim)) : QString();
    // Each wait is capped at 200 ms, so the deadline is checked at least that often. A timed-out
    // wait just goes round the loop again instead of failing.
    while (!prazo.hasExpired()) {
        // Bytes that are already buffered, for example data that arrived together with the
        // connection, skip the wait and are read at once.
        if (dispositivo.bytesAvailable() == 0 && !dispositivo.waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 200))))
            continue;
        // Bytes are decoded as Latin-1, so each byte becomes one character. Packets that are blank
        // after trimming, such as idle whitespace between readings, are passed over, and the first
        // non-blank one is returned.
        for (const QString &pacote : divisor.alimentar(QString::fromLatin1(dispositivo.readAll())))
            if (!pacote.trimmed().isEmpty())
                return pacote;
    }
    // An empty result means only that the deadline expired. Blank packets are never returned, so
    // callers can safely treat empty as no packet.
    return {};
}

// Renders a packet for the report. Printable characters are kept, and every other character
// becomes \x followed by two zero-padded lowercase hex digits; a carriage return (code 13), for
// example, becomes "\x0d".
QString legivel(const QString &pacote)
{
    QString s;
    for (const QChar c : pacote)
        s += c.isPrint() ? QString(c) : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return s;
}

} // namespace

// Ports outside 1..65535 are reported as not configured before any bind is tried. Otherwise the
// check binds a server on every interface and closes it at once, so the port is only held for a
// moment.
ItemVerificacao portaEscutaLivre(const QString &rotulo, const QString &fornecedor, int porta)
{
    if (porta <= 0 || porta > 65535)
        return item(false, QStringLiteral("%1: porta do controlador %2 não parametrizada").arg(rotulo, fornecedor),
                    QStringLiteral("informe port_automatizacao da linha"));
    QTcpServer servidor;
    const bool livre = servidor.listen(QHostAddress::Any, quint16(porta));
    // The error text is captured here but is used only when listen failed.
    const QString erro = servidor.errorString();
    servidor.close();
    if (livre)
        return item(true, QStringLiteral("%1: porta %2 livre para o controlador %3").arg(rotulo).arg(porta).arg(fornecedor));
    return item(false, QStringLiteral("%1: porta %2 ocupada (%3)").arg(rotulo).arg(porta).arg(erro),
                QStringLiteral("outro programa escuta nela (veja com: ss -ltnp 'sport = :%1'); pare-o, ou mude "
                               "port_automatizacao da linha e do controlador")
                    .arg(porta));
}

// Binding the exact address proves it is free. If the bind fails, the address may already be held
// by the plant view's own service, which counts as a pass; a short HTTP request tells the two
// cases apart.
ItemVerificacao enderecoPainelLivre(const QString &endereco, quint16 porta)
{
    const QString onde = QStringLiteral("%1:%2").arg(endereco).arg(porta);
    QTcpServer servidor;
    if (servidor.listen(QHostAddress(endereco), porta)) {
        servidor.close();
        return item(true, QStringLiteral("painel da planta: endereço %1 livre").arg(onde));
    }
    const QString erro = servidor.errorString();
    // Taken by the plant view itself (its service running) is as it should be.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(endereco), porta);
    QByteArray resposta;
    if (socket.waitForConnected(kConexaoMs)) {
        socket.write("HEAD /painel.css HTTP/1.0\r\n\r\n");
        // Reading stops when no data arrives within kConexaoMs or once 4096 bytes have been
        // gathered. The size is tested before each read, so the last chunk can push the buffer
        // past 4096.
        while (socket.waitForReadyRead(kConexaoMs) && resposta.size() < 4096)
            resposta += socket.readAll();
    }
    // The header line must match exactly, with CRLF on both sides. If the connection fails,
    // resposta stays empty and the result is the occupied failure, carrying listen's error.
    if (resposta.contains("\r\nServer: tervo-painel\r\n"))
        return item(true, QStringLiteral("painel da planta: já escuta em %1").arg(onde));
    return item(false, QStringLiteral("painel da planta: endereço %1 ocupado (%2)").arg(onde, erro),
                QStringLiteral("outro programa escuta nele (veja com: ss -ltnp 'sport = :%1'); pare-o, ou mude "
                               "TERVO_PAINEL_ENDERECO em /etc/tervo/painel.conf")
                    .arg(porta));
}

// A blank host or an out-of-range port is reported as not configured, with no connection tried.
// The host is trimmed both for connecting and for the report text.
ItemVerificacao servidorAcessivel(const QString &rotulo, const QString &fornecedor, const QString &host, int porta)
{
    if (host.trimmed().isEmpty() || porta <= 0 || porta > 65535)
        return item(false, QStringLiteral("%1: servidor %2 não parametrizado").arg(rotulo, fornecedor),
                    QStringLiteral("informe host_automatizacao e port_automatizacao da linha"));
    QTcpSocket socket;
    socket.connectToHost(host.trimmed(), quint16(porta));
    const bool ok = socket.waitForConnected(kConexaoMs);
    // The error text is read before abort, which drops the connection immediately because nothing
    // was written.
    const QString erro = socket.errorString();
    socket.abort();
    const QString texto = QStringLiteral("%1: servidor %2 %3:%4").arg(rotulo, fornecedor, host.trimmed()).arg(porta);
    if (ok)
        return item(true, texto + QStringLiteral(" aceita conexão"));
    return item(false, texto + QStringLiteral(" não responde (%1)").arg(erro),
                QStringLiteral("ligue o controlador e confira a rede, ou corrija host_automatizacao/port_automatizacao"));
}

ItemVerificacao servidorOpcAcessivel(const QString &rotulo, const QString &servidor)
{
    // When TERVO_PASTA_OPC is set, the library is looked for in that folder. Otherwise the private
    // library path is used.
    const QString arquivo = qEnvironmentVariableIsSet("TERVO_PASTA_OPC")
                                ? QDir(qEnvironmentVariable("TERVO_PASTA_OPC")).filePath(QStringLiteral("libWTClient.so"))
                                : caminhoBibliotecaPrivada(QStringLiteral("libWTClient.so"));
    OpcCliente opc(arquivo);
    // Loading the library is checked before the server name, so a missing library is reported even
    // when no server is configured.
    if (!opc.carregada())
        return item(false, QStringLiteral("%1: cliente OPC %2 não carrega (%3)").arg(rotulo, arquivo, opc.erro()),
                    QStringLiteral("instale libWTClient.so em %1 ou indique a pasta em TERVO_PASTA_OPC")
                        .arg(QFileInfo(arquivo).absolutePath()));
    if (servidor.trimmed().isEmpty())
        return item(false, QStringLiteral("%1: servidor OPC não parametrizado").arg(rotulo),
                    QStringLiteral("informe plc_tag_server nos parâmetros da estação"));
    // The connection is always closed straight away; only whether the connect succeeded goes into
    // the item.
    const bool ok = opc.ConectaServidorOPC(servidor);
    opc.Desconectar();
    if (ok)
        return item(true, QStringLiteral("%1: servidor OPC %2 aceita conexão").arg(rotulo, servidor));
    return item(false, QStringLiteral("%1: servidor OPC %2 recusou a conexão").arg(rotulo, servidor),
                QStringLiteral("confira se o servidor OPC está no ar e o nome em plc_tag_server"));
}

ItemVerificacao portaSerialResolvida(const QString &rotulo, const QString &nome)
{
    if (nome.trimmed().isEmpty())
        return item(false, QStringLiteral("%1: porta não parametrizada").arg(rotulo),
                    QStringLiteral("informe a porta nos parâmetros da estação"));
    // The trimmed name goes through the alias folder lookup. If the resulting path exists, the
    // pass text shows its canonical path with symlinks followed.
    const QString caminho = caminhoDaPorta(nome.trimmed());
    if (QFileInfo::exists(caminho))
        return item(true, QStringLiteral("%1: porta %2 -> %3").arg(rotulo, nome, QFileInfo(caminho).canonicalFilePath()));
    // An absolute device path that does not exist is reported as a missing device rather than a
    // missing alias, so the hint differs.
    if (nome.startsWith(u'/'))
        return item(false, QStringLiteral("%1: dispositivo %2 não existe").arg(rotulo, nome),
                    QStringLiteral("ligue o dispositivo ou corrija a porta nos parâmetros da estação"));
    return item(false, QStringLiteral("%1: porta %2 sem apelido (%3 não existe)").arg(rotulo, nome, caminho),
                QStringLiteral("crie o apelido: ln -s /dev/ttyUSB0 %1 (pasta de apelidos: TERVO_PASTA_PORTAS, "
                               "padrão /etc/tervo/portas)")
                    .arg(caminho));
}

ItemVerificacao portaSerialAbre(const QString &rotulo, const QString &nome)
{
    // This only asks whether PortaDisponivel accepts the trimmed name. Verificacao calls it only
    // after portaSerialResolvida has passed.
    if (PortaDisponivel(nome.trimmed()))
        return item(true, QStringLiteral("%1: porta %2 abre").arg(rotulo, nome));
    return item(false, QStringLiteral("%1: porta %2 não abre").arg(rotulo, nome),
                QStringLiteral("feche o programa que a usa, ou dê acesso ao usuário (grupo dialout)"));
}

ItemVerificacao balancaEnviaPacote(const TParametrizacaoPeriferico &r, int esperaMs)
{
    // One deadline covers both connecting and reading, so a slow connect shortens the time left to
    // listen for a packet.
    const QDeadlineTimer prazo(esperaMs);
    // The wait is shown in seconds with up to three significant digits; 2500 ms, for example, is
    // shown as "2.5".
    const QString segundos = QString::number(esperaMs / 1000.0, 'g', 3);
    // Only the value "I" selects a network scale; any other value is treated as a serial port.
    if (r.balancaComunicacao == QLatin1String("I")) {
        const QString destino = r.balancaIP.trimmed() + u':' + QString::number(r.balancaIpPorta);
        QTcpSocket socket;
        socket.connectToHost(r.balancaIP.trimmed(), quint16(r.balancaIpPorta));
        // The connect waits at most kConexaoMs and never past the overall deadline.
        if (!socket.waitForConnected(int(qMin<qint64>(prazo.remainingTime(), kConexaoMs))))
            return item(false, QStringLiteral("balança de rede %1 não responde (%2)").arg(destino, socket.errorString()),
                        QStringLiteral("ligue a balança e confira a rede, ou corrija o IP e a porta do item da balança"));
        const QString pacote = primeiroPacote(socket, r, prazo);
        socket.abort();
        if (pacote.isEmpty())
            return item(false, QStringLiteral("balança de rede %1 não enviou pacote em %2 s").arg(destino, segundos),
                        QStringLiteral("confira a configuração de transmissão contínua da balança"));
        return item(true, QStringLiteral("balança de rede %1 enviou \"%2\"").arg(destino, legivel(pacote)));
    }
    QSerialPort porta;
    // The configured name is resolved through the alias folder, the same way portaSerialResolvida
    // does it.
    porta.setPortName(caminhoDaPorta(r.PortaComunicacao.trimmed()));
    if (!porta.open(QIODevice::ReadOnly))
        return item(false, QStringLiteral("balança: porta %1 não abre para leitura").arg(r.PortaComunicacao),
                    QStringLiteral("feche o programa que a usa, ou dê acesso ao usuário (grupo dialout)"));
    // The scale's line settings are applied only after the port has opened and before reading
    // starts.
    aplicarConfiguracaoBalanca(porta, r);
    const QString pacote = primeiroPacote(porta, r, prazo);
    porta.close();
    if (pacote.isEmpty())
        return item(false, QStringLiteral("balança: nenhum pacote em %1 s na porta %2").arg(segundos, r.PortaComunicacao),
                    QStringLiteral("ligue a balança, confira o cabo e a velocidade (%1 bit/s) e os caracteres de "
                                   "início e fim do pacote")
                        .arg(r.BitsSegundos));
    return item(true, QStringLiteral("balança: porta %1 enviou \"%2\"").arg(r.PortaComunicacao, legivel(pacote)));
}

ItemVerificacao impressoraAcessivel(const QString &rotulo, const QString &porta)
{
    using Forma = DiagnosticoImpressora::Forma;
    const DiagnosticoImpressora d = DiagnosticarPortaImpressora(porta);
    // Each diagnosed form gets its own pass and fail texts and hint. Invalida breaks out to the
    // generic failure below, which uses the diagnosis reason.
    switch (d.forma) {
    case Forma::Cups:
        return d.ok ? item(true, QStringLiteral("%1 %2: impressora padrão do CUPS \"%3\"").arg(rotulo, porta, d.destino))
                    : item(false, QStringLiteral("%1 %2: %3").arg(rotulo, porta, d.motivo),
                           QStringLiteral("defina a impressora padrão (lpoptions -d FILA) ou use tcp://IP:9100"));
    case Forma::Rede:
        return d.ok ? item(true, QStringLiteral("%1 %2: aceita conexão").arg(rotulo, porta))
                    : item(false, QStringLiteral("%1 %2: não responde (%3)").arg(rotulo, porta, d.motivo),
                           QStringLiteral("ligue a impressora e confira a rede, ou corrija o endereço"));
    case Forma::Pasta:
        return d.ok ? item(true, QStringLiteral("%1 %2: pasta gravável").arg(rotulo, porta))
                    : item(false, QStringLiteral("%1 %2: pasta sem permissão de escrita").arg(rotulo, porta),
                           QStringLiteral("dê permissão de escrita ao usuário da estação"));
    case Forma::Arquivo:
        return d.ok ? item(true, QStringLiteral("%1 %2: dispositivo %3 presente").arg(rotulo, porta, d.destino))
                    : item(false, QStringLiteral("%1 %2: %3 %4").arg(rotulo, porta, d.destino, d.motivo),
                           QStringLiteral("ligue a impressora, crie o apelido na pasta de apelidos de portas, ou "
                                          "corrija a porta"));
    case Forma::Invalida:
        break;
    }
    return item(false, QStringLiteral("%1 \"%2\": %3").arg(rotulo, porta, d.motivo),
                QStringLiteral("use TSPRN (CUPS), tcp://IP:9100, uma pasta ou um dispositivo"));
}

std::optional<ItemVerificacao> statusImpressora(const QString &rotulo, const QString &porta)
{
    if (!porta.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return std::nullopt;
    QString motivo;
    const std::optional<StatusZebra> status = ConsultarStatusImpressora(porta, &motivo);
    // No answer is reported as a pass, because labels are still sent when the status is unknown.
    // Only a status whose falha() is true fails.
    if (!status)
        return item(true, QStringLiteral("%1 %2: %3 (não respondeu a ~HS; as etiquetas seguem)").arg(rotulo, porta, motivo));
    if (!status->falha())
        return item(true, QStringLiteral("%1 %2: status %3").arg(rotulo, porta, status->descricao()));
    return item(false, QStringLiteral("%1 %2: status %3").arg(rotulo, porta, status->descricao()),
                QStringLiteral("coloque papel e ribbon, feche a cabeça, tire a pausa; as caixas são rejeitadas até "
                               "ela ficar pronta"));
}

ItemVerificacao etiquetaDeTeste(const QString &rotulo, const QString &porta)
{
    try {
        // A small ZPL label whose second line prints the port text passed in through %1.
        EnviarTextoImpressora(QStringLiteral("^XA^CI28^FO30,30^A0N,36,36^FDTERVO - etiqueta de teste^FS"
                                             "^FO30,80^A0N,28,28^FD%1^FS^XZ")
                                  .arg(porta),
                              porta);
        return item(true, QStringLiteral("%1 %2: etiqueta de teste enviada").arg(rotulo, porta));
    } catch (const db::Error &e) {
        return item(false, QStringLiteral("%1 %2: etiqueta de teste falhou (%3)").arg(rotulo, porta, e.message()),
                    QStringLiteral("confira a impressora"));
    }
}

} // namespace tervo::check
