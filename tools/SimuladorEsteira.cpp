// One conveyor controller for commissioning and demos, per protocol
// (--protocolo): a controller that connects to the station and sends box
// strings, printing each answer (torfresma), or a server the station connects
// to that sends one message per box (aplipack).
#include "Cp1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <ctime>
#include <limits>

namespace {


QString caixa(qint64 produto, qint64 preEtiqueta, int pecas, qint64 gramas)
{
    return QStringLiteral("%1%2R1%3%%4g")
        .arg(produto, 9, 10, QLatin1Char('0'))
        .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
        .arg(pecas, 3, 10, QLatin1Char('0'))
        .arg(gramas);
}

/// The demo plant's boxes: pre-labels from 56789 carry products 1234 and 2002 in turn.
QStringList gerar(int quantidade, qint64 primeira, int ruimACada)
{
    QStringList caixas;
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < quantidade; ++i) {
        const qint64 pre = primeira + i;
        const qint64 produto = (pre - 56789) % 2 == 0 ? 1234 : 2002;
        const int pecas = 8 + int(rng->bounded(10));
        // Weights inside each demo product's window, so only the planned bad boxes fail.
        qint64 gramas = produto == 1234 ? 22000 + rng->bounded(5000) : 18000 + rng->bounded(6000);
        qint64 preUsada = pre;
        if (ruimACada > 0 && i % ruimACada == ruimACada - 1) {
            switch ((i / ruimACada) % 3) {
            case 0: preUsada = 9999000 + i; break;  // a pre-label that does not exist
            case 1: gramas = 4000; break;           // far under the weight window
            default: preUsada = primeira; break;    // a box that was already weighed
            }
        }
        caixas << caixa(produto, preUsada, pecas, gramas);
    }
    return caixas;
}


/// The option's value, or the protocol's default when it is not given.
QString valor(const QCommandLineParser &p, const QString &opcao, const QString &padrao)
{
    return p.isSet(opcao) ? p.value(opcao) : padrao;
}

int torfresma(const QCommandLineParser &p)
{
    const auto v = [&](const char *opcao, const char *padrao) {
        return valor(p, QLatin1String(opcao), QLatin1String(padrao));
    };
    QTextStream out(stdout);
    QStringList caixas;
    if (p.isSet(QStringLiteral("file"))) {
        QFile f(p.value(QStringLiteral("file")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream(stderr) << "não foi possível ler " << f.fileName() << '\n';
            return 2;
        }
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                caixas << QString::fromUtf8(l.trimmed());
    } else {
        caixas = gerar(v("count", "20").toInt(), p.value(QStringLiteral("first")).toLongLong(),
                       p.value(QStringLiteral("bad-every")).toInt());
    }
    QTcpSocket s;
    const auto conectar = [&] {
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            s.connectToHost(p.value(QStringLiteral("host")), quint16(v("port", "5101").toUInt()));
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(300);
        }
        return false;
    };
    if (!conectar()) {
        QTextStream(stderr) << "estação não encontrada em " << p.value(QStringLiteral("host")) << ':'
                            << v("port", "5101") << '\n';
        return 2;
    }
    const double rate = qMax(0.1, v("rate", "2").toDouble());
    const int espera = p.value(QStringLiteral("timeout")).toInt();
    const bool medir = p.isSet(QStringLiteral("medir"));
    const bool reenviar = p.isSet(QStringLiteral("reenviar"));
    const bool agenda = p.isSet(QStringLiteral("agenda"));
    const QByteArray aceita = tervo::toCp1252(QStringLiteral("200: Transação OK"));
    int ok = 0, rejeitadas = 0, reenvios = 0;
    QElapsedTimer relogio;
    // The schedule's clock: box i is due at inicioNs + i / rate, in steady time,
    // tied once to the wall clock so that several controllers can share a start.
    QElapsedTimer linha;
    linha.start();
    const qint64 agoraMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 inicioNs = p.isSet(QStringLiteral("inicio"))
                                ? qMax<qint64>(0, (p.value(QStringLiteral("inicio")).toLongLong() - agoraMs) * 1000000)
                                : 0;
    const double periodoNs = 1e9 / rate;
    // A run that fell far behind its schedule stops sending: what it took by then is its figure.
    const qint64 limiteNs = p.isSet(QStringLiteral("limite"))
                                ? (p.value(QStringLiteral("limite")).toLongLong() - agoraMs) * 1000000
                                : std::numeric_limits<qint64>::max();
    qint64 ultimaRespostaNs = inicioNs;
    int indice = 0;
    for (const QString &c : caixas) {
        QByteArray resposta;
        double ms = -1, msDaAgenda = -1;
        if (agenda && linha.nsecsElapsed() > limiteNs) {
            out << "limite atingido: " << caixas.size() - indice << " caixas não enviadas" << Qt::endl;
            break;
        }
        const qint64 devidaNs = inicioNs + qint64(periodoNs * indice++);
        if (agenda) {
            // A conveyor has one box on its scale at a time: the next goes at its
            // time, or when the late answer of the one before arrives.
            if (const qint64 falta = devidaNs - linha.nsecsElapsed(); falta > 0)
                QThread::usleep(ulong(falta / 1000));
        }
        if (reenviar && s.state() != QAbstractSocket::ConnectedState) {
            s.abort();  // closed by the station after its last answer
            if (!conectar())
                break;
        }
        for (int vez = 0;; ++vez) {
            relogio.start();
            s.write(tervo::toCp1252(c));
            s.waitForBytesWritten(2000);
            // The answer has no line end: it is complete once nothing more arrives for a moment.
            if (s.waitForReadyRead(espera)) {
                ms = double(relogio.nsecsElapsed()) / 1e6;
                ultimaRespostaNs = linha.nsecsElapsed();
                msDaAgenda = double(ultimaRespostaNs - devidaNs) / 1e6;
                resposta = s.readAll();
                while (!(medir && resposta == aceita) && s.waitForReadyRead(100))
                    resposta += s.readAll();
            }
            // Closed without an answer: the station stopped or recycled; the same box on a new connection.
            if (!resposta.isEmpty() || !reenviar || s.state() == QAbstractSocket::ConnectedState || vez == 10)
                break;
            s.abort();
            if (!conectar())
                break;
            ++reenvios;
            out << c << " reenviada" << Qt::endl;
        }
        const QString texto = tervo::fromCp1252(resposta);
        out << c << " -> " << (texto.isEmpty() ? QStringLiteral("(sem resposta)") : texto);
        if (medir && agenda)  // from the box's due time, so that a queue behind a slow answer shows
            out << " [envio " << QString::number(ms, 'f', 2) << " ms] [" << QString::number(msDaAgenda, 'f', 2) << " ms]";
        else if (medir)
            out << " [" << QString::number(ms, 'f', 2) << " ms]";
        out << Qt::endl;
        (texto.startsWith(QLatin1String("200")) ? ok : rejeitadas)++;
        if (!agenda)
            QThread::msleep(ulong(1000.0 / rate));
    }
    out << ok << " aceitas, " << rejeitadas << " rejeitadas";
    if (reenviar)
        out << ", " << reenvios << " reenvios";
    out << Qt::endl;
    if (agenda) {
        // The boxes were offered over n periods; they were taken at that rate when
        // the last answer came within them.
        const qint64 fimNs = qMax(ultimaRespostaNs, inicioNs + qint64(periodoNs * indice));  // of the boxes sent
        const double segundos = double(fimNs - inicioNs) / 1e9;
        out << "agenda: " << indice << " caixas, oferta " << QString::number(rate, 'f', 2) << "/s, atendidas "
            << QString::number(segundos > 0 ? indice / segundos : 0, 'f', 2) << "/s; inicio_ms="
            << agoraMs + inicioNs / 1000000 << " fim_ms=" << agoraMs + fimNs / 1000000
            << " cpu_ms=" << qint64(1000.0 * double(std::clock()) / CLOCKS_PER_SEC) << Qt::endl;
    }
    return 0;
}

int aplipack(const QCommandLineParser &p)
{
    const auto v = [&](const char *opcao, const char *padrao) {
        return valor(p, QLatin1String(opcao), QLatin1String(padrao));
    };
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
        for (int i = 0; i < v("count", "10").toInt(); ++i)
            mensagens << QStringLiteral("CB%1 %2%3 %4")
                             .arg(QStringLiteral("A%1").arg(100000 + i))
                             .arg(i % 2 == 0 ? 1234 : 2002, 6, 10, QLatin1Char('0'))
                             .arg(10 + i % 5, 3, 10, QLatin1Char('0'))
                             .arg(24.0 + (i % 7) * 0.25, 5, 'f', 2);
    }
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(v("port", "5102").toUInt()))) {
        QTextStream(stderr) << server.errorString() << '\n';
        return 2;
    }
    QTextStream out(stdout);
    out << "aguardando a estação na porta " << server.serverPort() << Qt::endl;
    if (!server.waitForNewConnection(120000))
        return 2;
    QTcpSocket *estacao = server.nextPendingConnection();
    const double rate = qMax(0.1, v("rate", "1").toDouble());
    for (const QString &m : mensagens) {
        // One message a line: the station frames Aplipack messages at their line end.
        estacao->write(tervo::toCp1252(m) + "\r\n");
        estacao->waitForBytesWritten(2000);
        out << "enviada: " << m << Qt::endl;
        QThread::msleep(ulong(1000.0 / rate));
    }
    return 0;
}

const struct {
    const char *nome;
    int (*executar)(const QCommandLineParser &);
} kProtocolos[] = {{"torfresma", torfresma}, {"aplipack", aplipack}};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulador de controlador de esteira"));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("protocolo"), QStringLiteral("torfresma (conecta à estação) ou aplipack (espera a estação)"),
                   QStringLiteral("nome")},
                  {QStringLiteral("host"), QStringLiteral("Estação (torfresma; padrão 127.0.0.1)"), QStringLiteral("host"),
                   QStringLiteral("127.0.0.1")},
                  {QStringLiteral("port"), QStringLiteral("Porta (padrão 5101 torfresma, 5102 aplipack)"), QStringLiteral("porta")},
                  {QStringLiteral("file"), QStringLiteral("Arquivo com uma caixa por linha"), QStringLiteral("arquivo")},
                  {QStringLiteral("count"), QStringLiteral("Caixas geradas (padrão 20 torfresma, 10 aplipack)"), QStringLiteral("n")},
                  {QStringLiteral("first"), QStringLiteral("Primeira pré-etiqueta (torfresma; padrão 56789)"), QStringLiteral("id"),
                   QStringLiteral("56789")},
                  {QStringLiteral("bad-every"), QStringLiteral("Uma caixa ruim a cada N (torfresma; 0: nenhuma; padrão 4)"),
                   QStringLiteral("n"), QStringLiteral("4")},
                  {QStringLiteral("rate"), QStringLiteral("Caixas por segundo (padrão 2 torfresma, 1 aplipack)"), QStringLiteral("r")},
                  {QStringLiteral("timeout"), QStringLiteral("Espera pela resposta em ms (torfresma; padrão 20000)"),
                   QStringLiteral("ms"), QStringLiteral("20000")},
                  {QStringLiteral("medir"), QStringLiteral("Mostra o tempo de cada resposta; um \"200: Transação OK\" "
                                                           "completo não espera por mais texto")},
                  {QStringLiteral("agenda"), QStringLiteral("Caixas em horário fixo, --rate por segundo (torfresma): cada uma no "
                                                            "seu horário, ou ao chegar a resposta atrasada da anterior; com --medir, "
                                                            "o tempo conta do horário")},
                  {QStringLiteral("inicio"), QStringLiteral("Horário da primeira caixa da agenda, em ms desde 1970 (padrão: ao conectar)"),
                   QStringLiteral("ms")},
                  {QStringLiteral("limite"), QStringLiteral("Com --agenda, nenhuma caixa é enviada depois deste horário "
                                                            "(ms desde 1970)"),
                   QStringLiteral("ms")},
                  {QStringLiteral("reenviar"), QStringLiteral("Quando a estação fecha a conexão sem responder (parada, "
                                                              "reciclagem), conecta de novo e reenvia a mesma caixa")}});
    p.process(app);
    const QString protocolo = p.value(QStringLiteral("protocolo")).trimmed().toLower();
    for (const auto &pr : kProtocolos)
        if (protocolo == QLatin1String(pr.nome))
            return pr.executar(p);
    QTextStream(stderr) << "protocolo \"" << protocolo << "\" desconhecido; use --protocolo torfresma ou aplipack\n";
    return 2;
}
