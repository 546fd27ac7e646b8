#pragma once

#include <QString>
#include <QVariant>

namespace tervo {

/// Reason of a label that did not reach the printer.
inline QString motivoFalhaImpressao() { return QStringLiteral("04-Falha na impressão"); }

/// Deletes a lot entry as a cancelled print: the database keeps the box and
/// `motivo` (the lot entry package's cancellation variables). Runs on the
/// connection of `alias`, inside the caller's transaction when there is one.
/// Returns whether the entry stood: false when there is none of that id (its
/// write was rolled back, or it was cancelled already), and nothing is done.
bool CancelarLoteEntrada(const QVariant &idLoteEntrada, const QString &motivo,
                         const QString &alias = QStringLiteral("Data_Base"));

/// A box whose label was not printed and that has no lot entry to delete
/// (its write was rolled back): what the cancellation keeps of it.
struct CaixaNaoImpressa {
    QString numeroCaixa;
    QVariant sequencialProduto, peso, idLinhaProducao, idTabelaPcp;
};
/// Keeps the box and `motivo` as a cancelled print's, with no lot entry.
void RegistrarNaoImpressao(const CaixaNaoImpressa &caixa, const QString &motivo,
                           const QString &alias = QStringLiteral("Data_Base"));

/// How long a caller on an automated line waits for a label run before it
/// gives the box up (TERVO_ETIQUETA_LIMITE_SEGUNDOS, default 60 s). The
/// printer output's own time-outs end a failing run well within it; a slow
/// printer that keeps taking data is given the time it needs up to it.
int limiteEsperaEtiquetaMs();

} // namespace tervo
