#include "PrinterOutput.h"

#include "ConexoesImpressora.h"
#include "Cp1252.h"
#include "CupsJob.h"
#include "DbError.h"
#include "EntregaTcp.h"
#include "InterrupcaoImpressao.h"
#include "LogEstacao.h"
#include "PastaEtiquetas.h"
#include "Portas.h"
#include "RegistroEnvios.h"
#include "StatusZebra.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tervo {

namespace {

enum class Etapa { Conexao, Abertura, Envio, Fechamento };

/// A step that failed and why, for the log (the operator's message names only the step).
struct Falha {
    Etapa etapa;
    QString causa;
    QString mensagem = {};  ///< the operator's text when the step's own does not say it
};
using Falhas = std::vector<Falha>;

QString causaDoSistema(int erro) { return QString::fromLocal8Bit(std::strerror(erro)); }

QString causaInterrompida() { return QStringLiteral("etiqueta abandonada pela estação"); }
QString causaParada() { return QStringLiteral("a impressora parou de receber"); }

constexpr int kConnectTimeoutMs = 3000;  // a dead printer is an error, not a hang
constexpr int kWriteTimeoutMs = 5000;     // without progress
constexpr int kFatiaMs = 100;             // how soon a stopped run lets go of the printer
constexpr int kStatusMs = 1000;           // a printer that answers ~HS does so at once

/// The printer's address, the name looked up within `ms` (a blocking look-up
/// could hang on a dead name server far beyond the connect time-out).
QHostAddress enderecoComPrazo(const QString &host, int ms)
{
    const QHostAddress literal(host);
    if (!literal.isNull())
        return literal;
    QEventLoop espera;
    QHostAddress achado;
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    const int id = QHostInfo::lookupHost(host, &espera, [&](const QHostInfo &info) {
        if (!info.addresses().isEmpty())
            achado = info.addresses().constFirst();
        espera.quit();
    });
    espera.exec();
    QHostInfo::abortHostLookup(id);
    return achado;
}

QString mensagemEtapa(Etapa e, const QString &porta)
{
    switch (e) {
    case Etapa::Conexao:
        return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !");
    case Etapa::Abertura:
        return QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !");
    case Etapa::Envio:
        return QStringLiteral("Problemas ao enviar dados para a impressora !");
    case Etapa::Fechamento:
        return QStringLiteral("Problemas ao fechar a conexão com a impressora !");
    }
    return {};
}

/// A new connection to the printer, within the connect time-out and letting
/// go at once when the run is stopped; null, with `causa`, when it cannot be opened.
std::unique_ptr<QTcpSocket> conectar(const QUrl &url, QString &causa)
{
    QElapsedTimer relogio;
    relogio.start();
    const QHostAddress endereco = enderecoComPrazo(url.host(), kConnectTimeoutMs);
    if (endereco.isNull()) {
        causa = QStringLiteral("endereço %1 não encontrado").arg(url.host());
        return nullptr;
    }
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(endereco, quint16(url.port(9100)));
    while (!socket->waitForConnected(kFatiaMs)) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            causa = socket->errorString();
            return nullptr;
        }
        if (relogio.elapsed() >= kConnectTimeoutMs || InterrupcaoImpressao::solicitada()) {
            causa = InterrupcaoImpressao::solicitada()
                        ? causaInterrompida()
                        : QStringLiteral("sem conexão em %1 s").arg(kConnectTimeoutMs / 1000);
            return nullptr;
        }
    }
    // A label's last partial segment must not wait for the printer's delayed
    // acknowledgement of the one before: each label waits for its own.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

/// Writes the whole label; gives up when the printer stops taking data or the
/// run is stopped. Returns why it did not finish; empty when it did.
QString escreverTcp(QTcpSocket &socket, const QByteArray &dados)
{
    // A kept connection has no connect step in which a stop could be seen.
    if (InterrupcaoImpressao::solicitada())
        return causaInterrompida();
    qint64 escrito = socket.write(dados);
    QElapsedTimer parado;
    parado.start();
    while (escrito >= 0 && socket.bytesToWrite() > 0) {
        const qint64 antes = socket.bytesToWrite();
        socket.waitForBytesWritten(kFatiaMs);
        if (socket.bytesToWrite() < antes)
            parado.restart();
        if (socket.state() != QAbstractSocket::ConnectedState)
            return socket.errorString();
        if (parado.elapsed() >= kWriteTimeoutMs)
            return causaParada();
        if (InterrupcaoImpressao::solicitada())
            return causaInterrompida();
    }
    return escrito == dados.size() ? QString() : socket.errorString();
}

/// Waits until the printer's TCP has acknowledged the whole label. A printer
/// switched off or unplugged under an open connection takes nothing, while our
/// send buffer takes several labels: without this they would count as printed.
/// Gives up after the write time-out without progress, or when the run is
/// stopped. Returns why it was not acknowledged; empty when it was.
QString confirmadaPelaImpressora(const QTcpSocket &socket)
{
    const int fd = int(socket.socketDescriptor());
    QElapsedTimer parado;
    parado.start();
    int antes = -1;
    for (std::chrono::microseconds pausa(20);; pausa = std::min(2 * pausa, std::chrono::microseconds(2000))) {
        const int resta = naoConfirmados(fd);
        if (resta == 0)
            return {};
        if (resta < 0)
            return QStringLiteral("conexão perdida antes da confirmação da impressora");
        // A stop cuts a label short only while part of it is still ours: once
        // all of it went out, the printer may have it whole, and the answer
        // must say what the printer got.
        if (InterrupcaoImpressao::solicitada() && naoEnviados(fd) != 0)
            return causaInterrompida();
        if (antes < 0 || resta < antes)
            parado.restart();
        else if (parado.elapsed() >= kWriteTimeoutMs)
            return QStringLiteral("a impressora não confirmou a etiqueta");
        antes = resta;
        std::this_thread::sleep_for(pausa);
    }
}

/// Asks the printer for its host status on an open connection; nothing when
/// it does not answer in time (not a Zebra, or one that ignores ~HS).
std::optional<StatusZebra> perguntarStatus(QTcpSocket &socket)
{
    if (InterrupcaoImpressao::solicitada())
        return std::nullopt;
    socket.write(kPedidoStatusZebra);
    QElapsedTimer relogio;
    relogio.start();
    QByteArray resposta;
    while (relogio.elapsed() < kStatusMs && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(kFatiaMs);
        else
            socket.waitForReadyRead(kFatiaMs);
        resposta += socket.readAll();
        if (std::optional<StatusZebra> status = lerStatusZebra(resposta))
            return status;
        if (InterrupcaoImpressao::solicitada())
            break;
    }
    return std::nullopt;
}

QString textoStatus(const std::optional<StatusZebra> &status)
{
    return status ? status->descricao() : QStringLiteral("status desconhecido");
}

/// Asks the kept printer when its last answer is stale and tells a change in the station log.
void atualizarStatus(ConexoesImpressora &mantidas, const QString &destino, QTcpSocket &socket)
{
    const std::optional<StatusZebra> antes = mantidas.status(destino);
    const bool primeira = !mantidas.perguntada(destino);
    const std::optional<StatusZebra> agora = perguntarStatus(socket);
    mantidas.anotarStatus(destino, agora);
    if (primeira || textoStatus(antes) != textoStatus(agora))
        qCInfo(lcDispositivo).noquote() << QStringLiteral("Impressora %1: %2").arg(destino, textoStatus(agora));
}

Falhas enviarTcp(const QString &porta, const QByteArray &dados, bool conferirStatus)
{
    const QUrl url(porta);
    if (!url.isValid() || url.host().isEmpty())
        return {{Etapa::Conexao, QStringLiteral("endereço inválido")}};
    ConexoesImpressora *mantidas = ConexoesImpressora::atual();
    const QString destino = url.host().toLower() + u':' + QString::number(url.port(9100));
    // A kept connection found closed is replaced before anything is written to
    // it; once a label's bytes went out, a failure is that label's and it is
    // not sent again (the printer may have printed part of it).
    std::unique_ptr<QTcpSocket> socket = mantidas ? mantidas->tomar(destino) : nullptr;
    QString causa;
    if (!socket && !(socket = conectar(url, causa))) {
        if (mantidas)
            mantidas->anotarEtiqueta(destino, false);
        return {{Etapa::Abertura, causa}};
    }
    // Only a ZPL printer is asked: another kind could print the question as text.
    const bool zpl = dados.contains("^XA");
    if (mantidas && zpl && (conferirStatus || mantidas->precisaStatus(destino, mantidas->ocioso()))) {
        atualizarStatus(*mantidas, destino, *socket);
        // A paused printer, or one without paper, takes a label and prints nothing.
        if (const std::optional<StatusZebra> status = mantidas->status(destino); status && status->falha()) {
            mantidas->devolver(destino, std::move(socket));
            return {{Etapa::Envio, status->descricao(), status->mensagemFalha()}};
        }
    } else if (conferirStatus && zpl) {
        if (const std::optional<StatusZebra> status = perguntarStatus(*socket); status && status->falha()) {
            socket->abort();
            return {{Etapa::Envio, status->descricao(), status->mensagemFalha()}};
        }
    }
    causa = escreverTcp(*socket, dados);
    if (causa.isEmpty())
        causa = confirmadaPelaImpressora(*socket);
    if (mantidas)
        mantidas->anotarEtiqueta(destino, causa.isEmpty());
    if (!causa.isEmpty()) {
        // A printer that stopped reading would hold a graceful close as long again.
        socket->abort();
        return {{Etapa::Envio, causa}};
    }
    if (mantidas) {
        mantidas->devolver(destino, std::move(socket));
        return {};
    }
    Falhas falhas;
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState && !socket->waitForDisconnected(kWriteTimeoutMs))
        falhas.push_back({Etapa::Fechamento, QStringLiteral("sem fechamento em %1 s").arg(kWriteTimeoutMs / 1000)});
    return falhas;
}

/// Writes all of `dados` to the open descriptor, waiting at most `kWriteTimeoutMs`
/// for a device that stops taking data (a printer that is off or jammed).
/// Returns why it did not finish; empty when it did.
QString escreverComPrazo(int fd, const QByteArray &dados)
{
    QElapsedTimer relogio;
    relogio.start();
    qsizetype feito = 0;
    while (feito < dados.size()) {
        if (InterrupcaoImpressao::solicitada())
            return causaInterrompida();
        const ssize_t n = ::write(fd, dados.constData() + feito, size_t(dados.size() - feito));
        if (n > 0) {
            feito += n;
            relogio.restart();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return causaDoSistema(errno);
        const qint64 resta = kWriteTimeoutMs - relogio.elapsed();
        if (resta <= 0)
            return causaParada();
        pollfd espera{fd, POLLOUT, 0};
        const int r = ::poll(&espera, 1, int(std::min<qint64>(resta, kFatiaMs)));
        if (r < 0 && errno != EINTR)
            return causaDoSistema(errno);
        if (r > 0 && (espera.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return QStringLiteral("o dispositivo fechou ou falhou");
    }
    return {};
}

Falhas enviarArquivo(const QString &destino, const QByteArray &dados)
{
    int fd = -1;
    QString caminho = destino;
    if (QFileInfo(destino).isDir()) {
        // A folder as port: one new file per label, so nothing is overwritten.
        const ArquivoEtiqueta novo = criarArquivoEtiqueta(destino);
        fd = novo.fd;
        caminho = novo.caminho;
        if (fd < 0)
            return {{Etapa::Abertura, causaDoSistema(novo.erro) + QStringLiteral(" (") + caminho + u')'}};
    } else {
        // Never blocks on open (a serial line without carrier, a pipe nobody reads).
        const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (QFileInfo(destino).isFile() ? O_TRUNC : 0);
        fd = ::open(QFile::encodeName(destino).constData(), flags, 0644);
        if (fd < 0)
            return {{Etapa::Abertura, causaDoSistema(errno) + QStringLiteral(" (") + destino + u')'}};
    }
    Falhas falhas;
    if (const QString causa = escreverComPrazo(fd, dados); !causa.isEmpty()) {
        falhas.push_back({Etapa::Envio, causa + QStringLiteral(" (") + caminho + u')'});
        if (::isatty(fd))
            ::tcflush(fd, TCOFLUSH);  // or closing would wait for the stuck output to drain
    }
    if (::close(fd) != 0 && falhas.empty())
        falhas.push_back({Etapa::Fechamento, causaDoSistema(errno) + QStringLiteral(" (") + caminho + u')'});
    return falhas;
}

/// Where a port name writes to: an existing absolute path as it is; a bare
/// name (LPT1, ZEBRA) through the port alias folder, as serial ports are
/// found. Anything else (a Windows share, a drive path, a relative path, a
/// device that is not there) has no place to go.
std::optional<QString> destinoArquivo(const QString &nome)
{
    if (nome.startsWith(u'/'))
        return QFileInfo::exists(nome) ? std::optional<QString>(nome) : std::nullopt;
    static const QRegularExpression nomeSimples(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!nomeSimples.match(nome).hasMatch() || nome.startsWith(u'.'))
        return std::nullopt;
    for (const QString &n : {nome, nome.toUpper()}) {
        const QString alias = caminhoDaPorta(n);
        if (QFileInfo::exists(alias))
            return alias;
    }
    return std::nullopt;
}

Falhas enviarImpressoraPadrao(const QString &porta, const QByteArray &dados)
{
    const CupsResultado r = imprimirNoCups(QString(), dados, false, QStringLiteral("Etiqueta ") + porta);
    const QString causa = QStringLiteral("CUPS, código %1").arg(r.codigo);
    switch (r.falha) {
    case CupsResultado::Etapa::Nenhuma:
        return {};
    case CupsResultado::Etapa::Impressora:
        return {{Etapa::Conexao, QStringLiteral("o CUPS não tem impressora padrão")}};
    case CupsResultado::Etapa::Job:
        return {{Etapa::Abertura, causa}};
    case CupsResultado::Etapa::Transferencia:
        return {{Etapa::Envio, causa}};
    case CupsResultado::Etapa::Escalonamento:
        return {{Etapa::Fechamento, causa}};
    }
    return {};
}

bool ehImpressoraPadrao(const QString &nome, bool prnEhPadrao)
{
    return nome.compare(QLatin1String("TSPRN"), Qt::CaseInsensitive) == 0
           || (prnEhPadrao && nome.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0);
}

bool ehRede(const QString &nome) { return nome.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive); }

Falhas enviarPorta(const QString &porta, const QByteArray &dados, bool prnEhPadrao, bool conferirStatus)
{
    if (InterrupcaoImpressao::solicitada())
        return {{Etapa::Envio, causaInterrompida()}};  // the caller gave the box up: nothing may print for it now
    const QString nome = porta.trimmed();
    if (ehImpressoraPadrao(nome, prnEhPadrao))
        return enviarImpressoraPadrao(nome, dados);
    if (ehRede(nome))
        return enviarTcp(nome, dados, conferirStatus);
    if (nome.isEmpty())
        return {{Etapa::Conexao, QStringLiteral("porta não informada")}};
    const std::optional<QString> destino = destinoArquivo(nome);
    if (!destino)
        return {{Etapa::Abertura, QStringLiteral("porta não encontrada")}};
    return enviarArquivo(*destino, dados);
}

/// Sends, and logs each failure with its cause: the operator's message says
/// which step failed, the station log says why.
QString mensagemFalha(const Falha &f, const QString &porta)
{
    return f.mensagem.isEmpty() ? mensagemEtapa(f.etapa, porta) : f.mensagem;
}

Falhas enviar(const QString &porta, const QByteArray &dados, bool prnEhPadrao, bool conferirStatus = false)
{
    Falhas falhas = enviarPorta(porta, dados, prnEhPadrao, conferirStatus);
    for (const Falha &f : falhas)
        qCWarning(lcDispositivo).noquote() << QStringLiteral("Etiqueta não impressa na porta %1: %2 %3")
                                                  .arg(porta, mensagemFalha(f, porta), f.causa);
    RegistroEnvios::anotar({porta.trimmed(), dados, falhas.empty(),
                            falhas.empty() ? QString()
                                           : mensagemFalha(falhas.front(), porta) + QStringLiteral(" (")
                                                 + falhas.front().causa + u')'});
    return falhas;
}

} // namespace

DiagnosticoImpressora DiagnosticarPortaImpressora(const QString &porta)
{
    using Forma = DiagnosticoImpressora::Forma;
    DiagnosticoImpressora d;
    const QString nome = porta.trimmed();
    if (ehImpressoraPadrao(nome, false)) {
        d.forma = Forma::Cups;
        const std::optional<QString> fila = destinoCups(QString());
        d.ok = fila.has_value();
        d.destino = fila.value_or(QString());
        if (!d.ok)
            d.motivo = QStringLiteral("o CUPS não tem impressora padrão");
        return d;
    }
    if (ehRede(nome)) {
        d.forma = Forma::Rede;
        const QUrl url(nome);
        if (!url.isValid() || url.host().isEmpty()) {
            d.motivo = QStringLiteral("endereço inválido");
            return d;
        }
        d.destino = url.host() + u':' + QString::number(url.port(9100));
        QTcpSocket socket;
        socket.connectToHost(url.host(), quint16(url.port(9100)));
        d.ok = socket.waitForConnected(kConnectTimeoutMs);
        if (!d.ok)
            d.motivo = socket.errorString();
        socket.abort();
        return d;
    }
    if (nome.isEmpty()) {
        d.motivo = QStringLiteral("porta não informada");
        return d;
    }
    const std::optional<QString> destino = destinoArquivo(nome);
    d.destino = destino.value_or(nome.startsWith(u'/') ? nome : caminhoDaPorta(nome));
    if (!destino) {
        d.forma = Forma::Arquivo;
        d.motivo = nome.startsWith(u'/') || !nome.contains(u'\\') ? QStringLiteral("não existe")
                                                                    : QStringLiteral("forma de porta não suportada");
        return d;
    }
    const bool pasta = QFileInfo(*destino).isDir();
    d.forma = pasta ? Forma::Pasta : Forma::Arquivo;
    d.ok = ::access(QFile::encodeName(*destino).constData(), pasta ? (W_OK | X_OK) : W_OK) == 0;
    if (!d.ok)
        d.motivo = QStringLiteral("sem permissão de escrita");
    return d;
}

void EnviarTextoImpressora(const QString &texto, const QString &porta)
{
    if (texto.trimmed().isEmpty())
        return;
    EnviarBytesImpressora(BytesEtiqueta(texto), porta);
}

QByteArray BytesEtiqueta(const QString &texto) { return texto.toUtf8() + "\r\n"; }

void EnviarBytesImpressora(const QByteArray &dados, const QString &porta, bool conferirStatus)
{
    if (dados.trimmed().isEmpty())
        return;
    const Falhas falhas = enviar(porta, dados, false, conferirStatus);
    if (!falhas.empty())
        throw db::Error(mensagemFalha(falhas.front(), porta));
}

std::optional<StatusZebra> ConsultarStatusImpressora(const QString &porta, QString *motivo)
{
    const QString nome = porta.trimmed();
    const QUrl url(nome);
    if (!ehRede(nome) || !url.isValid() || url.host().isEmpty()) {
        if (motivo)
            *motivo = QStringLiteral("não é uma impressora de rede");
        return std::nullopt;
    }
    const QString destino = url.host().toLower() + u':' + QString::number(url.port(9100));
    ConexoesImpressora *mantidas = ConexoesImpressora::atual();
    std::unique_ptr<QTcpSocket> socket = mantidas ? mantidas->tomar(destino) : nullptr;
    QString causa;
    if (!socket && !(socket = conectar(url, causa))) {
        if (motivo)
            *motivo = causa;
        return std::nullopt;
    }
    std::optional<StatusZebra> status;
    if (mantidas) {
        atualizarStatus(*mantidas, destino, *socket);
        status = mantidas->status(destino);
        mantidas->devolver(destino, std::move(socket));
    } else {
        status = perguntarStatus(*socket);
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(kFatiaMs);
    }
    if (!status && motivo)
        *motivo = textoStatus(status);
    return status;
}

bool ImprimirArquivoPorta(const QString &arquivo, const QString &porta, const MostrarMensagemFn &mostrar)
{
    bool falhou = false;
    const auto aviso = [&](const QString &m) {
        falhou = true;
        mostrar(m, 20, true);
    };
    if (!QFileInfo::exists(arquivo))
        return true;
    QString texto;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        aviso(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
    } else {
        const QByteArray bruto = f.readAll();
        if (f.error() != QFileDevice::NoError)
            aviso(QStringLiteral("Problemas ao ler o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
        for (const QByteArray &linha : bruto.split('\n'))
            texto += fromCp1252(linha.endsWith('\r') ? linha.chopped(1) : linha);
    }
    if (!texto.isEmpty()) {
        for (const Falha &f : enviar(porta, toCp1252(texto) + "\r\n", true))
            aviso(mensagemFalha(f, porta));
    }
    return falhou;
}

bool ImprimirArquivoSpool(const QString &arquivo, const QString &impressora, const MostrarMensagemFn &mostrar)
{
    const auto ler = [](const QString &caminho, QByteArray *dados) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        *dados = f.readAll();
        return f.error() == QFileDevice::NoError;
    };
    const CupsResultado r = imprimirNoCups(impressora, {}, true, QFileInfo(arquivo).fileName(), ler, arquivo);
    const QString codigo = QStringLiteral("\r\rCódigo Técnico do Erro => ") + QString::number(r.codigo);
    // Kept as the spooler got it, for the label archive, like a label sent to a port.
    QByteArray dados;
    ler(arquivo, &dados);
    RegistroEnvios::anotar({impressora.isEmpty() ? QStringLiteral("TSPRN") : impressora, dados, r.ok(),
                            r.ok() ? QString() : QStringLiteral("CUPS, código %1").arg(r.codigo)});
    switch (r.falha) {
    case CupsResultado::Etapa::Nenhuma:
        return true;
    case CupsResultado::Etapa::Impressora:
        mostrar(QStringLiteral("Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                               "impressão diretamente para porta da Impressora selecionando por exemplo a porta "
                               "\"LPT1\"!"),
                9, true);
        break;
    case CupsResultado::Etapa::Job:
        mostrar(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") + codigo, 9, true);
        break;
    case CupsResultado::Etapa::Transferencia:
        mostrar(QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!") + codigo, 9, true);
        break;
    case CupsResultado::Etapa::Escalonamento:
        mostrar(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") + codigo, 9, true);
        break;
    }
    return false;
}

} // namespace tervo
