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
/// The production monitor: every automatic production record of a day and
/// line, newest first (`:data_criacao`, `:data_seguinte`, `:id_linha_producao`).
QStringList mainTable();
/// The same rows of the day and line that are newer than `:ultimo_id` or were
/// changed after `:versao` (the change counter kept on each record).
QStringList mainTableNovos();
/// The constant table of conveyor error codes for the report.
QStringList listError();
} // namespace ConsultasJanela

} // namespace tervo
