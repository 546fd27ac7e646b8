#pragma once

#include <QDialog>

#include <exception>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QPagedPaintDevice;
class QPrintPreviewWidget;
class QPrinter;
class QScrollBar;
class QSpinBox;
class QToolButton;

namespace tervo {

/// The report preview: pages of a report drawn on screen, with page
/// navigation, zoom, printing on the default printer and saving as PDF.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    using Relatorio = std::function<void(QPagedPaintDevice &)>;
    explicit TF_Preview(QWidget *parent = nullptr);
    ~TF_Preview() override;

    /// Shows `relatorio` modally. An error of the report (drawing, printing or
    /// saving) ends the preview and is raised from here, to the caller's guard.
    void Execute(const Relatorio &relatorio);
    /// Writes the report as a PDF file; false when the report failed.
    bool SalvarPdf(const QString &arquivo);

    QPrintPreviewWidget *ppViewer1 = nullptr;
    QLabel *L_Status = nullptr;
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *B_Pdf = nullptr;
    QSpinBox *NumEdit1 = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    bool Executed = false;
    int paginaAtual() const;
    int totalPaginas() const;
    void irParaPagina(int pagina);
    void aplicarZoom(int item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void imprimir();
    bool desenhar(QPagedPaintDevice &device);
    QScrollBar *barra(Qt::Orientation o) const;
    void rolar(Qt::Orientation o, int passos);
    void paginaAbaixo();
    void paginaAcima();
    void fimDaPagina();
    /// Scroll position at which `pagina` starts (past the end for a page after the last).
    int topoDaPagina(int pagina);
    Relatorio m_relatorio;
    std::exception_ptr m_erro;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace tervo
