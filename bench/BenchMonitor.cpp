// The production monitor on a busy day: 20,000 production rows of the day
// among 1,000,000, on SQLite and (with TERVO_BENCH_PG_URL) PostgreSQL. Measures
// a whole-day reload and the incremental refresh after one box, each through
// the grid's model and view (the reload's statement and conversion apart, also
// in this process's processor time), and prints the monitor statements' query plans.
#include "ConsultasMonitor.h"
#include "GradeMonitor.h"
#include "Database.h"
#include "FormatSettings.h"
#include "MonitorModel.h"
#include "PostgresBackend.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"

#include <QApplication>
#include <QDateTime>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

using namespace tervo;

namespace {

// kDoDia of the kTotal generated rows fall on kHoje: ids above 1,000,000 − 20,000 = 980,000. Each
// of the kRodadas rounds adds one more box on that day.
constexpr int kTotal = 1000000, kDoDia = 20000, kRodadas = 15;
// Every row of the day, and each box added while measuring, is stamped with this instant;
// parametros derives the day's bounds from its date.
const QDateTime kHoje(QDate(2026, 12, 14), QTime(10, 0));

// Builds the whole data set through the Database's own statements, so one routine serves both
// SQLite and PostgreSQL.
void carregar(db::Database &d)
{
    schema::installSchema(d);
    schema::loadDemoData(d, QDir::tempPath() + QStringLiteral("/tervo-bench-etiquetas"));
    // Worked row: i = 999,999 is odd, so its line is 1 + 1 = 2. It is divisible by 3, so it has no
    // pre-label, and by 7, so it carries the error message. It is above 980,000, so it is dated
    // kHoje.
    d.transaction([&] {
        // Earlier days first, then the day's 20,000 rows with the newest ids;
        // one row in three has no pre-label, one in seven an error.
        d.execute(QStringLiteral(
                      "insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                      "id_pre_etiqueta, data_criacao, mensagem_erro, origem_automatica) "
                      "with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < :total) "
                      "select i, 1 + mod(i, 2), case when mod(i, 3) = 0 then null else 56789 + mod(i, 300) end, "
                      "case when i > :total - :dia then :hoje else :antes end, "
                      "case when mod(i, 7) = 0 then 'ERROR_0004: Código não gerado' else 'Gerado Lote Entrada' end, 1 "
                      "from n"),
                  {{QStringLiteral("TOTAL"), kTotal},
                   {QStringLiteral("DIA"), kDoDia},
                   {QStringLiteral("HOJE"), kHoje},
                   {QStringLiteral("ANTES"), QDateTime(QDate(2026, 11, 1), QTime(10, 0))}});
    });
    // Statistics are refreshed after the million rows so that the plans printed by plano reflect
    // the loaded sizes.
    d.executeScript(QStringLiteral("ANALYZE"));
}

// The window runs from midnight of kHoje's date up to the next midnight. medir labels a line of 0
// as all lines.
void parametros(db::Query &q, double linha)
{
    const QDateTime dia(kHoje.date(), QTime(0, 0));
    q.ParamByName(QStringLiteral("data_criacao")) = dia;
    q.ParamByName(QStringLiteral("data_seguinte")) = dia.addDays(1);
    q.ParamByName(QStringLiteral("id_linha_producao")) = linha;
}

void plano(const QString &nome, db::Database &d, const QStringList &sql, bool incremental, qint64 horizonte = 0)
{
    db::Query q(d.databaseName());
    q.SQL() = sql;
    // The keyword goes in as a new first line of the statement, ahead of the monitor's SQL.
    q.SQL().prepend(d.kind() == db::BackendKind::Sqlite ? QStringLiteral("explain query plan") : QStringLiteral("explain"));
    parametros(q, 0);
    if (incremental) {
        q.ParamByName(QStringLiteral("horizonte")) = horizonte;
    }
    q.Open();
    QTextStream out(stdout);
    out << "  plano " << nome << ":\n";
    for (q.First(); !q.Eof(); q.Next())
        out << "    " << db::variantToText(q.CurrentRow().last()) << '\n';
}

// The vector is taken by value, so the caller's samples stay unsorted. The median is the element
// at size/2, e.g. the 8th smallest of 15 rounds. Callers that want only the median keep the text
// before the first comma.
QString mediana(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("mediana %1 ms, mínima %2 ms, máxima %3 ms")
        .arg(QString::number(ms[ms.size() / 2], 'f', 1), QString::number(ms.front(), 'f', 1),
             QString::number(ms.back(), 'f', 1));
}

// Processor time of the calling thread in ms, e.g. 2 s and 500,000,000 ns give 2,500 ms.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time in ms on the steady clock, so clock adjustments during a run do not skew it.
double cronometrar(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

/// Times `f` on the clock and, into `cpu`, on this thread's processor time: on a
/// machine shared with other work the second says what the reload itself cost
/// this process (a PostgreSQL server's own work is not in it).
double cronometrar(const std::function<void()> &f, std::vector<double> &cpu)
{
    const double c0 = cpuMs();
    const double ms = cronometrar(f);
    cpu.push_back(cpuMs() - c0);
    return ms;
}

void medir(const QString &nome, db::Database &d)
{
    QTextStream out(stdout);
    qint64 proximo = kTotal + 1;
    for (const double linha : {0.0, 1.0}) {
        MonitorModel modelo;
        QTableView grade;
        grade.setModel(&modelo);
        configurarGradeMonitor(grade);
        grade.resize(1200, 600);
        grade.show();
        db::Query dia(d.databaseName()), novos(d.databaseName());
        dia.SQL() = ConsultasMonitor::mainTable();
        novos.SQL() = ConsultasMonitor::mainTableNovos();
        std::vector<double> inteiro, incremental, consulta, conversao, cpuConsulta, cpuConversao;
        // Each round times a whole reload, then changes data untimed, then times the incremental
        // refresh that has to pick up those changes.
        for (int r = 0; r < kRodadas; ++r) {
            inteiro.push_back(cronometrar([&] {
                consulta.push_back(cronometrar(
                    [&] {
                        // Closing first makes Open run the statement again with the new bindings
                        // instead of reusing the open result.
                        dia.Close();
                        parametros(dia, linha);
                        dia.Open();
                    },
                    cpuConsulta));
                conversao.push_back(cronometrar([&] { modelo.setLinhas(dia.Rows()); }, cpuConversao));
                // Letting the shown view handle the model's change puts its repaint inside the
                // reload time.
                QApplication::processEvents();
            }));
            // One more box of the line, and one shown row whose message changed.
            d.execute(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, "
                                     "id_linha_producao, id_pre_etiqueta, data_criacao, mensagem_erro, origem_automatica) "
                                     "values (:id, 1, 56789, :hoje, 'Gerado Lote Entrada', 1)"),
                      {{QStringLiteral("ID"), proximo++}, {QStringLiteral("HOJE"), kHoje}});
            d.execute(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'ERROR_0009: x' "
                                     "where id_producao_automatica = :id"),
                      {{QStringLiteral("ID"), kTotal - 2 * r - int(linha)}});
            // The refresh asks only for rows after the model's horizon and merges them into the
            // existing rows rather than replacing them.
            incremental.push_back(cronometrar([&] {
                novos.Close();
                parametros(novos, linha);
                novos.ParamByName(QStringLiteral("horizonte")) = modelo.horizonte();
                novos.Open();
                modelo.mesclar(novos.Rows());
                QApplication::processEvents();
            }));
        }
        out << nome << ", " << (linha == 0 ? QStringLiteral("todas as linhas") : QStringLiteral("linha 1")) << " ("
            << modelo.rowCount() << " linhas do dia): recarga do dia " << mediana(inteiro)
            << " (consulta " << mediana(consulta).section(u',', 0, 0) << ", conversão "
            << mediana(conversao).section(u',', 0, 0) << "; processador deste processo: consulta "
            << mediana(cpuConsulta).section(u',', 0, 0) << ", conversão " << mediana(cpuConversao).section(u',', 0, 0)
            << ")"
            << "; atualização incremental " << mediana(incremental) << " (" << kRodadas << " rodadas)\n";
    }
    // Plans are printed once per backend, after both passes, with the line bound to 0.
    plano(QStringLiteral("do dia"), d, ConsultasMonitor::mainTable(), false);
    // As after a refresh: from the horizon of now.
    const qint64 agora = d.execute(QStringLiteral("select tervo_pcp.pkg_producao_automatica.horizonte_versao() h from dual"),
                                   {})
                             .rows[0][0]
                             .toLongLong();
    // The horizon comes from the database itself, so the plan is the one a refresh would get when
    // almost nothing is newer.
    plano(QStringLiteral("incremental"), d, ConsultasMonitor::mainTableNovos(), true, agora);
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the view still shows offscreen; a platform already chosen in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream(stdout) << "máquina: " << QThread::idealThreadCount() << " núcleos\n";
    // The SQLite file lives in this directory, which is removed when it goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    {
        // The block ends the SQLite Database before the PostgreSQL one, also named Data_Base, is
        // created.
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::SqliteBackend::open(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("TERVO"), true));
        carregar(d);
        medir(QStringLiteral("SQLite"), d);
    }
    const QString pg = qEnvironmentVariable("TERVO_BENCH_PG_URL");
    if (!pg.isEmpty()) {
        auto admin = db::PostgresBackend::open(pg);
        // Dropping and recreating the database makes each run load into an empty one.
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS tervo_bench_monitor"));
        admin->executeScript(QStringLiteral("CREATE DATABASE tervo_bench_monitor"));
        QUrl u(pg);
        // Only the path changes, so host, port and credentials come from the given URL.
        u.setPath(QStringLiteral("/tervo_bench_monitor"));
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::PostgresBackend::open(u.toString()));
        carregar(d);
        medir(QStringLiteral("PostgreSQL"), d);
    }
    return 0;
}
