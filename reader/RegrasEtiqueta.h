#pragma once

#include <QString>
#include <QVariant>

namespace tervo {

/// The tare a box label shows: the box's tare without the carcass reel and
/// hanger and without the plastic bag, plus the outer packaging that the
/// label's gross weight carries. Each term is rounded to grams half to even,
/// each difference half away from zero.
double taraDaEtiqueta(double tara, double carretilha, double gancheira, double embalagemAgregada, double taraAgregada);

/// A stock movement: its kind and its type (Null or empty: none configured).
struct MovimentoEtiqueta {
    QString especie;
    QVariant tipo;
};

/// The movement a box label records: reprocessing (the box's flag or the lot
/// operation "RP") before reclassification ("RC"), else production. A kind
/// without a configured type keeps the production type.
MovimentoEtiqueta movimentoDaEtiqueta(bool reprocessa, bool reclassifica, const QString &operacaoLote,
                                      const MovimentoEtiqueta &producao, const MovimentoEtiqueta &reprocessamento,
                                      const MovimentoEtiqueta &reclassificacao);

} // namespace tervo
