#pragma once

#include "TEtiqueta.h"

#include <QString>

namespace tervo {

/// Gives the box of `numeroCaixa` a free shelf slot of its kind ("P" shelves of
/// the product, "A" loose shelves; any other kind does nothing). The slot is
/// found and taken in one transaction that first locks the kind's shelves, so
/// two stations never take the same slot. Returns the slot id, 0 when none was
/// free. Throws db::Error (e.g. a box number of two lot entries).
double OcuparItemPrateleira(const QString &dataBaseName, const QString &tipoPrateleira, double sequencialProduto,
                            const QString &numeroCaixa);

/// Adds each slaughter-lot share of the box to its row (one per lot entry and
/// slaughter lot, made on first use); all shares or none.
void GravarLotesAbate(const QString &dataBaseName, const QVariant &idLoteEntrada, const TListaLoteAbate &lotes);

/// Marks the slaughter records of the carcass badge printed, or on a second
/// copy reprinted by the session user (printed when none was printed yet).
void MarcarRegistroAbate(const QString &dataBaseName, const TEtiqueta &etiqueta);

/// Flags the box's lot entry as a second copy and logs the reprint.
void MarcarSegundaVia(const QString &dataBaseName, const TEtiqueta &etiqueta);
/// Clears the flag again after a failed reprint; the log row stays.
void DesmarcarSegundaVia(const QString &dataBaseName, const TEtiqueta &etiqueta);

} // namespace tervo
