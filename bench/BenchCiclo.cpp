// Boxes through the whole station cycle (checks, registration, label to a
// loopback printer, answer) with 100,000 and 1,000,000 earlier lot entries, on
// SQLite and (with TERVO_BENCH_PG_URL) PostgreSQL; the floor (the same box's
// statements in one transaction, straight from this thread); this disk's own
// fsync; statements and commits per box from the database layer's counters;
// the UI thread's busy fraction at a steady rate; resident memory and the time
// of the last boxes against the first in a long run; PostgreSQL again behind a
// proxy that adds a network's latency each way, with round trips per box.
//   bench_ciclo [--caixas N] [--anteriores 100000,1000000] [--ritmo 50] [--longa N]
//               [--latencias 0.5,1] [--caixas-latencia N]
#include "CicloCaixa.h"
#include "ConsultasLeitura.h"
#include "Cp1252.h"
#include "Database.h"
#include "PostgresBackend.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"
#include "TcpProxy.h"
#include "U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

using namespace tervo;

namespace {

struct Opcoes {
    int caixas = 1000;                     // boxes per measurement
    QList<int> anteriores{100000, 1000000};  // earlier lot entries, measured in this order
    int ritmo = 50;                        // boxes a second for the UI thread's busy fraction
    int longa = 100000;                    // boxes of the long run (0: none)
    QList<double> latencias{0.5, 1.0};     // ms each way added on PostgreSQL's path
    int caixasLatencia = 200;              // boxes per measurement behind the latency
};

/// A label printer that takes and drops everything, one connection at a time, on its own thread.
class Impressora : public QThread {
public:
    // Written before pronta is set; main spins on pronta and reads the port only after that.
    quint16 porta = 0;
    std::atomic<bool> pronta{false};
    void run() override
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        porta = s.serverPort();
        pronta = true;
        // Polls in 20 ms steps, so an interruption request ends the loop even when no client
        // connects.
        while (!isInterruptionRequested()) {
            if (s.waitForNewConnection(20)) {
                // Held as long as the station keeps it open, as a printer does.
                std::unique_ptr<QTcpSocket> c(s.nextPendingConnection());
                while (c->state() == QAbstractSocket::ConnectedState && !isInterruptionRequested()) {
                    if (c->waitForReadyRead(200))
                        c->readAll();
                }
            }
        }
    }
};

// The pre-label number is zero-padded to ten digits at %1; for example, 800001 gives "0000800001".
// Each box therefore consumes one distinct pre-label id.
QString caixa(int pre) { return QStringLiteral("000001234%1R1012%25340g").arg(pre, 10, 10, QLatin1Char('0')); }

/// The conveyor's controller on its own thread, so that the UI thread runs only
/// the station: sends each box, waits for its answer, keeps send-to-answer times.
class Controlador : public QThread {
public:
    // An interval of 0 sends each box as soon as the previous answer arrives.
    Controlador(int primeiraPre, int caixas, int intervaloMs) : m_pre(primeiraPre), m_caixas(caixas), m_intervalo(intervaloMs) {}
    std::vector<double> ms;
    int rejeitadas = 0;
    std::function<void(int)> aposCaixa;  // on this thread, after box i
    void run() override
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), 5101);
        // If the connection is not made within 5 s, the thread ends with no times and no
        // rejections recorded.
        if (!s.waitForConnected(5000))
            return;
        QElapsedTimer relogio;
        relogio.start();
        for (int i = 0; i < m_caixas; ++i) {
            if (m_intervalo > 0) {
                // Pacing is against the start time rather than the previous box, so delays do not
                // accumulate. With 20 ms, box 50 goes out no earlier than 1000 ms.
                const qint64 falta = qint64(i) * m_intervalo - relogio.elapsed();
                if (falta > 0)
                    QThread::msleep(ulong(falta));
            }
            s.readAll();  // a label failure's later "400"
            QElapsedTimer t;
            t.start();
            s.write(toCp1252(caixa(m_pre + i)));
            s.waitForBytesWritten(5000);
            QByteArray resposta;
            // It stops at the first bytes received, or after 30 s; an empty answer also counts as
            // rejected below.
            while (resposta.isEmpty() && t.elapsed() < 30000 && s.waitForReadyRead(30000))
                resposta += s.readAll();
            ms.push_back(t.nsecsElapsed() / 1e6);
            if (!resposta.startsWith("200"))
                ++rejeitadas;
            if (aposCaixa)
                aposCaixa(i);
        }
    }

private:
    int m_pre, m_caixas, m_intervalo;
};

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank by truncated index, clamped to the last element. With 1000 samples, p=0.99
    // reads index 990. With 10 samples, p=0.999 reads index 9.
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

QString estatistica(const std::vector<double> &v, double totalS)
{
    // Throughput is the sample count over the given wall time, not over the sum of the samples.
    return QStringLiteral("mediana %1 ms, p99 %2 ms, p99,9 %3 ms, %4 caixas/s")
        .arg(percentil(v, 0.5), 0, 'f', 1)
        .arg(percentil(v, 0.99), 0, 'f', 1)
        .arg(percentil(v, 0.999), 0, 'f', 1)
        .arg(double(v.size()) / totalS, 0, 'f', 1);
}

QString porCaixa(const db::Database::Counts &a, const db::Database::Counts &b, int caixas)
{
    // Each arg fills the lowest remaining placeholder, so the round trips, shown second in the
    // text as %5, come from the last call. The per-box figures are differences between two counter
    // snapshots divided by `caixas`; the translated and prepared counts are plain totals.
    return QStringLiteral("por caixa %1 comandos, %5 idas e voltas ao servidor, %2 confirmações; na medição %3 traduzidos, %4 preparados")
        .arg(double(b.executed - a.executed) / caixas, 0, 'f', 1)
        .arg(double(b.commits - a.commits) / caixas, 0, 'f', 2)
        .arg(b.translated - a.translated)
        .arg(b.prepared - a.prepared)
        .arg(double(b.roundTrips - a.roundTrips) / caixas, 0, 'f', 1);
}

double residenteMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    // The second field of statm is resident pages, multiplied here by the page size. It gives 0
    // when the file cannot be read.
    return campos.size() > 1 ? campos[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double cpuDestaThreadS()
{
    timespec t{};
    // CPU time of the calling thread only, so that the UI thread's busy time excludes the
    // controller and printer threads.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// This disk's own durable write: 4 KiB appended and fdatasync'ed, as a commit does.
void medirFsync(const QString &pasta)
{
    const QByteArray nome = (pasta + QStringLiteral("/fsync.bin")).toLocal8Bit();
    const int fd = ::open(nome.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const QByteArray bloco(4096, 'x');
    std::vector<double> ms;
    // Stops at the first short write or sync failure, so fewer than 500 samples may be reported.
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer t;
        t.start();
        if (::write(fd, bloco.constData(), size_t(bloco.size())) != bloco.size() || ::fdatasync(fd) != 0)
            break;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(nome.constData());
    QTextStream(stdout) << "fsync deste disco (4 KiB + fdatasync, " << ms.size() << " vezes): mediana "
          << QString::number(percentil(ms, 0.5), 'f', 2) << " ms, p99 " << QString::number(percentil(ms, 0.99), 'f', 2)
          << " ms" << Qt::endl;
}

class Bancada {
public:
    Bancada(QString nome, db::Database &d, const Opcoes &o, quint16 impressora)
        : m_nome(std::move(nome)), m_d(d), m_o(o), m_impressora(impressora)
    {
    }

    void carregar()
    {
        QElapsedTimer t;
        t.start();
        schema::installSchema(m_d);
        schema::loadDemoData(m_d, QDir::tempPath() + QStringLiteral("/tervo-bench-etiquetas"));
        // Enough pre-labels for every run. Each measurement uses `caixas` through the station and
        // `caixas` again for the floor, then ten seconds at the set rate, then the long run, plus
        // spare. With the defaults: 1000*2*2 + 500 + 100000 + 100 = 104600. The ids run from
        // 800001 upward, matching m_pre.
        const int preEtiquetas = m_o.caixas * 2 * int(m_o.anteriores.size()) + m_o.ritmo * 10 + m_o.longa + 100;
        m_d.transaction([&] {
            m_d.execute(QStringLiteral("insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                                       "sequencial_produto, amostra) "
                                       "with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < :n) "
                                       "select 800000 + i, 1, 101, 'N' from n"),
                        {{QStringLiteral("N"), preEtiquetas}});
            // Every item's quantity to produce is raised far above what any run sends. The line's
            // label printer is pointed at the loopback printer.
            m_d.execute(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 100000000"), {});
            m_d.execute(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
                        {{QStringLiteral("P"), QStringLiteral("tcp://127.0.0.1:%1").arg(m_impressora)}});
        });
        QTextStream(stdout) << m_nome << ": esquema e planta de demonstração em " << t.elapsed() / 1000 << " s" << Qt::endl;
    }

    /// Tops the earlier lot entries up to `total`, spread over a thousand other orders and items.
    void anteriores(int total)
    {
        QElapsedTimer t;
        t.start();
        m_d.transaction([&] {
            // Only the ids from the previous total + 1 up to `total` are inserted. For example,
            // after 100,000, a call with 1,000,000 adds 900,000 rows. Orders and items cycle
            // through 10000..10999.
            m_d.execute(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
                                       "sequencial_produto, peso, producao, id_item_tabela_pcp, id_tabela_pcp) "
                                       "with recursive n(i) as (select :de from dual union all select i + 1 from n where i < :ate) "
                                       "select 10000000 + i, 'A' || i, :d, 101, 24.5, 1, 10000 + mod(i, 1000), 10000 + mod(i, 1000) from n"),
                        {{QStringLiteral("DE"), m_anteriores + 1},
                         {QStringLiteral("ATE"), total},
                         {QStringLiteral("D"), QDateTime(QDate(2026, 11, 1), QTime(0, 0))}});
        });
        // Planner statistics are refreshed so that the measurement sees the grown table.
        m_d.executeScript(QStringLiteral("ANALYZE"));
        m_anteriores = total;
        QTextStream(stdout) << m_nome << ": " << total << " lançamentos anteriores (" << t.elapsed() / 1000 << " s)" << Qt::endl;
    }

    /// Boxes through the whole station: a run started, the controller on its own thread.
    Controlador &estacao(int caixas, int intervaloMs, double *uiOcupada = nullptr,
                         const std::function<void(int)> &aposCaixa = {},
                         const std::function<void(TF_ProducaoAutomatizada &)> &depois = {})
    {
        TF_ProducaoAutomatizada janela;
        janela.show();
        janela.selecionarLinha(1);
        janela.btnInicio->click();
        m_controlador = std::make_unique<Controlador>(m_pre, caixas, intervaloMs);
        m_controlador->aposCaixa = aposCaixa;
        // Advanced before the run, so the next run or the floor starts on unused pre-labels.
        m_pre += caixas;
        QEventLoop laco;
        QObject::connect(m_controlador.get(), &QThread::finished, &laco, &QEventLoop::quit);
        const double cpu0 = cpuDestaThreadS();
        QElapsedTimer parede;
        parede.start();
        m_controlador->start();
        laco.exec();
        if (uiOcupada)
            *uiOcupada = (cpuDestaThreadS() - cpu0) / (parede.nsecsElapsed() / 1e9);
        m_total = parede.nsecsElapsed() / 1e9;
        // The second click stops the run. `depois` is called with the stopped window still alive.
        janela.btnInicio->click();
        if (depois)
            depois(janela);
        // Owned by m_controlador, so the reference stays valid only until the next call to
        // estacao.
        return *m_controlador;
    }

    /// Fresh pre-labels from `primeira` on, for a run on a database loaded before.
    void preEtiquetas(int primeira, int n)
    {
        m_d.transaction([&] {
            // Inserts ids primeira .. primeira+n-1; for example, primeira 5000000 and n 410 give
            // ids 5000000..5000409.
            m_d.execute(QStringLiteral("insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                                       "sequencial_produto, amostra) "
                                       "with recursive n(i) as (select 0 from dual union all select i + 1 from n where i < :n - 1) "
                                       "select :p + i, 1, 101, 'N' from n"),
                        {{QStringLiteral("N"), n}, {QStringLiteral("P"), primeira}});
        });
        m_pre = primeira;
    }

    void medir() { medir(m_o.caixas); }

    void medir(int caixas)
    {
        auto a = m_d.counts();
        db::Database::Counts b;
        std::vector<double> ms;
        double piso = 0;
        Controlador &c = estacao(caixas, 0, nullptr, {}, [&](TF_ProducaoAutomatizada &janela) {
            // Taken when the station run has ended but before the floor starts, so a to b covers
            // the station and b to fim covers the floor.
            b = m_d.counts();
            // Floor: the cycle's own statements in one transaction (and its label), straight
            // from this thread, with the run's queries as the stopped run left them.
            CicloCaixa::Consultas consultas = CicloCaixa::copiarConsultas(janela);
            CicloCaixa ciclo(janela, consultas, [] { return false; });
            QElapsedTimer total;
            total.start();
            for (int i = 0; i < caixas; ++i) {
                QElapsedTimer t;
                t.start();
                ciclo.LimpaDadosCaixa();
                // The floor consumes its own pre-labels after those of the station run.
                ciclo.FRetorno = caixa(m_pre++);
                ciclo.ProcessarCaixa();
                // An accepted box gets its label on printer 1; a refused one is recorded as a
                // rejection instead.
                if (ciclo.vERRO.isEmpty())
                    ciclo.GeraEtiquetaCaixa(1, ciclo.vNumeroCaixa);
                else
                    ciclo.RegistrarRejeicao();
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            piso = total.nsecsElapsed() / 1e9;
        });
        const auto fim = m_d.counts();
        QTextStream(stdout) << m_nome << ", " << m_anteriores << " anteriores, estação completa: " << estatistica(c.ms, m_total)
              << " (" << c.rejeitadas << " rejeitadas); " << porCaixa(a, b, caixas) << Qt::endl;
        QTextStream(stdout) << m_nome << ", " << m_anteriores << " anteriores, só os comandos (piso): "
              << estatistica(ms, piso) << "; " << porCaixa(b, fim, caixas) << Qt::endl;
    }

    void ritmo()
    {
        if (m_o.ritmo <= 0)
            return;
        double ocupada = 0;
        const int caixas = m_o.ritmo * 10;
        // Integer milliseconds between boxes: 50 boxes/s gives 20 ms. A rate above 1000 gives 0,
        // which means unpaced.
        Controlador &c = estacao(caixas, 1000 / m_o.ritmo, &ocupada);
        QTextStream(stdout) << m_nome << ", " << m_o.ritmo << " caixas/s durante 10 s: thread da interface ocupada "
              << QString::number(ocupada * 100, 'f', 1) << "% do tempo; " << estatistica(c.ms, m_total) << Qt::endl;
    }

    void longa()
    {
        // At least 2000 boxes are needed so that the first and last thousand do not overlap.
        if (m_o.longa < 2000)
            return;
        double rssMil = 0;
        const int n = m_o.longa;
        Controlador &c = estacao(n, 0, nullptr, [&rssMil](int i) {
            // Called on the controller thread after index 999, that is, once the first thousand
            // boxes are done.
            if (i == 999)
                rssMil = residenteMb();
        });
        const std::vector<double> primeiras(c.ms.begin(), c.ms.begin() + 1000), ultimas(c.ms.end() - 1000, c.ms.end());
        // section(',', 0, 0) keeps only the median part of each statistics text for the first and
        // last thousand.
        QTextStream(stdout) << m_nome << ", corrida longa de " << n << " caixas: " << estatistica(c.ms, m_total) << "; memória residente "
              << QString::number(rssMil, 'f', 1) << " MB após 1.000 caixas, " << QString::number(residenteMb(), 'f', 1)
              << " MB após " << n << "; primeiras 1.000: " << estatistica(primeiras, m_total) .section(u',', 0, 0)
              << ", últimas 1.000: " << estatistica(ultimas, m_total).section(u',', 0, 0) << Qt::endl;
    }

private:
    QString m_nome;
    db::Database &m_d;
    const Opcoes &m_o;
    quint16 m_impressora;
    int m_anteriores = 0;
    int m_pre = 800001;
    double m_total = 0;
    std::unique_ptr<Controlador> m_controlador;
};

void bancada(const QString &nome, db::Database &d, const Opcoes &o, quint16 impressora)
{
    Bancada b(nome, d, o, impressora);
    b.carregar();
    // Measured in the given order, because each call to anteriores only tops up the table.
    for (const int n : o.anteriores) {
        b.anteriores(n);
        b.medir();
    }
    b.ritmo();
    b.longa();
}

QString cargaDaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // Keeps the first three fields of loadavg, the 1-, 5- and 15-minute averages.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    // Windows render offscreen. The fixed ClientName makes NomeEstacao return "ESTACAO01", since
    // it is long enough and has no '?'.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "ESTACAO01");
    QApplication app(argc, argv);
    QCommandLineParser linha;
    linha.addOptions({{QStringLiteral("caixas"), QStringLiteral("caixas por medição"), QStringLiteral("n"), QStringLiteral("1000")},
                      {QStringLiteral("anteriores"), QStringLiteral("lançamentos anteriores, em ordem"), QStringLiteral("lista"),
                       QStringLiteral("100000,1000000")},
                      {QStringLiteral("ritmo"), QStringLiteral("caixas/s para medir a thread da interface"), QStringLiteral("n"),
                       QStringLiteral("50")},
                      {QStringLiteral("longa"), QStringLiteral("caixas da corrida longa (0: nenhuma)"), QStringLiteral("n"),
                       QStringLiteral("100000")},
                      {QStringLiteral("latencias"), QStringLiteral("ms de latência em cada sentido até o PostgreSQL"),
                       QStringLiteral("lista"), QStringLiteral("0.5,1")},
                      {QStringLiteral("caixas-latencia"), QStringLiteral("caixas por medição com latência"), QStringLiteral("n"),
                       QStringLiteral("200")}});
    linha.process(app);
    Opcoes o;
    // Measurements use at least 10 boxes, whatever is given on the command line.
    o.caixas = std::max(10, linha.value(QStringLiteral("caixas")).toInt());
    o.anteriores.clear();
    for (const QString &n : linha.value(QStringLiteral("anteriores")).split(u',', Qt::SkipEmptyParts))
        o.anteriores << n.toInt();
    o.ritmo = linha.value(QStringLiteral("ritmo")).toInt();
    o.longa = linha.value(QStringLiteral("longa")).toInt();
    o.latencias.clear();
    for (const QString &n : linha.value(QStringLiteral("latencias")).split(u',', Qt::SkipEmptyParts))
        o.latencias << n.toDouble();
    o.caixasLatencia = std::max(10, linha.value(QStringLiteral("caixas-latencia")).toInt());
    QTextStream(stdout) << "máquina: " << QThread::idealThreadCount() << " núcleos, carga " << cargaDaMaquina() << Qt::endl;

    Impressora impressora;
    impressora.start();
    // The printer's port is read only after the thread has started listening.
    while (!impressora.pronta)
        QThread::msleep(5);
    QTemporaryDir dir;
    // Measured both before and after the runs, so that a change in the disk's own speed shows.
    medirFsync(dir.path());
    {
        // The SQLite database lives only in this block, so it is closed before PostgreSQL is
        // measured.
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::SqliteBackend::open(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("TERVO"), true));
        bancada(QStringLiteral("SQLite"), d, o, impressora.porta);
    }
    const QString pg = qEnvironmentVariable("TERVO_BENCH_PG_URL");
    if (!pg.isEmpty()) {
        auto admin = db::PostgresBackend::open(pg);
        // A fresh database for every run; the admin connection uses the URL as given.
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS tervo_bench_ciclo"));
        admin->executeScript(QStringLiteral("CREATE DATABASE tervo_bench_ciclo"));
        QUrl u(pg);
        u.setPath(QStringLiteral("/tervo_bench_ciclo"));
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::PostgresBackend::open(u.toString()));
        bancada(QStringLiteral("PostgreSQL"), d, o, impressora.porta);
    }
    int primeira = 5000000;
    for (const double latencia : std::as_const(o.latencias)) {
        // Stops at the first latency that is not positive, or at once when no PostgreSQL URL was
        // given.
        if (pg.isEmpty() || latencia <= 0)
            break;
        // The same database, reached through a proxy that holds each packet as a network would.
        QUrl u(pg);
        // The proxy is built on the server's port (5432 when the URL has none), and the station
        // then connects to the proxy on 127.0.0.1.
        test::TcpProxy proxy(quint16(u.port(5432)));
        proxy.setLatency(std::chrono::microseconds(qRound64(latencia * 1000)));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(proxy.port());
        u.setPath(QStringLiteral("/tervo_bench_ciclo"));
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::PostgresBackend::open(u.toString()));
        Bancada b(QStringLiteral("PostgreSQL a %1 ms de latência em cada sentido").arg(latencia), d, o, impressora.porta);
        // Reuses the database loaded above, so each latency gets fresh pre-labels: 2 ×
        // caixasLatencia for the station and the floor, plus 10. Each latency's block starts
        // 100,000 ids after the previous one.
        b.preEtiquetas(primeira, 2 * o.caixasLatencia + 10);
        primeira += 100000;
        b.medir(o.caixasLatencia);
    }
    medirFsync(dir.path());
    QTextStream(stdout) << "carga da máquina ao fim: " << cargaDaMaquina() << Qt::endl;
    // The printer thread notices the request within one poll step and then ends.
    impressora.requestInterruption();
    impressora.wait();
    return 0;
}
