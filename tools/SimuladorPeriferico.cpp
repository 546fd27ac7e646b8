// A scale or barcode reader for commissioning and demos: sends its text to a
// serial device (a pty of a socat pair, or a real port) or, as a network
// scale, to the station that connects to its TCP port.
//   tervo-sim-periferico --serial /dev/pts/7 --texto $'\x02S010050\x03' --intervalo 100
//   tervo-sim-periferico --tcp 4001 --texto $'\x02S010050' --intervalo 100
//   tervo-sim-periferico --serial /tmp/portas/leitor --arquivo codigos.txt --fim $'\r' --intervalo 3000
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    // The application is created first so that process() can read its arguments and answer --help.
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulador de balança ou leitor de código de barras"));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("serial"), QStringLiteral("Dispositivo serial onde escrever"), QStringLiteral("caminho")},
                  {QStringLiteral("tcp"), QStringLiteral("Porta TCP de uma balança de rede"), QStringLiteral("porta")},
                  {QStringLiteral("texto"), QStringLiteral("Texto enviado a cada intervalo"), QStringLiteral("texto")},
                  {QStringLiteral("arquivo"), QStringLiteral("Textos, um por linha, enviados em ordem"), QStringLiteral("arquivo")},
                  {QStringLiteral("fim"), QStringLiteral("Acrescentado a cada texto (ex.: CR)"), QStringLiteral("texto")},
                  {QStringLiteral("intervalo"), QStringLiteral("Milissegundos entre envios (padrão 200)"), QStringLiteral("ms"),
                   QStringLiteral("200")},
                  {QStringLiteral("vezes"), QStringLiteral("Envios (0: sem fim)"), QStringLiteral("n"), QStringLiteral("0")}});
    p.process(app);
    QStringList textos;
    // With --arquivo each non-empty line is one text, sent in file order and then again from the
    // start; otherwise the single --texto value is the only text. An unreadable file exits with
    // code 2.
    if (p.isSet(QStringLiteral("arquivo"))) {
        QFile f(p.value(QStringLiteral("arquivo")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 2;
        // Text mode turns CRLF into LF, so splitting on '\n' leaves no CR at line ends; the bytes
        // are taken as Latin-1, one character per byte.
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty())
                textos << QString::fromLatin1(l);
    } else {
        textos << p.value(QStringLiteral("texto"));
    }
    // Appended to every send, e.g. a CR for a reader that ends each code with one; when unset it
    // adds nothing.
    const QByteArray fim = p.value(QStringLiteral("fim")).toLatin1();
    const int intervalo = p.value(QStringLiteral("intervalo")).toInt();
    const int vezes = p.value(QStringLiteral("vezes")).toInt();
    QTcpServer servidor;
    QTcpSocket *estacao = nullptr;
    // As a network scale it listens only on the loopback address and waits up to 120000 ms (two
    // minutes) for a single station; a failed listen or no connection exits with code 2.
    if (p.isSet(QStringLiteral("tcp"))) {
        if (!servidor.listen(QHostAddress::LocalHost, quint16(p.value(QStringLiteral("tcp")).toUInt())))
            return 2;
        if (!servidor.waitForNewConnection(120000))
            return 2;
        estacao = servidor.nextPendingConnection();
    } else if (!p.isSet(QStringLiteral("serial"))) {
        QTextStream(stderr) << "informe --serial ou --tcp\n";
        return 2;
    }
    // vezes 0 loops until the station disconnects or a write fails. The index wraps over the
    // texts, so three texts and --vezes 7 send texts 0, 1, 2, 0, 1, 2, 0.
    for (int i = 0; vezes == 0 || i < vezes; ++i) {
        const QByteArray dados = textos[i % textos.size()].toLatin1() + fim;
        if (estacao) {
            // A station that has closed its connection ends the run normally, with code 0.
            if (estacao->state() != QAbstractSocket::ConnectedState)
                return 0;
            estacao->write(dados);
            estacao->waitForBytesWritten(1000);
        } else {
            // The device is opened, written and closed for every send. O_NOCTTY keeps a terminal
            // device from becoming the process's controlling terminal.
            const int fd = ::open(p.value(QStringLiteral("serial")).toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
            if (fd < 0)
                return 2;
            const ssize_t escrito = ::write(fd, dados.constData(), size_t(dados.size()));
            ::close(fd);
            // A short or failed write exits with code 2.
            if (escrito != dados.size())
                return 2;
        }
        // The pause follows every send, including the last.
        QThread::msleep(ulong(intervalo));
    }
    return 0;
}
