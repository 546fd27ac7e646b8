#pragma once

#include <QStringList>

namespace tervo::painel::ConsultasPainel {

/// The company's automatic lines (`:codigo_empresa`).
QStringList linhas();
/// The database's clock, and the stations' heartbeat rows of the company
/// with their age in seconds by that clock (`:codigo_empresa`); one row with
/// only the clock when there are none.
QStringList sinais();

} // namespace tervo::painel::ConsultasPainel
