// Boxes through the whole station cycle (checks, registration, label to a
// loopback printer, answer) with 100,000 earlier lot entries, on SQLite and
// (with TERVO_BENCH_PG_URL) PostgreSQL. The floor is the same cycle's
// statements run directly, without socket, thread or window events.
#include "CicloCaixa.h"
#include "ConsultasLeitura.h"
#include "Cp1252.h"
#include "Database.h"
#include "PostgresBackend.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"
#include "U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <vector>

using namespace tervo;

namespace {

constexpr int kCaixas = 300, kAnteriores = 100000;

/// A label printer that takes and drops everything, on its own thread.
class Impressora : public QThread {
public:
    quint16 porta = 0;
    void run() override
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        porta = s.serverPort();
        pronta = true;
        while (!isInterruptionRequested()) {
            if (s.waitForNewConnection(20)) {
                QTcpSocket *c = s.nextPendingConnection();
                while (c->state() == QAbstractSocket::ConnectedState && c->waitForReadyRead(200))
                    c->readAll();
                delete c;
            }
        }
    }
    std::atomic<bool> pronta{false};
};

void carregar(db::Database &d)
{
    schema::installSchema(d);
    schema::loadDemoData(d, QDir::tempPath() + QStringLiteral("/tervo-bench-etiquetas"));
    d.transaction([&] {
        d.execute(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
                                 "sequencial_produto, peso, producao, id_item_tabela_pcp, id_tabela_pcp) "
                                 "with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < :n) "
                                 "select 1000000 + i, 'A' || i, :d, 101, 24.5, 1, 9999, 9999 from n"),
                  {{QStringLiteral("N"), kAnteriores}, {QStringLiteral("D"), QDateTime(QDate(2026, 11, 1), QTime(0, 0))}});
        d.execute(QStringLiteral("insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra) "
                                 "with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < 2000) "
                                 "select 800000 + i, 1, 101, 'N' from n"),
                  {});
        d.execute(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 1000000"), {});
    });
}

QString caixa(int pre) { return QStringLiteral("000001234%1R1012%25340g").arg(pre, 10, 10, QLatin1Char('0')); }

QString estatistica(std::vector<double> v, double totalS)
{
    std::sort(v.begin(), v.end());
    return QStringLiteral("mediana %1 ms, p99 %2 ms, %3 caixas/s")
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v[size_t(v.size() * 0.99)], 0, 'f', 1)
        .arg(double(v.size()) / totalS, 0, 'f', 1);
}

void medir(const QString &nome, db::Database &d, quint16 impressora)
{
    d.execute(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
              {{QStringLiteral("P"), QStringLiteral("tcp://127.0.0.1:%1").arg(impressora)}});
    TF_ProducaoAutomatizada janela;
    janela.show();
    janela.selecionarLinha(1);
    janela.btnInicio->click();
    QTcpSocket controlador;
    controlador.connectToHost(QStringLiteral("127.0.0.1"), 5101);
    controlador.waitForConnected(3000);
    std::vector<double> ms;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kCaixas; ++i) {
        QElapsedTimer t;
        t.start();
        controlador.write(toCp1252(caixa(800001 + i)));
        controlador.flush();
        QByteArray resposta;
        while (resposta.isEmpty() && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            controlador.waitForReadyRead(1);
            resposta += controlador.readAll();
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const double segundos = total.nsecsElapsed() / 1e9;
    janela.btnInicio->click();
    QTextStream(stdout) << nome << ", estação completa: " << estatistica(ms, segundos) << '\n';

    // Floor: the cycle's own statements, straight from this thread.
    CicloCaixa::Consultas consultas = CicloCaixa::copiarConsultas(janela);
    CicloCaixa ciclo(janela, consultas, [] { return false; });
    ms.clear();
    total.restart();
    for (int i = 0; i < kCaixas; ++i) {
        QElapsedTimer t;
        t.start();
        ciclo.LimpaDadosCaixa();
        ciclo.FRetorno = caixa(801001 + i);
        ciclo.ProcessarCaixa();
        if (ciclo.vERRO.isEmpty())
            ciclo.GeraEtiquetaCaixa(1, ciclo.vNumeroCaixa);
        else
            ciclo.RegistrarRejeicao();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    QTextStream(stdout) << nome << ", só os comandos (piso): " << estatistica(ms, total.nsecsElapsed() / 1e9) << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "ESTACAO01");
    QApplication app(argc, argv);
    Impressora impressora;
    impressora.start();
    while (!impressora.pronta)
        QThread::msleep(5);
    QTemporaryDir dir;
    {
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::SqliteBackend::open(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("TERVO"), true));
        carregar(d);
        medir(QStringLiteral("SQLite"), d, impressora.porta);
    }
    const QString pg = qEnvironmentVariable("TERVO_BENCH_PG_URL");
    if (!pg.isEmpty()) {
        auto admin = db::PostgresBackend::open(pg);
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS tervo_bench_ciclo"));
        admin->executeScript(QStringLiteral("CREATE DATABASE tervo_bench_ciclo"));
        QUrl u(pg);
        u.setPath(QStringLiteral("/tervo_bench_ciclo"));
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::PostgresBackend::open(u.toString()));
        carregar(d);
        medir(QStringLiteral("PostgreSQL"), d, impressora.porta);
    }
    impressora.requestInterruption();
    impressora.wait();
    return 0;
}
