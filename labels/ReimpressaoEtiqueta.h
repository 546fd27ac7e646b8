#pragma once

#include <QString>
#include <QStringList>

namespace tervo {

/// A box's archived label printed again, byte for byte, by a user the
/// station allows, with a reason, and written down. It never touches the
/// box itself: no lot entry, production row or box number changes.
struct PedidoReimpressao {
    double idEtiquetaArquivo = 0;  ///< the archived label
    QString porta;                 ///< where to; empty: where it went the first time
    /// The station's printers: a reprint goes to one of them or where the label
    /// went first, never to a file or host the user types.
    QStringList portasPermitidas;
    QString motivo;
    QString usuario;
    QString estacao;
};

struct ResultadoReimpressao {
    bool impressa = false;
    QString falha;            ///< why it did not print
    double idReimpressao = 0; ///< the audit row
    double idEtiquetaArquivo = 0; ///< the reprint's own archived label
};

/// Whether `usuario` may reprint labels at `estacao` (its station parameters
/// list the user in `tervo_pcp.usuario_reimpressao_etiqueta`).
bool PodeReimprimirEtiqueta(const QString &banco, const QString &usuario, const QString &estacao);

/// Refused with a db::Error, before anything is sent or written, when the
/// user may not, the reason is blank, the printer is not one of the station's
/// or the label is not in the archive.
/// Otherwise sends the archived bytes, archives them as a reprint and writes
/// the audit row with the outcome; a printer failure is in the result. A
/// network printer is asked for its status first: one that reports a fault
/// gets nothing and the reprint is written down as not printed, with the fault.
/// The station runs it on its label worker, so that it goes between two boxes'
/// labels, on the worker's kept connection, and never holds a box's label up.
ResultadoReimpressao ReimprimirEtiqueta(const QString &banco, const PedidoReimpressao &pedido);

} // namespace tervo
