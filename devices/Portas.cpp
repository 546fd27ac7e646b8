/*
 * Opens, configures, probes and closes the serial and TCP links to a scale and a reader, and
 * splits the reader's text into packets. Serial settings come from the parameter record when it is
 * marked Parametrizado, otherwise from PORT.INI in the per-user folder of PastaTemporaria.
 * FecharDispositivo writes that file each time it closes an open serial port, so the next
 * unparametrized open gets the last settings back. A name without a leading slash is looked up
 * under the folder of caminhoDaPorta. DetectarPortaSerial probes the configured port, then COM1 to
 * COM20, for any incoming bytes, and saves a port found through a database package call.
 */
#include "Portas.h"

#include "Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tervo {

// Each call appends to the pending text and cuts out every complete packet between inicio and fim.
// With inicio "[" and fim "]", pending "x[ab]c[d" gives "ab", leaves "c[d", then trims it to "[d"
// for the next call.
QStringList DivisorPacotes::alimentar(const QString &texto)
{
    m_pendente += texto;
    QStringList pacotes;
    for (;;) {
        qsizetype comeco = 0;
        if (!inicio.isEmpty()) {
            comeco = m_pendente.indexOf(inicio);
            if (comeco < 0) {
                // A start string of 3 characters keeps the last 2, in case its first part ended
                // this chunk; right() of more than the size keeps everything.
                m_pendente = m_pendente.right(inicio.size() - 1);  // keep a start string cut in half
                break;
            }
            comeco += inicio.size();
        }
        // With no end string, all that follows the start is one packet; with neither string set,
        // each non-empty chunk is returned as it came.
        if (fim.isEmpty()) {
            if (comeco < m_pendente.size())
                pacotes << m_pendente.mid(comeco);
            m_pendente.clear();
            break;
        }
        const qsizetype final = m_pendente.indexOf(fim, comeco);
        if (final < 0) {
            // Drops only what precedes the start string, so the next call finds the same start
            // again; with no start string nothing is removed.
            m_pendente.remove(0, comeco - inicio.size());
            break;
        }
        pacotes << m_pendente.mid(comeco, final - comeco);
        m_pendente.remove(0, final + fim.size());
    }
    // Past kMaxPendente the unfinished text is discarded, so a device that never sends the end
    // string cannot grow the buffer without limit.
    if (m_pendente.size() > kMaxPendente)
        m_pendente.clear();
    return pacotes;
}

QString caminhoDaPorta(const QString &nome)
{
    // An absolute name is used as given; anything else is joined to TERVO_PASTA_PORTAS or, when
    // that is unset, /etc/tervo/portas.
    if (nome.startsWith(u'/'))
        return nome;
    QString pasta = qEnvironmentVariable("TERVO_PASTA_PORTAS");
    if (pasta.isEmpty())
        pasta = QStringLiteral("/etc/tervo/portas");
    return QDir(pasta).filePath(nome);
}

QString PastaTemporaria()
{
    // The user's own runtime folder (mode 0700), not a shared /tmp path that
    // another local user could create first.
    // Without XDG_RUNTIME_DIR Qt would warn on every call before falling back to /tmp.
    QString base = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                       ? QString()
                       : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache/tervo");
    // The path returned always ends in a slash, and the owner-only mode is set again even when the
    // folder already existed.
    const QString pasta = QDir(base).filePath(QStringLiteral("BORVESTA")) + u'/';
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return pasta;
}

namespace {

QString avisoPorta(const QString &nome)
{
    return QStringLiteral("Porta de Comunicação parametrizada \"") + nome
           + QStringLiteral("\" não existe ou está indisponível.");
}

QSerialPort::Parity paridade(TParidadePeriferico p)
{
    switch (p) {
    case TParidadePeriferico::ppNenhum: return QSerialPort::NoParity;
    case TParidadePeriferico::ppPar: return QSerialPort::EvenParity;
    case TParidadePeriferico::ppImpar: return QSerialPort::OddParity;
    case TParidadePeriferico::ppMarca: return QSerialPort::MarkParity;
    case TParidadePeriferico::ppEspaco: return QSerialPort::SpaceParity;
    }
    // Reached only for a value outside the enum.
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl fluxo(TControleFluxo f)
{
    switch (f) {
    case TControleFluxo::cfHardware: return QSerialPort::HardwareControl;
    case TControleFluxo::cfSoftware: return QSerialPort::SoftwareControl;
    default: return QSerialPort::NoFlowControl;
    }
}

void aplicar(QSerialPort &porta, qint32 baud, std::initializer_list<qint32> taxas, qint32 dados, double parada,
             TParidadePeriferico par, TControleFluxo cf)
{
    // A device may refuse a setting (a pty takes no parity): a warning in the
    // log, never a reason to keep the port closed.
    QStringList recusadas;
    // A baud rate missing from the list is not applied at all, and no warning is logged: the port
    // keeps its earlier rate.
    if (std::find(taxas.begin(), taxas.end(), baud) != taxas.end() && !porta.setBaudRate(baud))
        recusadas << QStringLiteral("velocidade %1").arg(baud);
    if (dados >= 5 && dados <= 8 && !porta.setDataBits(QSerialPort::DataBits(dados)))
        recusadas << QStringLiteral("%1 bits de dados").arg(dados);
    // 1 gives one stop bit and 1.5 one and a half; any other value, 0 included, gives two.
    if (!porta.setStopBits(parada == 1 ? QSerialPort::OneStop : parada == 1.5 ? QSerialPort::OneAndHalfStop
                                                                               : QSerialPort::TwoStop))
        recusadas << QStringLiteral("bits de parada");
    if (!porta.setParity(paridade(par)))
        recusadas << QStringLiteral("paridade");
    if (!porta.setFlowControl(fluxo(cf)))
        recusadas << QStringLiteral("controle de fluxo");
    // Logged only for an open port, since the same settings are also applied to a closed one
    // before it opens.
    if (porta.isOpen() && !recusadas.isEmpty())
        qWarning("Porta %s: o dispositivo não aceitou %s", qPrintable(porta.portName()),
                 qPrintable(recusadas.join(QStringLiteral(", "))));
}

} // namespace

bool PortaDisponivel(const QString &nome)
{
    if (nome.trimmed().isEmpty())
        return false;
    // Availability is tested by opening and closing a separate port object on the resolved path.
    QSerialPort teste;
    teste.setPortName(caminhoDaPorta(nome));
    if (!teste.open(QIODevice::ReadWrite))
        return false;
    teste.close();
    return true;
}

void aplicarConfiguracaoBalanca(QSerialPort &porta, const TParametrizacaoPeriferico &r)
{
    aplicar(porta, r.BitsSegundos, {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200,
                                    128000, 256000},
            r.BitsDados, r.BitsParada, r.Paridade, r.ControleFluxo);
}

void aplicarConfiguracaoLeitor(QSerialPort &porta, const TParametrizacaoPeriferico &r)
{
    aplicar(porta, r.BitsSegundosLeitor, {2400, 4800, 9600, 14400, 19200, 38400}, r.BitsDadosLeitor, r.BitsParadaLeitor,
            r.ParidadeLeitor, r.ControleFluxoLeitor);
}

bool AbrirDispositivoBalanca(QSerialPort &porta, const TParametrizacaoPeriferico &r, const AvisoFn &aviso)
{
    // Called first so the folder exists before PORT.INI is written or read.
    const QString pasta = PastaTemporaria();
    // Closing writes the current settings to PORT.INI before the unparametrized branch reads them
    // back.
    FecharDispositivo(porta);
    if (r.Parametrizado) {
        porta.setPortName(caminhoDaPorta(r.PortaComunicacao));
        aplicarConfiguracaoBalanca(porta, r);
    } else {
        LerConfiguracaoPorta(porta, pasta, QStringLiteral("PORT.INI"));
    }
    // The name and availability checks use the record's port name even when the settings came from
    // PORT.INI.
    if (r.PortaComunicacao.isEmpty())
        return false;
    if (!PortaDisponivel(r.PortaComunicacao)) {
        aviso(avisoPorta(r.PortaComunicacao));
        return false;
    }
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    // Settings a device refuses (a pty takes none) must not keep it closed.
    aplicarConfiguracaoBalanca(porta, r);
    // Drops bytes buffered before the open.
    porta.clear();
    return true;
}

bool AbrirDispositivoBalanca(QTcpSocket &socket, const TParametrizacaoPeriferico &r, const AvisoFn &aviso)
{
    FecharDispositivo(socket);
    // Waits 250 ms after aborting before connecting again.
    QThread::msleep(250);
    if (r.balancaIP.trimmed().isEmpty() || r.balancaIpPorta <= 0) {
        aviso(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + r.balancaIP + u':'
              + QString::number(r.balancaIpPorta) + u'\r' + QStringLiteral("endereço não parametrizado"));
        return false;
    }
    socket.connectToHost(r.balancaIP.trimmed(), quint16(r.balancaIpPorta));
    // Always false: the connect only starts here, and its result is known later, for instance
    // through VerificarConexaoSocket.
    return false;
}

bool AbrirPortaLeitor(QSerialPort &porta, DivisorPacotes &divisor, const TParametrizacaoPeriferico &registro,
                      const AvisoFn &aviso)
{
    // A copy, so a port name read from PORT.INI can replace the reader's port for this call only.
    TParametrizacaoPeriferico r = registro;
    const QString pasta = PastaTemporaria();
    FecharDispositivo(porta);
    // Without parametrization an existing PORT.INI sets both the port name and its settings.
    if (!r.Parametrizado && LerConfiguracaoPorta(porta, pasta, QStringLiteral("PORT.INI")))
        r.PortaComunicacaoLeitor = porta.portName();
    if (!PortaDisponivel(r.PortaComunicacaoLeitor)) {
        aviso(avisoPorta(r.PortaComunicacaoLeitor));
        return false;
    }
    if (r.Parametrizado)
        porta.setPortName(caminhoDaPorta(r.PortaComunicacaoLeitor));
    divisor.inicio = r.StringInicioLeitor;
    // The literal "#13" in the record stands for a carriage return.
    divisor.fim = r.StringFimLeitor == QLatin1String("#13") ? QStringLiteral("\r") : r.StringFimLeitor;
    divisor.limpar();
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    // Unparametrized, the settings read from PORT.INI stay as they are.
    if (r.Parametrizado)
        aplicarConfiguracaoLeitor(porta, r);
    porta.clear();
    return true;
}

void GravarConfiguracaoPorta(const QSerialPort &porta, const QString &pasta, const QString &arquivo)
{
    const QString destino = QDir(pasta.trimmed().isEmpty() ? PastaTemporaria() : pasta).filePath(arquivo);
    QSettings ini(destino, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    ini.setValue(QStringLiteral("Port"), porta.portName());
    ini.setValue(QStringLiteral("BaudRate"), QString::number(porta.baudRate()));
    // The stop bits are stored as the enum's integer and read back the same way, so the round trip
    // keeps one and a half.
    ini.setValue(QStringLiteral("StopBits"), int(porta.stopBits()));
    ini.setValue(QStringLiteral("DataBits"), int(porta.dataBits()));
    // Indexed by QSerialPort::Parity (0 none, 2 even, 3 odd, 4 space, 5 mark); qBound sends
    // UnknownParity (-1) to "None".
    static const char *paridades[] = {"None", "", "Even", "Odd", "Space", "Mark"};
    ini.setValue(QStringLiteral("Parity"), QLatin1String(paridades[qBound(0, int(porta.parity()), 5)]));
    ini.setValue(QStringLiteral("FlowControl"), porta.flowControl() == QSerialPort::HardwareControl ? QStringLiteral("Hardware")
                                                : porta.flowControl() == QSerialPort::SoftwareControl ? QStringLiteral("Software")
                                                                                                       : QStringLiteral("None"));
    ini.endGroup();
    ini.sync();
}

bool LerConfiguracaoPorta(QSerialPort &porta, const QString &pasta, const QString &arquivo)
{
    const QString origem = QDir(pasta.trimmed().isEmpty() ? PastaTemporaria() : pasta).filePath(arquivo);
    // Without the file the port is left untouched and false tells the caller nothing was read.
    if (!QFileInfo::exists(origem))
        return false;
    QSettings ini(origem, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    porta.setPortName(ini.value(QStringLiteral("Port")).toString());
    porta.setBaudRate(ini.value(QStringLiteral("BaudRate")).toInt());
    // A missing entry falls back to one stop bit and 8 data bits; a parity or flow name not
    // recognised gives none.
    porta.setStopBits(QSerialPort::StopBits(ini.value(QStringLiteral("StopBits"), 1).toInt()));
    porta.setDataBits(QSerialPort::DataBits(ini.value(QStringLiteral("DataBits"), 8).toInt()));
    const QString par = ini.value(QStringLiteral("Parity")).toString();
    porta.setParity(par == u"Even" ? QSerialPort::EvenParity : par == u"Odd" ? QSerialPort::OddParity
                    : par == u"Space" ? QSerialPort::SpaceParity : par == u"Mark" ? QSerialPort::MarkParity
                                                                                   : QSerialPort::NoParity);
    const QString cf = ini.value(QStringLiteral("FlowControl")).toString();
    porta.setFlowControl(cf == u"Hardware" ? QSerialPort::HardwareControl
                         : cf == u"Software" ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl);
    return true;
}

void FecharDispositivo(QSerialPort &porta)
{
    if (!porta.isOpen())
        return;
    // Saves the settings before closing, which is what lets a later unparametrized open restore
    // them.
    GravarConfiguracaoPorta(porta, QString(), QStringLiteral("PORT.INI"));
    porta.clear();
    porta.close();
}

void FecharDispositivo(QTcpSocket &socket)
{
    // abort() drops the connection at once, without waiting for unsent data.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
}

void FecharDispositivo(QTcpServer &servidor)
{
    if (servidor.isListening())
        servidor.close();
}

bool VerificarConexaoSocket(QTcpSocket &socket, const AvisoFn &aviso, quint16 porta)
{
    // Two waits of up to 300 ms, with events processed after each, so the check takes about 600 ms
    // at most.
    for (int i = 0; i < 2; ++i) {
        socket.waitForConnected(300);
        QCoreApplication::processEvents();
    }
    if (socket.state() == QAbstractSocket::ConnectedState)
        return true;
    // Names the port passed in, or the socket's peer port when that is 0.
    aviso(avisoPorta(socket.peerName() + u':' + QString::number(porta ? porta : socket.peerPort())));
    return false;
}

QString TestarPortaSerial(QSerialPort &porta, const QString &nome)
{
    FecharDispositivo(porta);
    porta.setPortName(caminhoDaPorta(nome));
    // The station's own read handler would drain the port inside the wait
    // below; the probe reads what arrives itself.
    const QSignalBlocker semLeitura(porta);
    if (!porta.open(QIODevice::ReadWrite))
        return {};
    // 31 waits of 4 ms give about 124 ms for the device to speak; the first non-empty read, up to
    // 1024 bytes, is returned as Latin-1.
    for (int i = 0; i < 31; ++i) {
        porta.waitForReadyRead(4);
        const QByteArray lido = porta.read(1024);
        if (!lido.isEmpty())
            return QString::fromLatin1(lido);
    }
    // Silence and a failed open both give an empty string; an opened port stays open for the
    // caller.
    return {};
}

namespace {
/// The device path the port is set to: the port object hands a path under
/// /dev back without its folder, any other path whole.
QString caminhoAtual(const QSerialPort &porta)
{
    const QString nome = porta.portName();
    if (nome.isEmpty() || nome.startsWith(u'/'))
        return nome;
    return QStringLiteral("/dev/") + nome;
}
} // namespace

void DetectarPortaSerial(const TParametrizacaoPeriferico &r, QSerialPort &porta, const AvisoFn &aviso)
{
    if (r.detectar_porta_serial != 1)
        return;
    const QString atual = caminhoAtual(porta);
    // The port object's current path takes precedence over the record's port.
    const QString configurada = atual.isEmpty() ? r.PortaComunicacao : atual;
    if (!TestarPortaSerial(porta, configurada).isEmpty())
        return;
    QString achada;
    // Stops at the first port that sends anything; each probe closes the previous port, writing
    // PORT.INI again.
    for (int i = 1; i <= 20 && achada.isEmpty(); ++i) {
        const QString nome = QStringLiteral("COM%1").arg(i);
        if (!TestarPortaSerial(porta, nome).isEmpty())
            achada = nome;
    }
    if (achada.isEmpty()) {
        // A scale that was only quiet at the start (no load on it yet) is still on the
        // configured port: the run keeps that one open rather than the last one scanned.
        FecharDispositivo(porta);
        porta.setPortName(caminhoDaPorta(configurada));
        if (porta.open(QIODevice::ReadWrite))
            porta.clear();
        aviso(QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
                             "Estação de Trabalho!!"));
        return;
    }
    // The database is written only when the port found differs from the record; the found port
    // stays open.
    if (achada != r.PortaComunicacao)
        GravarPortaDetectada(r, achada);
}

void GravarPortaDetectada(const TParametrizacaoPeriferico &r, const QString &porta)
{
    // A blank name is never written.
    if (porta.trimmed().isEmpty())
        return;
    db::Query q;
    q.Add(QStringLiteral("begin"));
    // An anonymous block calls the package procedure, binding the record's id as a number and the
    // port name.
    q.Add(QStringLiteral("  tervo_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca(:p_id_parametro_balanca_item, "
                         ":p_porta);"));
    q.Add(QStringLiteral("end;"));
    q.ParamByName(QStringLiteral("p_id_parametro_balanca_item")) = r.id_parametro_balanca_item.toDouble();
    q.ParamByName(QStringLiteral("p_porta")) = porta;
    q.ExecSQL();
}

} // namespace tervo
