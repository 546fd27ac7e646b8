#include "JanelaEtiquetaCaixa.h"

#include "DbError.h"
#include "DesenhoZpl.h"
#include "ReimpressaoEtiqueta.h"

#include <QComboBox>
#include <QEventLoop>
#include <QPointer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace tervo {

namespace {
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
        if (lblDados->text().isEmpty())
            lblDados->setText(tr("A caixa %1 não tem etiqueta no arquivo de etiquetas.").arg(m_contexto.numeroCaixa));
        btnReimprimir->setEnabled(false);
        return;
    }
    zpl::OpcoesDesenho opcoes;
    opcoes.pontosPorMm = m_contexto.pontosPorMm;
    m_imagem = zpl::desenharZpl(m_etiqueta->dados, opcoes).imagem;
    // Whole at a glance; the printer's dots are kept in imagem().
    constexpr int kLargura = 720;
    lblEtiqueta->setPixmap(QPixmap::fromImage(
        m_imagem.width() > kLargura ? m_imagem.scaledToWidth(kLargura, Qt::SmoothTransformation) : m_imagem));
    const QString situacao = m_etiqueta->impressa ? tr("impressa") : tr("não impressa: %1").arg(m_etiqueta->motivo);
    lblDados->setText(tr("Caixa %1 · layout %2 · %3 · %4 · %5")
                          .arg(m_etiqueta->numeroCaixa)
                          .arg(m_etiqueta->idLayout)
                          .arg(m_etiqueta->porta, m_etiqueta->dataEnvio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                               situacao));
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
    // The printer may take seconds to fail: off this thread, which the station's runs need.
    auto resultado = std::make_shared<std::pair<ResultadoReimpressao, QString>>();
    std::unique_ptr<QThread> trabalho(QThread::create([pedido, resultado] {
        try {
            resultado->first = ReimprimirEtiqueta(kBanco, pedido);
        } catch (const db::Error &e) {
            resultado->second = e.message();
        } catch (const std::exception &e) {
            resultado->second = QString::fromLocal8Bit(e.what());
        }
    }));
    btnReimprimir->setEnabled(false);
    // The window may be closed (and deleted) while it waits: nothing of it is touched then.
    const QPointer<TF_EtiquetaCaixa> viva(this);
    QEventLoop espera;
    connect(trabalho.get(), &QThread::finished, &espera, &QEventLoop::quit);
    trabalho->start();
    if (!trabalho->isFinished())
        espera.exec();
    trabalho->wait();
    if (!viva)
        return;
    btnReimprimir->setEnabled(true);
    const auto &[r, recusa] = *resultado;
    if (!recusa.isEmpty())
        lblResultado->setText(recusa);
    else if (r.impressa)
        lblResultado->setText(tr("Etiqueta reimpressa em %1.").arg(pedido.porta.isEmpty() ? m_etiqueta->porta : pedido.porta));
    else
        lblResultado->setText(tr("Etiqueta não reimpressa: %1").arg(r.falha));
    if (recusa.isEmpty())
        edtMotivo->clear();
}

} // namespace tervo
