#include "PrinterOutput.h"

#include "ConexoesImpressora.h"
#include "Cp1252.h"
#include "CupsJob.h"
#include "DbError.h"
#include "EntregaTcp.h"
#include "InterrupcaoImpressao.h"
#include "Portas.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tervo {

namespace {

enum class Etapa { Conexao, Abertura, Envio, Fechamento };

constexpr int kConnectTimeoutMs = 3000;  // a dead printer is an error, not a hang
constexpr int kWriteTimeoutMs = 5000;     // without progress
constexpr int kFatiaMs = 100;             // how soon a stopped run lets go of the printer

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
/// go at once when the run is stopped; null when it cannot be opened.
std::unique_ptr<QTcpSocket> conectar(const QUrl &url)
{
    QElapsedTimer relogio;
    relogio.start();
    const QHostAddress endereco = enderecoComPrazo(url.host(), kConnectTimeoutMs);
    if (endereco.isNull())
        return nullptr;
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(endereco, quint16(url.port(9100)));
    while (!socket->waitForConnected(kFatiaMs)) {
        if (socket->state() == QAbstractSocket::UnconnectedState || relogio.elapsed() >= kConnectTimeoutMs
            || InterrupcaoImpressao::solicitada())
            return nullptr;
    }
    // A label's last partial segment must not wait for the printer's delayed
    // acknowledgement of the one before: each label waits for its own.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

/// Writes the whole label; gives up when the printer stops taking data or the run is stopped.
bool escreverTcp(QTcpSocket &socket, const QByteArray &dados)
{
    // A kept connection has no connect step in which a stop could be seen.
    if (InterrupcaoImpressao::solicitada())
        return false;
    qint64 escrito = socket.write(dados);
    QElapsedTimer parado;
    parado.start();
    while (escrito >= 0 && socket.bytesToWrite() > 0) {
        const qint64 antes = socket.bytesToWrite();
        socket.waitForBytesWritten(kFatiaMs);
        if (socket.bytesToWrite() < antes)
            parado.restart();
        if (socket.state() != QAbstractSocket::ConnectedState || parado.elapsed() >= kWriteTimeoutMs
            || InterrupcaoImpressao::solicitada())
            return false;
    }
    return escrito == dados.size();
}

/// Waits until the printer's TCP has acknowledged the whole label. A printer
/// switched off or unplugged under an open connection takes nothing, while our
/// send buffer takes several labels: without this they would count as printed.
/// Gives up after the write time-out without progress, or when the run is stopped.
bool confirmadaPelaImpressora(const QTcpSocket &socket)
{
    const int fd = int(socket.socketDescriptor());
    QElapsedTimer parado;
    parado.start();
    int antes = -1;
    for (std::chrono::microseconds pausa(20);; pausa = std::min(2 * pausa, std::chrono::microseconds(2000))) {
        const int resta = naoConfirmados(fd);
        if (resta == 0)
            return true;
        if (resta < 0)
            return false;
        // A stop cuts a label short only while part of it is still ours: once
        // all of it went out, the printer may have it whole, and the answer
        // must say what the printer got.
        if (InterrupcaoImpressao::solicitada() && naoEnviados(fd) != 0)
            return false;
        if (antes < 0 || resta < antes)
            parado.restart();
        else if (parado.elapsed() >= kWriteTimeoutMs)
            return false;
        antes = resta;
        std::this_thread::sleep_for(pausa);
    }
}

std::vector<Etapa> enviarTcp(const QString &porta, const QByteArray &dados)
{
    const QUrl url(porta);
    if (!url.isValid() || url.host().isEmpty())
        return {Etapa::Conexao};
    ConexoesImpressora *mantidas = ConexoesImpressora::atual();
    const QString destino = url.host().toLower() + u':' + QString::number(url.port(9100));
    // A kept connection found closed is replaced before anything is written to
    // it; once a label's bytes went out, a failure is that label's and it is
    // not sent again (the printer may have printed part of it).
    std::unique_ptr<QTcpSocket> socket = mantidas ? mantidas->tomar(destino) : nullptr;
    if (!socket && !(socket = conectar(url)))
        return {Etapa::Abertura};
    if (!escreverTcp(*socket, dados) || !confirmadaPelaImpressora(*socket)) {
        // A printer that stopped reading would hold a graceful close as long again.
        socket->abort();
        return {Etapa::Envio};
    }
    if (mantidas) {
        mantidas->devolver(destino, std::move(socket));
        return {};
    }
    std::vector<Etapa> falhas;
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState && !socket->waitForDisconnected(kWriteTimeoutMs))
        falhas.push_back(Etapa::Fechamento);
    return falhas;
}

/// Writes all of `dados` to the open descriptor, waiting at most `kWriteTimeoutMs`
/// for a device that stops taking data (a printer that is off or jammed).
bool escreverComPrazo(int fd, const QByteArray &dados)
{
    QElapsedTimer relogio;
    relogio.start();
    qsizetype feito = 0;
    while (feito < dados.size()) {
        if (InterrupcaoImpressao::solicitada())
            return false;
        const ssize_t n = ::write(fd, dados.constData() + feito, size_t(dados.size() - feito));
        if (n > 0) {
            feito += n;
            relogio.restart();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const qint64 resta = kWriteTimeoutMs - relogio.elapsed();
        if (resta <= 0)
            return false;
        pollfd espera{fd, POLLOUT, 0};
        const int r = ::poll(&espera, 1, int(std::min<qint64>(resta, kFatiaMs)));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (espera.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
    }
    return true;
}

std::vector<Etapa> enviarArquivo(QString caminho, const QByteArray &dados)
{
    // Never blocks on open (a serial line without carrier, a pipe nobody reads).
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    const QFileInfo info(caminho);
    if (info.isDir()) {
        // A folder as port: one file per label, so nothing is overwritten.
        static std::atomic<quint64> sequencia{0};
        caminho = QDir(caminho).filePath(QStringLiteral("etiqueta-%1-%2.zpl")
                                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                                             .arg(++sequencia, 6, 10, QLatin1Char('0')));
        flags |= O_CREAT | O_EXCL;
    } else if (info.isFile()) {
        flags |= O_TRUNC;
    }
    const int fd = ::open(QFile::encodeName(caminho).constData(), flags, 0644);
    if (fd < 0)
        return {Etapa::Abertura};
    std::vector<Etapa> falhas;
    if (!escreverComPrazo(fd, dados)) {
        falhas.push_back(Etapa::Envio);
        if (::isatty(fd))
            ::tcflush(fd, TCOFLUSH);  // or closing would wait for the stuck output to drain
    }
    if (::close(fd) != 0 && falhas.empty())
        falhas.push_back(Etapa::Fechamento);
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

std::vector<Etapa> enviarImpressoraPadrao(const QString &porta, const QByteArray &dados)
{
    const CupsResultado r = imprimirNoCups(QString(), dados, false, QStringLiteral("Etiqueta ") + porta);
    switch (r.falha) {
    case CupsResultado::Etapa::Nenhuma:
        return {};
    case CupsResultado::Etapa::Impressora:
        return {Etapa::Conexao};
    case CupsResultado::Etapa::Job:
        return {Etapa::Abertura};
    case CupsResultado::Etapa::Transferencia:
        return {Etapa::Envio};
    case CupsResultado::Etapa::Escalonamento:
        return {Etapa::Fechamento};
    }
    return {};
}

bool ehImpressoraPadrao(const QString &nome, bool prnEhPadrao)
{
    return nome.compare(QLatin1String("TSPRN"), Qt::CaseInsensitive) == 0
           || (prnEhPadrao && nome.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0);
}

bool ehRede(const QString &nome) { return nome.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive); }

std::vector<Etapa> enviar(const QString &porta, const QByteArray &dados, bool prnEhPadrao)
{
    if (InterrupcaoImpressao::solicitada())
        return {Etapa::Envio};  // the caller gave the box up: nothing may print for it now
    const QString nome = porta.trimmed();
    if (ehImpressoraPadrao(nome, prnEhPadrao))
        return enviarImpressoraPadrao(nome, dados);
    if (ehRede(nome))
        return enviarTcp(nome, dados);
    if (nome.isEmpty())
        return {Etapa::Conexao};
    const std::optional<QString> destino = destinoArquivo(nome);
    if (!destino)
        return {Etapa::Abertura};
    return enviarArquivo(*destino, dados);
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
    const std::vector<Etapa> falhas = enviar(porta, texto.toUtf8() + "\r\n", false);
    if (!falhas.empty())
        throw db::Error(mensagemEtapa(falhas.front(), porta));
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
        for (const Etapa e : enviar(porta, toCp1252(texto) + "\r\n", true))
            aviso(mensagemEtapa(e, porta));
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
