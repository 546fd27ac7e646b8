#pragma once

#include "TEtiqueta.h"

#include <QString>

namespace tervo {

/// A label record to see a layout with before it prints: the values of the
/// last box of line `idLinha` when it has one, else sample values on the
/// plant's first product. `*origem` says which, for the operator.
TEtiqueta EtiquetaDeExemplo(const QString &banco, double idLinha, QString *origem = nullptr);

} // namespace tervo
