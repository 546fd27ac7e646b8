#include "U_Preview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tervo {

TF_Preview::TF_Preview(QWidget *parent) : QDialog(parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(tr("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto *barra = new QToolBar(this);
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
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    connect(ppViewer1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        desenhar(*printer);
        L_Status->setText(tr("%1 página(s)").arg(ppViewer1->pageCount()));
    });
    connect(ppViewer1, &QPrintPreviewWidget::previewChanged, this, [this] {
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
    if (m_erro)
        std::rethrow_exception(std::exchange(m_erro, nullptr));
}

bool TF_Preview::desenhar(QPagedPaintDevice &device)
{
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
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Executed = false;
    const QSignalBlocker b(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    if (!Executed) {
        ppViewer1->updatePreview();  // rendered once per display
        Executed = true;
    }
    NumEdit1->setFocus();
}

int TF_Preview::paginaAtual() const { return ppViewer1->currentPage(); }
int TF_Preview::totalPaginas() const { return ppViewer1->pageCount(); }

void TF_Preview::irParaPagina(int pagina)
{
    pagina = qBound(1, pagina, qMax(1, totalPaginas()));
    ppViewer1->setCurrentPage(pagina);
    const QSignalBlocker b(NumEdit1);
    NumEdit1->setValue(pagina);
}

void TF_Preview::aplicarZoom(int item)
{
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

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NumEdit1 && event->type() == QEvent::FocusOut)
        irParaPagina(NumEdit1->value());
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool soCtrl = k->modifiers() == Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            irParaPagina(NumEdit1->value());
            return true;
        case Qt::Key_PageDown:
            irParaPagina(paginaAtual() + 1);
            return true;
        case Qt::Key_PageUp:
            irParaPagina(paginaAtual() - 1);
            return true;
        case Qt::Key_Home:
            if (soCtrl)
                irParaPagina(1);
            return true;
        case Qt::Key_End:
            if (soCtrl)
                irParaPagina(totalPaginas());
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::imprimir() { desenhar(*m_printer); }

bool TF_Preview::SalvarPdf(const QString &arquivo)
{
    if (!m_relatorio)
        return false;
    QPdfWriter pdf(arquivo);
    return desenhar(pdf);
}

} // namespace tervo
