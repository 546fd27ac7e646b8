#pragma once

#include "Query.h"

#include <QDialog>

class QPagedPaintDevice;
class QTableWidget;
class QLabel;
class QToolButton;

namespace tervo {

/// The list of accounting inconsistencies the database collected for a failed
/// posting, with its A4 report.
class TF_ProcessarContabilizacaoInconsistencia : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);

    void Q_Inconsistencia_Reopen();
    int RecordCount() const { return Q_Inconsistencia.RecordCount(); }

    /// Renders the report on any paged device (the printer, or a PDF file).
    void RenderRelatorio(QPagedPaintDevice &device) const;
    void B_ImprimeClick();

    QString sEmpresaContabil;
    QString sPeriodoContabil;
    db::Query Q_Inconsistencia;
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTableWidget *cxGrid1 = nullptr;
    QLabel *footer = nullptr;
};

} // namespace tervo
