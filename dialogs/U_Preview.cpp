/*
 * Shows a report, given as a callback that paints on any paged device, inside a
 * QPrintPreviewWidget, and sends the same callback to the printer or to a PDF file. Execute stores
 * the callback and runs the dialog modally. Every drawing goes through desenhar, which catches an
 * error of the report, keeps the first one and queues reject, so that Execute rethrows it once
 * exec returns. The page box NumEdit1 handles the keyboard: an event filter turns its keys into
 * scrolling and paging, and its first focus after a show makes the viewer render. Executed records
 * whether the viewer has rendered since the last show.
 */
#include "U_Preview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tervo {

// The printer exists before the viewer, which is built on it.
TF_Preview::TF_Preview(QWidget *parent) : QDialog(parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(tr("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto *barra = new QToolBar(this);
    // Takes the pointer by reference, so one call both creates the button and fills the member or
    // local it names.
    const auto botao = [&](QToolButton *&b, const QString &texto, const QString &dica, QStyle::StandardPixmap icone) {
        b = new QToolButton(barra);
        b->setText(texto);
        b->setToolTip(dica);
        b->setIcon(style()->standardIcon(icone));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        barra->addWidget(b);
    };
    botao(B_Sair, tr("&Sair"), tr("Fechar a janela"), QStyle::SP_DialogCloseButton);
    botao(B_Imprime, tr("&Imprime"), tr("Imprimir o relatório"), QStyle::SP_DialogSaveButton);
    botao(B_Pdf, tr("Salvar PDF"), tr("Salvar o relatório como PDF"), QStyle::SP_DriveFDIcon);
    barra->addSeparator();
    barra->addWidget(new QLabel(tr("Paginação"), barra));
    QToolButton *primeira, *anterior, *proxima, *ultima;
    botao(primeira, QString(), tr("Primeira página"), QStyle::SP_MediaSkipBackward);
    botao(anterior, QString(), tr("Página anterior"), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new QSpinBox(barra);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setMinimum(1);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(tr("Ir para a página ..."));
    QFont nf = NumEdit1->font();
    nf.setBold(true);
    NumEdit1->setFont(nf);
    NumEdit1->installEventFilter(this);
    barra->addWidget(NumEdit1);
    botao(proxima, QString(), tr("Próxima página"), QStyle::SP_MediaSeekForward);
    botao(ultima, QString(), tr("Última página"), QStyle::SP_MediaSkipForward);
    barra->addSeparator();
    barra->addWidget(new QLabel(tr("Zoom"), barra));
    AdrockComboBox1 = new QComboBox(barra);
    AdrockComboBox1->setToolTip(tr("Zoom"));
    // aplicarZoom goes by the position of the chosen item: 0 and 1 are the fit modes, and 2 to 8
    // index its factor table, so both lists must keep the same order. For example, item 5, "50%",
    // gives 0.50.
    AdrockComboBox1->addItems({tr("Largura da Página"), tr("Página Inteira"), tr("Tamanho Normal"), QStringLiteral("10%"),
                               QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    barra->addWidget(AdrockComboBox1);

    ppViewer1 = new QPrintPreviewWidget(m_printer.get(), this);
    ppViewer1->fitToWidth();
    L_Status = new QLabel(QStringLiteral("..."), this);
    QFont sf = L_Status->font();
    sf.setBold(true);
    L_Status->setFont(sf);
    L_Status->setFixedHeight(15);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(barra);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(L_Status);

    PopupMenu1 = new QMenu(this);
    QAction *aImprime = PopupMenu1->addAction(tr("Imprime"), this, &TF_Preview::imprimir);
    aImprime->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    PopupMenu1->addSeparator();
    QAction *aIr = PopupMenu1->addAction(tr("Ir para página ..."), this, [this] { NumEdit1->setFocus(); });
    aIr->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    QAction *aZoom = PopupMenu1->addAction(tr("Zoom"), this, [this] { AdrockComboBox1->setFocus(); });
    aZoom->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    PopupMenu1->addSeparator();
    QAction *aSair = PopupMenu1->addAction(tr("Sair"), this, &QDialog::reject);
    aSair->setShortcut(QKeySequence(Qt::Key_Escape));
    // Adding the menu's actions to the dialog makes their shortcuts work without the menu open,
    // Esc included, which rejects.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    connect(ppViewer1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        // The viewer renders by itself when first shown; the page edit asks when it has not.
        desenhar(*printer);
        Executed = true;
        L_Status->setText(tr("%1 página(s)").arg(ppViewer1->pageCount()));
    });
    connect(ppViewer1, &QPrintPreviewWidget::previewChanged, this, [this] {
        // At least 1, so the spin box keeps a valid range for a report of no pages.
        NumEdit1->setMaximum(qMax(1, ppViewer1->pageCount()));
        const QSignalBlocker b(NumEdit1);
        NumEdit1->setValue(ppViewer1->currentPage());
    });
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::reject);
    connect(B_Imprime, &QToolButton::clicked, this, &TF_Preview::imprimir);
    connect(B_Pdf, &QToolButton::clicked, this, [this] {
        const QString arquivo = QFileDialog::getSaveFileName(this, tr("Salvar PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
        if (!arquivo.isEmpty())
            SalvarPdf(arquivo);
    });
    connect(primeira, &QToolButton::clicked, this, [this] { irParaPagina(1); });
    connect(anterior, &QToolButton::clicked, this, [this] { irParaPagina(paginaAtual() - 1); });
    connect(proxima, &QToolButton::clicked, this, [this] { irParaPagina(paginaAtual() + 1); });
    connect(ultima, &QToolButton::clicked, this, [this] { irParaPagina(totalPaginas()); });
    // activated fires only on a user choice, not on the setCurrentIndex of showEvent. Focus goes
    // back to the page box so that the navigation keys keep working.
    connect(AdrockComboBox1, &QComboBox::activated, this, [this](int item) {
        aplicarZoom(item);
        NumEdit1->setFocus();
    });
    resize(1000, 800);
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::Execute(const Relatorio &relatorio)
{
    m_relatorio = relatorio;
    m_erro = nullptr;
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // std::exchange leaves the member empty, so the error is raised once and the dialog holds no
    // reference to it afterwards.
    if (m_erro)
        std::rethrow_exception(std::exchange(m_erro, nullptr));
}

bool TF_Preview::desenhar(QPagedPaintDevice &device)
{
    // With no report there is nothing to draw, as for SalvarPdf before any Execute.
    if (!m_relatorio)
        return false;
    try {
        m_relatorio(device);
        return true;
    } catch (...) {
        // Called from inside Qt's painting or a button: the error ends the
        // preview and leaves through Execute, never through the event loop.
        if (!m_erro)
            m_erro = std::current_exception();
        // Queued, so the dialog closes after the current paint or click handler has returned, and
        // exec() then comes back to Execute.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QSignalBlocker b(AdrockComboBox1);
    // Blocked, so the box shows the first item without calling aplicarZoom; the viewer's zoom mode
    // is left as it is.
    AdrockComboBox1->setCurrentIndex(0);
    // Focusing the page box reaches eventFilter, which renders the preview while Executed is
    // false.
    NumEdit1->setFocus();
}

void TF_Preview::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    Executed = false;  // the next display renders afresh
}

int TF_Preview::paginaAtual() const { return ppViewer1->currentPage(); }
int TF_Preview::totalPaginas() const { return ppViewer1->pageCount(); }

void TF_Preview::irParaPagina(int pagina)
{
    // Example: with 5 pages, 0 becomes 1 and 7 becomes 5; with no pages, every request becomes 1.
    pagina = qBound(1, pagina, qMax(1, totalPaginas()));
    ppViewer1->setCurrentPage(pagina);
    const QSignalBlocker b(NumEdit1);
    NumEdit1->setValue(pagina);
}

void TF_Preview::aplicarZoom(int item)
{
    // Items 0 and 1 are the fit modes and never read their entries. Items 2, "Tamanho Normal", and
    // 7, "100%", both give 1.0. An item outside the list changes nothing.
    static const qreal percentuais[] = {0, 0, 1.0, 0.10, 0.25, 0.50, 0.75, 1.0, 1.5};
    if (item == 0)
        ppViewer1->fitToWidth();
    else if (item == 1)
        ppViewer1->fitInView();
    else if (item > 1 && item < int(std::size(percentuais))) {
        ppViewer1->setZoomMode(QPrintPreviewWidget::CustomZoom);
        ppViewer1->setZoomFactor(percentuais[item]);
    }
}

QScrollBar *TF_Preview::barra(Qt::Orientation o) const
{
    // Takes the first scroll area found among the viewer's children. With none it returns null,
    // and callers then step by pages or do nothing.
    auto *area = ppViewer1->findChild<QAbstractScrollArea *>();
    if (!area)
        return nullptr;
    return o == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
}

void TF_Preview::rolar(Qt::Orientation o, int passos)
{
    if (QScrollBar *b = barra(o))
        b->setValue(b->value() + passos * b->singleStep());
}

int TF_Preview::topoDaPagina(int pagina)
{
    // Needs the vertical bar: each caller checks it is not null before calling.
    QScrollBar *v = barra(Qt::Vertical);
    if (pagina > totalPaginas())
        return v->maximum() + v->pageStep();
    const int valor = v->value();
    const int atual = paginaAtual();
    // Finds where the page starts by moving the viewer to it, then restores both the page and the
    // exact scroll position, so the view does not move.
    ppViewer1->setCurrentPage(pagina);
    const int topo = v->value();
    ppViewer1->setCurrentPage(atual);
    v->setValue(valor);
    return topo;
}

void TF_Preview::paginaAbaixo()
{
    QScrollBar *v = barra(Qt::Vertical);
    const int atual = paginaAtual();
    if (!v) {
        irParaPagina(atual + 1);
        return;
    }
    // The lowest position that still shows only the current page: the next page's top less one
    // view. Example: next top 1000 and view 300 give fundo 700. From 650, with a single step of
    // 20, one press goes to 700, and the next press turns to page atual + 1.
    const int fundo = qMin(v->maximum(), topoDaPagina(atual + 1) - v->pageStep());
    if (v->value() >= fundo)
        irParaPagina(atual + 1);  // at the bottom: the next page, from its top
    else
        v->setValue(qMin(fundo, v->value() + 10 * v->singleStep()));
}

void TF_Preview::paginaAcima()
{
    QScrollBar *v = barra(Qt::Vertical);
    const int atual = paginaAtual();
    if (!v) {
        irParaPagina(atual - 1);
        return;
    }
    const int topo = topoDaPagina(atual);
    // Below the page's top, it scrolls up ten steps, stopping at the top. On page 1 at its top,
    // nothing happens.
    if (v->value() > topo) {
        v->setValue(qMax(topo, v->value() - 10 * v->singleStep()));
    } else if (atual > 1) {
        irParaPagina(atual - 1);  // at the top: the previous page, from its bottom
        // topo is the top of the page that was current, so topo less one view shows the bottom of
        // the previous page.
        v->setValue(topo - v->pageStep());
    }
}

void TF_Preview::fimDaPagina()
{
    QScrollBar *v = barra(Qt::Vertical);
    if (v)
        v->setValue(qMin(v->maximum(), topoDaPagina(paginaAtual() + 1) - v->pageStep()));
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    // Only before the first render since the show: updatePreview makes the viewer emit
    // paintRequested, which sets Executed.
    if (watched == NumEdit1 && event->type() == QEvent::FocusIn && !Executed)
        ppViewer1->updatePreview();  // the first time after show
    // A number typed and left without Enter still moves the view.
    if (watched == NumEdit1 && event->type() == QEvent::FocusOut)
        irParaPagina(NumEdit1->value());
    // Each handled key returns true, so the spin box never steps its own value with the arrows or
    // the page keys.
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool soCtrl = k->modifiers() == Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            irParaPagina(NumEdit1->value());
            return true;
        case Qt::Key_Down:
            rolar(Qt::Vertical, 1);
            return true;
        case Qt::Key_Up:
            rolar(Qt::Vertical, -1);
            return true;
        case Qt::Key_Right:
            rolar(Qt::Horizontal, 1);
            return true;
        case Qt::Key_Left:
            rolar(Qt::Horizontal, -1);
            return true;
        case Qt::Key_PageDown:
            paginaAbaixo();
            return true;
        case Qt::Key_PageUp:
            paginaAcima();
            return true;
        case Qt::Key_Home:
            // Ctrl+Home goes to page 1. setCurrentPage on the current page scrolls back to its
            // top.
            irParaPagina(soCtrl ? 1 : paginaAtual());  // alone: the top of the page
            return true;
        case Qt::Key_End:
            if (soCtrl)
                irParaPagina(totalPaginas());
            else
                fimDaPagina();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::imprimir()
{
    if (!m_relatorio)
        return;
    // An empty printer list or an invalid printer ends here with a warning, and nothing is drawn.
    if (QPrinterInfo::availablePrinters().isEmpty() || !m_printer->isValid()) {
        QMessageBox::warning(this, QStringLiteral(".:: Advertência ::."),
                             tr("Nenhuma impressora instalada nesta estação: o relatório não foi impresso.\r"
                                "Instale uma impressora ou salve o relatório em PDF."));
        return;
    }
    // Prints straight on the printer, with no print dialog; a report error here ends the preview
    // through desenhar.
    desenhar(*m_printer);
}

bool TF_Preview::SalvarPdf(const QString &arquivo)
{
    if (!m_relatorio)
        return false;
    // A fresh writer on the chosen file for each call. An error of the report ends the preview as
    // any other draw does, and the B_Pdf handler ignores the returned flag.
    QPdfWriter pdf(arquivo);
    return desenhar(pdf);
}

} // namespace tervo
