// The plant view under load: a line writing boxes at a steady rate while many
// browsers watch the plant's events. Measures the statements the view runs on
// the database per second (with one viewer, then with many) and, for every
// viewer, how long after a box's commit its event arrived.
//   bench_painel [--espectadores 50] [--segundos 60] [--ritmo 20]
// On PostgreSQL when TERVO_BENCH_PG_URL is set (a server where it may create a
// database), else on a SQLite file.
#include "AcessoPainel.h"
#include "Database.h"
#include "LeituraPainel.h"
#include "PostgresBackend.h"
#include "SchemaInstaller.h"
#include "ServidorPainel.h"
#include "SqliteBackend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace tervo;

namespace {

QTextStream &out()
{
    // One stream shared by every writer to standard output; callers flush it so lines appear while
    // the bench is still running.
    static QTextStream s(stdout);
    return s;
}

/// When each box committed, in ms of the run's clock, by its count on the line.
struct Commits {
    // Guards quando, which the line's thread appends to while viewers read it on the main thread.
    std::mutex mutex;
    std::vector<qint64> quando;  // quando[n - 1]: the n-th box
};

/// One browser: an event stream of the plant; for each event, the delay since
/// the commit of the newest box it shows.
class Espectador : public QObject {
public:
    Espectador(quint16 porta, Commits &commits, const QElapsedTimer &relogio)
        : m_commits(commits), m_relogio(relogio)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { ler(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), porta);
        m_socket.write("GET /eventos HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(porta) + "\r\n\r\n");
    }
    std::vector<double> atrasos;
    int vistas = 0;

private:
    // Events end at a blank line; a partial event stays in m_buffer until the rest arrives. Only
    // data lines are parsed, skipping their 6-character prefix, and only the entry with id 1 is
    // used.
    void ler()
    {
        m_buffer += m_socket.readAll();
        qsizetype fim;
        while ((fim = m_buffer.indexOf("\n\n")) >= 0) {
            const QByteArray evento = m_buffer.left(fim);
            m_buffer.remove(0, fim + 2);
            for (const QByteArray &l : evento.split('\n')) {
                if (!l.startsWith("data: "))
                    continue;
                const QJsonArray linhas = QJsonDocument::fromJson(l.mid(6)).object()[u"linhas"].toArray();
                for (const QJsonValue &v : linhas) {
                    if (v.toObject()[u"id"].toInt() != 1)
                        continue;
                    const int n = v.toObject()[u"aceitas"].toInt();
                    // Every box this event shows for the first time: its delay since its commit.
                    std::lock_guard trava(m_commits.mutex);
                    // The count is capped at the commits recorded so far, because a box's time is
                    // pushed only after its transaction returns and an event can show it first.
                    const int ate = std::min(n, int(m_commits.quando.size()));
                    // The first event only sets the baseline, since boxes written before the
                    // viewer connected have no meaningful delay. Example: vistas 40, n 43 and 42
                    // commits recorded gives delays for boxes 41 and 42. vistas then becomes 43,
                    // so box 43 never gets a delay.
                    if (vistas > 0)
                        for (int k = vistas + 1; k <= ate; ++k)
                            atrasos.push_back(double(m_relogio.elapsed() - m_commits.quando[size_t(k - 1)]));
                    // Taking the maximum keeps an event with an older count from moving the
                    // baseline back.
                    vistas = std::max(vistas, n);
                }
            }
        }
    }
    QTcpSocket m_socket;
    QByteArray m_buffer;
    Commits &m_commits;
    const QElapsedTimer &m_relogio;
};

// Picks the element at floor(p × size), capped at the last one. With 10 values, p = 0.5 gives the
// 6th smallest, p = 0.99 the largest, p = 0 the smallest and p = 1 the largest. With no values the
// result is 0.
double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // One line per request would be the bench's whole output.
    QLoggingCategory::setFilterRules(QStringLiteral("tervo.painel.info=false"));
    int espectadores = 50, segundos = 60, ritmo = 20;
    const QStringList args = app.arguments();
    // Arguments are read in flag–value pairs; an unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--espectadores")
            espectadores = args[i + 1].toInt();
        else if (args[i] == u"--segundos")
            segundos = args[i + 1].toInt();
        else if (args[i] == u"--ritmo")
            ritmo = args[i + 1].toInt();
    }
    QTemporaryDir pasta;
    QString url;
    const QString servidorPg = qEnvironmentVariable("TERVO_BENCH_PG_URL");
    QString nomePg;
    if (!servidorPg.isEmpty()) {
        // The random 8-character suffix gives each run its own database, which is dropped at the
        // end.
        nomePg = QStringLiteral("tervo_bench_painel_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        db::PostgresBackend::open(servidorPg)->executeScript(QStringLiteral("CREATE DATABASE %1").arg(nomePg));
        QUrl u(servidorPg);
        u.setPath(u'/' + nomePg);
        url = u.toString();
    } else {
        url = QStringLiteral("sqlite:") + pasta.filePath(QStringLiteral("painel.db"));
    }
    db::Database escritor(QStringLiteral("Data_Base"));
    if (nomePg.isEmpty()) {
        // mid(7) strips the 7-character "sqlite:" prefix to recover the file path.
        escritor.attachBackend(db::SqliteBackend::open(url.mid(7), QStringLiteral("TERVO"), true));
    } else {
        escritor.attachBackend(db::PostgresBackend::open(url));
    }
    schema::installSchema(escritor);
    schema::loadDemoData(escritor, pasta.filePath(QStringLiteral("etiquetas")));
    out() << "painel: " << (nomePg.isEmpty() ? "SQLite" : "PostgreSQL") << ", linha a " << ritmo << " caixas/s, "
          << espectadores << " espectadores por " << segundos << " s; carga " << QString::fromLatin1(
                 [] { QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly); return f.readAll().left(14); }())
          << '\n';
    out().flush();

    QElapsedTimer relogio;
    relogio.start();
    Commits commits;
    std::atomic<bool> parar{false};
    // The line: each box its lot entry and production record, one transaction, at a steady rate.
    std::thread linha([&] {
        int n = 0;
        // At a rate of 20 the step is 50,000 µs. Sleeping until an absolute time keeps slow
        // transactions from adding drift; after a late box the next sleeps return at once until
        // the schedule is caught up.
        const auto passo = std::chrono::microseconds(1000000 / ritmo);
        auto proxima = std::chrono::steady_clock::now();
        while (!parar) {
            // n serves as the id in both tables and as the box number, padded to 11 digits (7
            // becomes 00000000007).
            ++n;
            escritor.transaction([&] {
                escritor.execute(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso, "
                                                "tara_total, quantidade, producao, id_tabela_pcp, id_item_tabela_pcp) "
                                                "values (:id, :caixa, 20.5, 0.5, 12, 1, 1001, 2002)"),
                                 {{QStringLiteral("id"), n}, {QStringLiteral("caixa"), QStringLiteral("%1").arg(n, 11, 10, QLatin1Char('0'))}});
                escritor.execute(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, "
                                                "id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_criacao, "
                                                "mensagem_erro, origem_automatica) values (:id, 1, :pre, :id, sysdate, "
                                                "'Gerado Lote Entrada', 1)"),
                                 {{QStringLiteral("id"), n}, {QStringLiteral("pre"), 56789 + (n % 300)}});
            });
            {
                // The time is taken after the transaction returns, so no box is recorded before
                // its commit.
                std::lock_guard trava(commits.mutex);
                commits.quando.push_back(relogio.elapsed());
            }
            proxima += passo;
            std::this_thread::sleep_until(proxima);
        }
    });

    auto acesso = painel::AcessoPainel::criar({}, true, 0);
    painel::ServidorPainel servidor(*acesso, {});
    QString erro;
    // Port 0 lets the system choose; viewers connect to servidor.porta() afterwards.
    if (!servidor.escutar(QHostAddress::LocalHost, 0, &erro)) {
        out() << "não escutou: " << erro << '\n';
        return 1;
    }
    painel::LeituraPainel::Opcoes opcoes;
    opcoes.url = url;
    QThread fio;
    // The reader lives on its own thread and is deleted when that thread finishes. Its events
    // reach the server across threads.
    auto *leitura = new painel::LeituraPainel(opcoes);
    leitura->moveToThread(&fio);
    QObject::connect(&fio, &QThread::finished, leitura, &QObject::deleteLater);
    QObject::connect(leitura, &painel::LeituraPainel::publicado, &servidor, &painel::ServidorPainel::publicar);
    fio.start();
    // Queued, iniciar runs in the reader's thread once that thread's loop is running.
    QMetaObject::invokeMethod(leitura, &painel::LeituraPainel::iniciar, Qt::QueuedConnection);

    std::vector<std::unique_ptr<Espectador>> todos;
    // A phase adds viewers up to quantos and never removes any. It runs the event loop for duracao
    // seconds, then divides the reader's new statements by the elapsed seconds.
    const auto fase = [&](int quantos, int duracao) {
        while (int(todos.size()) < quantos)
            todos.push_back(std::make_unique<Espectador>(servidor.porta(), commits, relogio));
        QElapsedTimer t;
        t.start();
        const quint64 antes = leitura->comandos();
        QTimer fim;
        QObject::connect(&fim, &QTimer::timeout, &app, &QCoreApplication::quit);
        fim.start(duracao * 1000);
        app.exec();
        const double porSegundo = double(leitura->comandos() - antes) / (double(t.elapsed()) / 1000.0);
        out() << "  " << quantos << " espectador(es): " << QString::number(porSegundo, 'f', 2)
              << " comandos/s no banco\n";
        out().flush();
    };
    // The first phase's figures include the initial read of the whole day.
    fase(1, 5);  // settle: the whole day read once
    fase(1, std::max(10, segundos / 3));
    // Only the many-viewer phase's delays are kept; each viewer's baseline count carries over.
    for (auto &e : todos)
        e->atrasos.clear();
    fase(espectadores, segundos);
    // The line stops only after the last phase, so boxes keep arriving while every phase is
    // measured.
    parar = true;
    linha.join();
    std::vector<double> medianas, p99s, todosAtrasos;
    int semEvento = 0;
    for (auto &e : todos) {
        // Viewers that recorded no delay are counted rather than pulling the percentiles to 0.
        if (e->atrasos.empty()) {
            ++semEvento;
            continue;
        }
        medianas.push_back(percentil(e->atrasos, 0.5));
        p99s.push_back(percentil(e->atrasos, 0.99));
        todosAtrasos.insert(todosAtrasos.end(), e->atrasos.begin(), e->atrasos.end());
    }
    out() << "  atraso de cada espectador após o commit de uma caixa: mediana das medianas "
          << QString::number(percentil(medianas, 0.5), 'f', 0) << " ms (de " << QString::number(percentil(medianas, 0), 'f', 0)
          << " a " << QString::number(percentil(medianas, 1), 'f', 0) << " ms), p99 de todos "
          << QString::number(percentil(todosAtrasos, 0.99), 'f', 0) << " ms, máximo "
          << QString::number(percentil(todosAtrasos, 1), 'f', 0) << " ms; " << todosAtrasos.size() << " eventos, "
          << semEvento << " espectador(es) sem evento, " << servidor.conexoes() << " conexões abertas\n";
    out() << "  caixas escritas: " << commits.quando.size() << '\n';
    // The reader thread is stopped before the viewers and the database go away.
    fio.quit();
    fio.wait();
    todos.clear();
    if (!nomePg.isEmpty()) {
        // The writer's connection is closed before the database is dropped; FORCE ends any other
        // connections still open on it.
        escritor.close();
        db::PostgresBackend::open(servidorPg)->executeScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(nomePg));
    }
    return 0;
}
