#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tervo {

/// The traced receiving item a box was produced from, and what is left of it.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

/// Received, produced and remaining weight of a traced receiving item; zeros
/// and an empty unit when the item has no lot entries (or is ignored).
TRastreioOrigem CarregarRastreioOrigem(const QVariant &idRecepcaoItemRastreado,
                                       const QString &dataBaseName = QStringLiteral("Data_Base"));

/// The statement of QuantidadePecasRestantes (:CODIGO_PRODUTO, :ID_ITEM_TABELA_PCP;
/// column QUANTIDADE_PC_RESTANTE), which the box cycle runs too.
const QStringList &sqlQuantidadePecasRestantes();

/// Pieces of an order item's product that its raw material still allows
/// (column QUANTIDADE_PC_RESTANTE); 0 when the item or product is unknown.
double QuantidadePecasRestantes(const QString &codigoProduto, const QVariant &idItemTabelaPcp,
                                const QString &dataBaseName = QStringLiteral("Data_Base"));

} // namespace tervo
