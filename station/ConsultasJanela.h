#pragma once

#include <QStringList>

namespace tervo {

/// Statements of the station window's own queries.
namespace ConsultasJanela {
QStringList empresa();
QStringList validaTodasLinhasAplipack();
QStringList parametros();
QStringList parametrosProducao();
QStringList processo();
QStringList parametrosPLC();
/// The constant table of conveyor error codes for the report.
QStringList listError();
} // namespace ConsultasJanela

} // namespace tervo
