/*
 * Keeps this station's heartbeat row current. iniciar stores the station, company and line and
 * writes at once; the timer then rewrites the row while the run lasts, and parar writes a last row
 * with rodando at 0. Each write is skipped when there is no "Data_Base" connection or no line
 * above zero. A database error is only logged.
 */
#include "SinalEstacao.h"

#include "Database.h"
#include "DbError.h"
#include "LogEstacao.h"

#include <QHostInfo>

namespace tervo {

namespace {
const char *const kAtualizar =
    "update tervo_pcp.sinal_estacao set rodando = :rodando, data_sinal = sysdate, codigo_empresa = :codigo_empresa,"
    " computador = :computador where estacao = :estacao and id_linha_producao = :id_linha_producao";
const char *const kInserir =
    "insert into tervo_pcp.sinal_estacao (estacao, id_linha_producao, codigo_empresa, rodando, data_sinal, computador)"
    " values (:estacao, :id_linha_producao, :codigo_empresa, :rodando, sysdate, :computador)";
} // namespace

SinalEstacao::SinalEstacao(QObject *parent) : QObject(parent)
{
    // 5 s × 1000 = 5000 ms between two rewrites of a running station.
    m_timer.setInterval(kIntervaloSegundos * 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { escrever(true); });
}

void SinalEstacao::iniciar(const QString &estacao, int empresa, double linha)
{
    m_estacao = estacao;
    m_empresa = empresa;
    m_linha = linha;
    // Written before the timer starts, so the row shows the station running at once rather than
    // one interval later.
    escrever(true);
    m_timer.start();
}

void SinalEstacao::parar()
{
    if (!m_timer.isActive())
        return;
    // The timer stops before the last write, so no later tick can mark the station running again
    // over the stopped row.
    m_timer.stop();
    escrever(false);
}

void SinalEstacao::escrever(bool rodando)
{
    db::Database *banco = db::Database::find(QStringLiteral("Data_Base"));
    if (!banco || m_linha <= 0)
        return;
    const QHash<QString, QVariant> valores{{QStringLiteral("rodando"), rodando ? 1 : 0},
                                           {QStringLiteral("codigo_empresa"), m_empresa},
                                           {QStringLiteral("computador"), QHostInfo::localHostName()},
                                           {QStringLiteral("estacao"), m_estacao},
                                           {QStringLiteral("id_linha_producao"), m_linha}};
    try {
        // One row per station and line, kept; two statements, as neither
        // backend's upsert reads the same on the other.
        banco->transaction([&] {
            // The same bound values serve both statements. An update that touched no row means
            // this station and line have none yet, so the insert creates it; both run in one
            // transaction.
            if (banco->execute(QLatin1String(kAtualizar), valores).rowsAffected == 0)
                banco->execute(QLatin1String(kInserir), valores);
        });
    } catch (const db::Error &e) {
        // The line runs on without it: the plant view shows the station as silent.
        qCDebug(lcDispositivo).noquote() << QStringLiteral("sinal da estação não gravado: ") + e.message();
    }
}

} // namespace tervo
