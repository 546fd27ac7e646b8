#pragma once

#include <QStringList>

namespace tervo::ConsultasMonitor {

/// The production monitor: every automatic production record of a day and
/// line, in no particular order (`:data_criacao`, `:data_seguinte`,
/// `:id_linha_producao`; line 0 is every line).
QStringList mainTable();
/// The same rows of the day and line written (inserted or changed) by a
/// transaction that had not ended when a read saw the horizon `:horizonte`
/// (each row of either statement carries its own in `horizonte`).
QStringList mainTableNovos();
/// The order item of an order and product code: planned quantity, its unit and
/// what it has produced (the running totals the lot entries keep).
QStringList progressoItem();

} // namespace tervo::ConsultasMonitor
