// A Torfresma conveyor controller for commissioning and demos: connects to the
// station, sends box strings (from a file or generated from the demo plant's
// pre-labels, with a share of bad boxes) and prints each answer.
#include "Cp1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

namespace {

// Builds one box string from zero-padded fixed-width fields. Product 1234, pre-label 56790, 12
// pieces and 22500 g give "000001234" + "0000056790" + "R1" + "012" + "%22500g": the first '%' of
// "%%4" stays literal and only "%4" is replaced.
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
        // The product alternates by the parity of the real pre-label counted from 56789, even when
        // a bad box later swaps that pre-label out.
        const qint64 produto = (pre - 56789) % 2 == 0 ? 1234 : 2002;
        // bounded(10) gives 0 to 9, so 8 to 17 pieces. The weights run from 22000 to 26999 g for
        // product 1234 and from 18000 to 23999 g for 2002.
        const int pecas = 8 + int(rng->bounded(10));
        // Weights inside each demo product's window, so only the planned bad boxes fail.
        qint64 gramas = produto == 1234 ? 22000 + rng->bounded(5000) : 18000 + rng->bounded(6000);
        qint64 preUsada = pre;
        // The last box of each group of ruimACada is bad, and the kinds of bad box cycle. With 4,
        // box 3 gets the unknown pre-label 9999003, box 7 gets 4000 g, box 11 repeats the first
        // pre-label, and box 15 starts the cycle again.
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulador de controlador de esteira Torfresma"));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("host"), QStringLiteral("Estação (padrão 127.0.0.1)"), QStringLiteral("host"),
                   QStringLiteral("127.0.0.1")},
                  {QStringLiteral("port"), QStringLiteral("Porta da estação (padrão 5101)"), QStringLiteral("porta"),
                   QStringLiteral("5101")},
                  {QStringLiteral("file"), QStringLiteral("Arquivo com uma caixa por linha"), QStringLiteral("arquivo")},
                  {QStringLiteral("count"), QStringLiteral("Caixas geradas (padrão 20)"), QStringLiteral("n"),
                   QStringLiteral("20")},
                  {QStringLiteral("first"), QStringLiteral("Primeira pré-etiqueta (padrão 56789)"), QStringLiteral("id"),
                   QStringLiteral("56789")},
                  {QStringLiteral("bad-every"), QStringLiteral("Uma caixa ruim a cada N (0: nenhuma; padrão 4)"),
                   QStringLiteral("n"), QStringLiteral("4")},
                  {QStringLiteral("rate"), QStringLiteral("Caixas por segundo (padrão 2)"), QStringLiteral("r"),
                   QStringLiteral("2")},
                  {QStringLiteral("timeout"), QStringLiteral("Espera pela resposta em ms (padrão 20000)"),
                   QStringLiteral("ms"), QStringLiteral("20000")},
                  {QStringLiteral("medir"), QStringLiteral("Mostra o tempo de cada resposta; um \"200: Transação OK\" "
                                                           "completo não espera por mais texto")},
                  {QStringLiteral("reenviar"), QStringLiteral("Quando a estação fecha a conexão sem responder (parada, "
                                                              "reciclagem), conecta de novo e reenvia a mesma caixa")}});
    p.process(app);
    QTextStream out(stdout);
    QStringList caixas;
    // Lines of --file are trimmed and blank ones skipped; otherwise boxes are generated from
    // --count, --first and --bad-every.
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
        caixas = gerar(p.value(QStringLiteral("count")).toInt(), p.value(QStringLiteral("first")).toLongLong(),
                       p.value(QStringLiteral("bad-every")).toInt());
    }
    QTcpSocket s;
    // Tries up to 100 times, each time waiting 1 s for the connection and then 300 ms after an
    // abort, so it gives up after roughly two minutes. abort() clears a failed attempt before the
    // next connectToHost.
    const auto conectar = [&] {
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            s.connectToHost(p.value(QStringLiteral("host")), quint16(p.value(QStringLiteral("port")).toUInt()));
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(300);
        }
        return false;
    };
    if (!conectar()) {
        QTextStream(stderr) << "estação não encontrada em " << p.value(QStringLiteral("host")) << ':'
                            << p.value(QStringLiteral("port")) << '\n';
        return 2;
    }
    // A rate below 0.1 box per second is raised to 0.1, which caps the pause at 10 s; rate 2
    // pauses 500 ms after each box.
    const double rate = qMax(0.1, p.value(QStringLiteral("rate")).toDouble());
    const int espera = p.value(QStringLiteral("timeout")).toInt();
    const bool medir = p.isSet(QStringLiteral("medir"));
    const bool reenviar = p.isSet(QStringLiteral("reenviar"));
    // The exact accepted answer in CP-1252. With --medir it is compared byte for byte, so reading
    // stops as soon as it has arrived.
    const QByteArray aceita = tervo::toCp1252(QStringLiteral("200: Transação OK"));
    int ok = 0, rejeitadas = 0, reenvios = 0;
    QElapsedTimer relogio;
    for (const QString &c : caixas) {
        QByteArray resposta;
        double ms = -1;
        // With --reenviar a connection lost between boxes is opened again before the next box; if
        // that fails, the run stops and prints the totals so far.
        if (reenviar && s.state() != QAbstractSocket::ConnectedState) {
            s.abort();  // closed by the station after its last answer
            if (!conectar())
                break;
        }
        // vez counts sends of the same box: after the first send there are at most ten
        // reconnections and resends.
        for (int vez = 0;; ++vez) {
            relogio.start();
            s.write(tervo::toCp1252(c));
            s.waitForBytesWritten(2000);
            // The answer has no line end: it is complete once nothing more arrives for a moment.
            if (s.waitForReadyRead(espera)) {
                // The measured time runs from the write to the first bytes of the answer; with no
                // answer ms stays -1.
                ms = double(relogio.nsecsElapsed()) / 1e6;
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
        // Answers are decoded from CP-1252. Any answer that starts with "200" counts as accepted;
        // everything else, including no answer, counts as rejected.
        const QString texto = tervo::fromCp1252(resposta);
        out << c << " -> " << (texto.isEmpty() ? QStringLiteral("(sem resposta)") : texto);
        if (medir)
            out << " [" << QString::number(ms, 'f', 2) << " ms]";
        out << Qt::endl;
        (texto.startsWith(QLatin1String("200")) ? ok : rejeitadas)++;
        QThread::msleep(ulong(1000.0 / rate));
    }
    out << ok << " aceitas, " << rejeitadas << " rejeitadas";
    if (reenviar)
        out << ", " << reenvios << " reenvios";
    out << Qt::endl;
    return 0;
}
