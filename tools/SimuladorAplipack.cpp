// An Aplipack conveyor server for commissioning and demos: waits for the
// station to connect and sends one message per box.
#include "Cp1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulador de servidor de esteira Aplipack"));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("port"), QStringLiteral("Porta de escuta (padrão 5102)"), QStringLiteral("porta"),
                   QStringLiteral("5102")},
                  {QStringLiteral("file"), QStringLiteral("Arquivo com uma mensagem por linha"), QStringLiteral("arquivo")},
                  {QStringLiteral("count"), QStringLiteral("Mensagens geradas (padrão 10)"), QStringLiteral("n"),
                   QStringLiteral("10")},
                  {QStringLiteral("rate"), QStringLiteral("Mensagens por segundo (padrão 1)"), QStringLiteral("r"),
                   QStringLiteral("1")}});
    p.process(app);
    QStringList mensagens;
    if (p.isSet(QStringLiteral("file"))) {
        QFile f(p.value(QStringLiteral("file")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 2;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                mensagens << QString::fromUtf8(l.trimmed());
    } else {
        // The demo plant's pre-labels A100000... carry products 1234 and 2002 in turn.
        for (int i = 0; i < p.value(QStringLiteral("count")).toInt(); ++i)
            mensagens << QStringLiteral("CB%1 %2%3 %4")
                             .arg(QStringLiteral("A%1").arg(100000 + i))
                             .arg(i % 2 == 0 ? 1234 : 2002, 6, 10, QLatin1Char('0'))
                             .arg(10 + i % 5, 3, 10, QLatin1Char('0'))
                             .arg(24.0 + (i % 7) * 0.25, 5, 'f', 2);
    }
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(p.value(QStringLiteral("port")).toUInt()))) {
        QTextStream(stderr) << server.errorString() << '\n';
        return 2;
    }
    QTextStream out(stdout);
    out << "aguardando a estação na porta " << server.serverPort() << Qt::endl;
    if (!server.waitForNewConnection(120000))
        return 2;
    QTcpSocket *estacao = server.nextPendingConnection();
    const double rate = qMax(0.1, p.value(QStringLiteral("rate")).toDouble());
    for (const QString &m : mensagens) {
        // One message a line: the station frames Aplipack messages at their line end.
        estacao->write(tervo::toCp1252(m) + "\r\n");
        estacao->waitForBytesWritten(2000);
        out << "enviada: " << m << Qt::endl;
        QThread::msleep(ulong(1000.0 / rate));
    }
    return 0;
}
