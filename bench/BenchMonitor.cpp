// One refresh of the production monitor on a busy day: 20,000 production rows
// of the day among 1,000,000, on SQLite and (with TERVO_BENCH_PG_URL) PostgreSQL.
#include "ConsultasJanela.h"
#include "Database.h"
#include "PostgresBackend.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace tervo;

namespace {

constexpr int kTotal = 1000000, kDoDia = 20000, kRodadas = 15;

void carregar(db::Database &d)
{
    schema::installSchema(d);
    schema::loadDemoData(d, QDir::tempPath() + QStringLiteral("/tervo-bench-etiquetas"));
    d.transaction([&] {
        // Earlier days: one row a minute or so back in time; the day: 20,000 rows.
        d.execute(QStringLiteral(
                      "insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                      "id_pre_etiqueta, data_criacao, mensagem_erro, origem_automatica) "
                      "with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < :total) "
                      "select i, 1 + mod(i, 2), case when mod(i, 3) = 0 then null else 56789 + mod(i, 300) end, "
                      "case when i <= :dia then :hoje else :antes end, "
                      "case when mod(i, 7) = 0 then 'ERROR_0004: Código não gerado' else 'Gerado Lote Entrada' end, 1 "
                      "from n"),
                  {{QStringLiteral("TOTAL"), kTotal},
                   {QStringLiteral("DIA"), kDoDia},
                   {QStringLiteral("HOJE"), QDateTime(QDate(2026, 12, 14), QTime(10, 0))},
                   {QStringLiteral("ANTES"), QDateTime(QDate(2026, 11, 1), QTime(10, 0))}});
    });
    d.executeScript(d.kind() == db::BackendKind::Sqlite ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"));
}

void medir(const QString &nome, db::Database &d)
{
    db::Query q(d.databaseName());
    q.SQL() = ConsultasJanela::mainTable();
    const QDateTime dia(QDate(2026, 12, 14), QTime(0, 0));
    std::vector<double> ms;
    int linhas = 0;
    for (int r = 0; r < kRodadas; ++r) {
        q.Close();
        q.ParamByName(QStringLiteral("data_criacao")) = dia;
        q.ParamByName(QStringLiteral("data_seguinte")) = dia.addDays(1);
        q.ParamByName(QStringLiteral("id_linha_producao")) = 1.0;
        const auto t0 = std::chrono::steady_clock::now();
        q.Open();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        linhas = q.RecordCount();
    }
    std::sort(ms.begin(), ms.end());
    QTextStream(stdout) << nome << ": " << linhas << " linhas do dia na linha 1; atualização mediana "
                        << QString::number(ms[ms.size() / 2], 'f', 1) << " ms, mínima " << QString::number(ms.front(), 'f', 1)
                        << " ms, máxima " << QString::number(ms.back(), 'f', 1) << " ms (" << kRodadas << " rodadas)\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::SqliteBackend::open(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("TERVO"), true));
        carregar(d);
        medir(QStringLiteral("SQLite"), d);
    }
    const QString pg = qEnvironmentVariable("TERVO_BENCH_PG_URL");
    if (!pg.isEmpty()) {
        auto admin = db::PostgresBackend::open(pg);
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS tervo_bench_monitor"));
        admin->executeScript(QStringLiteral("CREATE DATABASE tervo_bench_monitor"));
        QUrl u(pg);
        u.setPath(QStringLiteral("/tervo_bench_monitor"));
        db::Database d(QStringLiteral("Data_Base"));
        d.attachBackend(db::PostgresBackend::open(u.toString()));
        carregar(d);
        medir(QStringLiteral("PostgreSQL"), d);
    }
    return 0;
}
