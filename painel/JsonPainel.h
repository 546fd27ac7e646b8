#pragma once

#include "TotaisDia.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace tervo {
class MonitorModel;
}

namespace tervo::painel {

/// A line's station as its heartbeat rows tell.
struct SinalLinha {
    QString estacao;   ///< the station whose row is the newest; empty when none ever ran the line
    bool rodando = false;
    qint64 idadeSegundos = -1;  ///< of that row, by the database's clock
};

/// What the JSON of a line is made from.
struct EstadoLinha {
    int id = 0;
    QString descricao;
    const MonitorModel *monitor = nullptr;
    ProgressoItem item;
    SinalLinha sinal;
    QDateTime rodandoDesde;  ///< when it was first seen running, by the database's clock
};

/// A heartbeat older than this many seconds is a station that stopped (or died).
constexpr int kSinalVencidoSegundos = 15;

/// A line's figures as the plant page shows them. Only what changes with the
/// line's own data is in it (no running clock), so that an unchanged line
/// gives the same bytes and nothing is pushed. `rejeitadasMostradas`: how many
/// of the last rejected boxes.
QJsonObject resumoLinha(const EstadoLinha &linha, const QDateTime &agora, int silencioSegundos, int rejeitadasMostradas);
/// The line's newest `quantas` monitor rows: the grid's column titles and
/// texts, and each row's legend colour ("erro", "usada" or "").
QJsonObject registrosLinha(const MonitorModel &monitor, int quantas);
/// Adds what runs with the clock (seconds since the last box) to a line's
/// figures, as of `agora`.
void acrescentarRelogio(QJsonObject &resumo, const QDateTime &agora);

} // namespace tervo::painel
