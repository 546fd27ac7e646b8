/*
 * Dialog that shows one box's archived label, drawn from its ZPL, together with its data. A
 * permitted user can reprint it on one of the station's printers after giving a reason. The
 * constructor builds the widgets and then calls carregar, which fetches the archived label and the
 * user's reprint permission. Reimprimir hands a reprint task to the context's executar, or runs it
 * inline when there is none. The outcome comes back on the UI thread to mostrarReimpressao, which
 * enables the button again and emits reimpressaoConcluida.
 */
#include "JanelaEtiquetaCaixa.h"

#include "DbError.h"
#include "DesenhoZpl.h"
#include "ReimpressaoEtiqueta.h"
#include "UiThread.h"

#include <QComboBox>
#include <QPointer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace tervo {

namespace {
// Database name passed to every archive and reprint call here.
const QString kBanco = QStringLiteral("Data_Base");
}

TF_EtiquetaCaixa::TF_EtiquetaCaixa(QWidget *parent, Contexto contexto) : QDialog(parent), m_contexto(std::move(contexto))
{
    setObjectName(QStringLiteral("F_EtiquetaCaixa"));
    setWindowTitle(tr("Etiqueta da caixa %1").arg(m_contexto.numeroCaixa));
    lblEtiqueta = new QLabel(this);
    lblEtiqueta->setObjectName(QStringLiteral("lblEtiqueta"));
    lblEtiqueta->setAlignment(Qt::AlignCenter);
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidget(lblEtiqueta);
    rolagem->setWidgetResizable(true);
    lblDados = new QLabel(this);
    lblDados->setWordWrap(true);
    lblDados->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cbImpressora = new QComboBox(this);
    cbImpressora->setEditable(false);  // the station's printers only: no file or host typed in
    cbImpressora->addItems(m_contexto.impressoras);
    edtMotivo = new QLineEdit(this);
    edtMotivo->setPlaceholderText(tr("borrada, rasgada, enroscou..."));
    btnReimprimir = new QPushButton(tr("Reimprimir"), this);
    lblResultado = new QLabel(this);
    lblResultado->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(tr("Impressora"), cbImpressora);
    form->addRow(tr("Motivo"), edtMotivo);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(lblResultado, 1);
    botoes->addWidget(btnReimprimir);
    auto *fechar = new QPushButton(tr("Fechar"), this);
    botoes->addWidget(fechar);

    auto *tudo = new QVBoxLayout(this);
    tudo->addWidget(rolagem, 1);
    tudo->addWidget(lblDados);
    tudo->addLayout(form);
    tudo->addLayout(botoes);
    connect(fechar, &QPushButton::clicked, this, &QDialog::close);
    connect(btnReimprimir, &QPushButton::clicked, this, [this] { Reimprimir(); });
    // Must run after the widgets exist, since it fills lblDados, cbImpressora and btnReimprimir.
    carregar();
    resize(760, 640);
}

void TF_EtiquetaCaixa::carregar()
{
    bool pode = false;
    try {
        m_etiqueta = ArquivoEtiquetas::daCaixa(kBanco, m_contexto.numeroCaixa);
        pode = PodeReimprimirEtiqueta(kBanco, m_contexto.usuario, m_contexto.estacao);
    } catch (const db::Error &e) {
        lblDados->setText(e.message());
    }
    if (!m_etiqueta) {
        // Keeps a database error already shown instead of the "no label" text.
        if (lblDados->text().isEmpty())
            lblDados->setText(tr("A caixa %1 não tem etiqueta no arquivo de etiquetas.").arg(m_contexto.numeroCaixa));
        btnReimprimir->setEnabled(false);
        return;
    }
    zpl::OpcoesDesenho opcoes;
    // Drawn at the resolution it was made for; an older row, at the station's.
    opcoes.pontosPorMm = m_etiqueta->pontosPorMm > 0 ? m_etiqueta->pontosPorMm : m_contexto.pontosPorMm;
    m_imagem = zpl::desenharZpl(m_etiqueta->dados, opcoes).imagem;
    // Whole at a glance; the printer's dots are kept in imagem().
    constexpr int kLargura = 720;
    // Only the on-screen copy is scaled down to 720 px wide; m_imagem keeps the full size.
    lblEtiqueta->setPixmap(QPixmap::fromImage(
        m_imagem.width() > kLargura ? m_imagem.scaledToWidth(kLargura, Qt::SmoothTransformation) : m_imagem));
    const QString situacao = m_etiqueta->impressa ? tr("impressa") : tr("não impressa: %1").arg(m_etiqueta->motivo);
    lblDados->setText(tr("Caixa %1 · layout %2 · %3 · %4 · %5")
                          .arg(m_etiqueta->numeroCaixa)
                          .arg(m_etiqueta->idLayout)
                          .arg(m_etiqueta->porta, m_etiqueta->dataEnvio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                               situacao));
    // Adds the port the label was first sent to when it is not one of the station's printers.
    if (cbImpressora->findText(m_etiqueta->porta) < 0 && !m_etiqueta->porta.isEmpty())
        cbImpressora->addItem(m_etiqueta->porta);
    btnReimprimir->setEnabled(pode);
    if (!pode)
        btnReimprimir->setToolTip(tr("O usuário %1 não tem permissão para reimprimir etiquetas nesta estação.")
                                      .arg(m_contexto.usuario));
}

void TF_EtiquetaCaixa::Reimprimir()
{
    if (!m_etiqueta)
        return;
    // The reason is required and must not be blank once trimmed.
    if (edtMotivo->text().trimmed().isEmpty()) {
        lblResultado->setText(tr("Informe o motivo da reimpressão."));
        edtMotivo->setFocus();
        return;
    }
    PedidoReimpressao pedido;
    pedido.idEtiquetaArquivo = m_etiqueta->id;
    pedido.porta = cbImpressora->currentText().trimmed();
    pedido.portasPermitidas = m_contexto.impressoras;
    pedido.motivo = edtMotivo->text();
    pedido.usuario = m_contexto.usuario;
    pedido.estacao = m_contexto.estacao;
    // With no printer chosen, the label's original port is used for routing and messages, while
    // pedido.porta stays empty.
    const QString porta = pedido.porta.isEmpty() ? m_etiqueta->porta : pedido.porta;
    // Stays disabled until mostrarReimpressao runs, so a second click cannot queue a duplicate
    // reprint.
    btnReimprimir->setEnabled(false);
    lblResultado->setText(tr("Reimprimindo em %1...").arg(porta));
    // The worker may take seconds on a dead printer, and the window may be closed
    // (and deleted) meanwhile: its outcome comes back queued, to the window if it is still there.
    const QPointer<TF_EtiquetaCaixa> janela(this);
    // Captures copies of the request and the port, so the task does not read the window's widgets.
    auto tarefa = [pedido, porta, janela] {
        ResultadoReimpressao r;
        QString recusa;
        // A db::Error gives its message and any other std::exception its what(); either becomes
        // the refusal text.
        try {
            r = ReimprimirEtiqueta(kBanco, pedido);
        } catch (const db::Error &e) {
            recusa = e.message();
        } catch (const std::exception &e) {
            recusa = QString::fromLocal8Bit(e.what());
        }
        runOnUiThread(
            [janela, r, recusa, porta] {
                if (janela)
                    janela->mostrarReimpressao(r, recusa, porta);
            },
            false);
    };
    // With no executar, the task runs at once on this thread, and its outcome still arrives
    // through runOnUiThread.
    if (m_contexto.executar)
        m_contexto.executar(porta, std::move(tarefa));
    else
        tarefa();
}

void TF_EtiquetaCaixa::mostrarReimpressao(const ResultadoReimpressao &r, const QString &recusa, const QString &porta)
{
    btnReimprimir->setEnabled(true);
    // A refusal takes precedence over the result. A print that failed shows r.falha.
    if (!recusa.isEmpty())
        lblResultado->setText(recusa);
    else if (r.impressa)
        lblResultado->setText(tr("Etiqueta reimpressa em %1.").arg(porta));
    else
        lblResultado->setText(tr("Etiqueta não reimpressa: %1").arg(r.falha));
    // The reason is cleared on a finished attempt, whether printed or not, but kept after a
    // refusal so it can be sent again.
    if (recusa.isEmpty())
        edtMotivo->clear();
    emit reimpressaoConcluida();
}

} // namespace tervo
