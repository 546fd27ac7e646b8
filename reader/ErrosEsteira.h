#pragma once

#include <QString>
#include <QVariant>

#include "CodigoMensagem.h"

#include <exception>

namespace tervo {

/// The box error codes: every text starts with its code and is what the
/// production log records, the monitor shows and Torfresma receives.
enum class ErroEsteira {
    E0001 = 1, E0002, E0003, E0004, E0005, E0006, E0007, E0008, E0009, E0010, E0011, E0012, E0013, E0014,
    E0015, E0016, E0017, E0018, E0019, E0020, E0021, E0022, E0023,
    E9992 = 9992, E9993, E9994, E9995, E9996, E9997, E9998, E9999
};

/// The operator's text of a code, "ERROR_nnnn: ...".
QString textoErro(ErroEsteira codigo);

/// ERROR_0022 names the order still to finish and the weight it lacks.
QString textoErro0022(const QString &ordem, double restanteKg);

/// A failure the box could not get past (a database error, say), as the
/// production log and the controller get it: the general error code the
/// monitor colours, then the cause, on one line.
QString textoFalha(const std::exception &falha);

/// `texto` preceded by as many "0" as make it `tamanho` long (never cut).
QString CompletaZerosEsquerda(const QString &texto, int tamanho);

} // namespace tervo
