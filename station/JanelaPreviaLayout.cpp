/*
 * Lets a user pick one of the ZPL layouts in layout_exp and a printer resolution, then draws the
 * first label that layout produces. The label is filled the same way a box's label is. The
 * constructor builds the widgets and loads the layout list, then connects both combo boxes to
 * Atualizar. Atualizar rebuilds the image, the ZPL bytes and the list of skipped or clipped
 * elements from the current choices, and reports the source of the values or any failure in
 * lblOrigem.
 */
#include "JanelaPreviaLayout.h"

#include "DbError.h"
#include "DesenhoZpl.h"
#include "EtiquetaExemplo.h"
#include "PrinterOutput.h"
#include "Query.h"
#include "U_EtiquetaZPL.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace tervo {

namespace {
const QString kBanco = QStringLiteral("Data_Base");
}

TF_PreviaLayout::TF_PreviaLayout(QWidget *parent, Contexto contexto) : QDialog(parent), m_contexto(contexto)
{
    setObjectName(QStringLiteral("F_PreviaLayout"));
    setWindowTitle(tr("Prévia do layout de etiqueta"));
    cbLayout = new QComboBox(this);
    cbLayout->setObjectName(QStringLiteral("cbLayout"));
    cbResolucao = new QComboBox(this);
    cbResolucao->setObjectName(QStringLiteral("cbResolucao"));
    // The item data is the resolution code that MontarLayout receives, not the dpi.
    cbResolucao->addItem(QStringLiteral("203 dpi"), QStringLiteral("1"));
    cbResolucao->addItem(QStringLiteral("300 dpi"), QStringLiteral("2"));
    cbResolucao->addItem(QStringLiteral("600 dpi"), QStringLiteral("3"));
    // Preselects from the station's dots per millimetre: 24 selects 600 dpi, 12 selects 300 dpi,
    // and anything else, such as the default 8, selects 203 dpi.
    cbResolucao->setCurrentIndex(m_contexto.pontosPorMm == 24 ? 2 : m_contexto.pontosPorMm == 12 ? 1 : 0);
    lblEtiqueta = new QLabel(this);
    lblEtiqueta->setObjectName(QStringLiteral("lblEtiqueta"));
    lblEtiqueta->setAlignment(Qt::AlignCenter);
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidget(lblEtiqueta);
    rolagem->setWidgetResizable(true);
    lblOrigem = new QLabel(this);
    lblOrigem->setWordWrap(true);
    lblOrigem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mmZpl = new QPlainTextEdit(this);
    mmZpl->setReadOnly(true);
    mmZpl->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *form = new QFormLayout;
    form->addRow(tr("Layout"), cbLayout);
    form->addRow(tr("Resolução"), cbResolucao);
    auto *divisao = new QSplitter(Qt::Vertical, this);
    divisao->addWidget(rolagem);
    divisao->addWidget(mmZpl);
    divisao->setStretchFactor(0, 3);
    divisao->setStretchFactor(1, 1);
    auto *fechar = new QPushButton(tr("Fechar"), this);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(lblOrigem, 1);
    botoes->addWidget(fechar);
    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(form);
    tudo->addWidget(divisao, 1);
    tudo->addLayout(botoes);
    connect(fechar, &QPushButton::clicked, this, &QDialog::close);
    // The list is loaded before the signals are connected. Adding the first item moves the current
    // index from -1 to 0, which would otherwise trigger a redraw. The explicit Atualizar below
    // draws once, with the final choice.
    carregarLayouts();
    connect(cbLayout, &QComboBox::currentIndexChanged, this, [this] { Atualizar(); });
    connect(cbResolucao, &QComboBox::currentIndexChanged, this, [this] { Atualizar(); });
    Atualizar();
    resize(820, 760);
}

void TF_PreviaLayout::carregarLayouts()
{
    try {
        // Only layouts written in ZPL can be drawn.
        db::Query q(kBanco);
        q.Add(QStringLiteral("select l.id_layout_exp, l.descricao from tervo_ven.layout_exp l"));
        q.Add(QStringLiteral(" where nvl(l.novo_layout, 0) = 1"));
        q.Add(QStringLiteral(" order by l.id_layout_exp"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // Ids come back as floats. The 'g' format with 15 digits prints a whole id such as 42
            // without decimals. The same double is stored as item data, so findData can match the
            // context's id.
            const double id = q.FieldByName(QStringLiteral("id_layout_exp")).AsFloat();
            cbLayout->addItem(QStringLiteral("%1 - %2").arg(QString::number(id, 'g', 15),
                                                          q.FieldByName(QStringLiteral("descricao")).AsString()),
                              id);
        }
    } catch (const db::Error &e) {
        lblOrigem->setText(e.message());
    }
    // When the id is not found, as with the default id 0, the first layout stays selected, because
    // the first addItem made it current.
    const int escolhido = cbLayout->findData(m_contexto.idLayout);
    if (escolhido >= 0)
        cbLayout->setCurrentIndex(escolhido);
}

void TF_PreviaLayout::Atualizar()
{
    // Everything is cleared first, so any early return leaves a null image, empty ZPL and no
    // remarks, never those of the previous choice.
    m_imagem = QImage();
    m_zpl.clear();
    m_naoDesenhado.clear();
    lblEtiqueta->clear();
    mmZpl->clear();
    if (cbLayout->currentIndex() < 0) {
        lblOrigem->setText(tr("Nenhum layout ZPL cadastrado."));
        return;
    }
    const double idLayout = cbLayout->currentData().toDouble();
    const QString resolucao = cbResolucao->currentData().toString();
    // Receives a description of what supplied the values; every message below names it.
    QString origem;
    LayoutMontado montado;
    try {
        // Filled as a box's label is: the same record, parameters and template.
        const TEtiqueta etiqueta = EtiquetaDeExemplo(kBanco, m_contexto.idLinha, &origem);
        db::Query sql(kBanco);
        sql.Add(QStringLiteral("select l.sql from tervo_ven.layout_exp l where l.id_layout_exp = :id_layout_exp"));
        sql.ParamByName(QStringLiteral("id_layout_exp")) = idLayout;
        sql.Open();
        TParametrosEtiquetaList lista;
        MontarParametrosEtiqueta(etiqueta, sql.FieldByName(QStringLiteral("sql")).AsString(), 0, lista);
        montado = lista.MontarLayout(QString(), resolucao, idLayout);
    } catch (const db::Error &e) {
        lblOrigem->setText(e.message());
        return;
    }
    if (montado.textos.isEmpty()) {
        lblOrigem->setText(tr("O SQL do layout não trouxe nenhuma etiqueta para %1.").arg(origem));
        return;
    }
    // When the SQL yields several labels, only the first is converted, drawn and shown.
    m_zpl = BytesEtiqueta(montado.textos.first());
    zpl::OpcoesDesenho opcoes;
    // The dots per millimetre come from the resolution the assembled layout reports back, not from
    // the combo box item.
    opcoes.pontosPorMm = PontosPorMmDaResolucao(montado.resolucao);
    const zpl::EtiquetaDesenhada desenho = zpl::desenharZpl(m_zpl, opcoes);
    m_imagem = desenho.imagem;
    // Elements skipped entirely and those drawn only in part are reported together.
    m_naoDesenhado = desenho.naoDesenhado + desenho.limitados;
    mmZpl->setPlainText(QString::fromUtf8(m_zpl));
    // Wider images are scaled down to 780 pixels for the screen, so a 1624-dot label shows at
    // about 48%. m_imagem keeps the full-size drawing for imagem().
    constexpr int kLargura = 780;
    lblEtiqueta->setPixmap(QPixmap::fromImage(
        m_imagem.width() > kLargura ? m_imagem.scaledToWidth(kLargura, Qt::SmoothTransformation) : m_imagem));
    // The size given is the label area the drawing measured, in printer dots, not the size of the
    // scaled picture.
    QString texto = tr("Preenchido com %1 · %2 × %3 pontos a %4 pontos/mm")
                        .arg(origem)
                        .arg(desenho.areaEtiqueta.width())
                        .arg(desenho.areaEtiqueta.height())
                        .arg(opcoes.pontosPorMm);
    if (montado.textos.size() > 1)
        texto += tr(" · %1 etiquetas, a primeira mostrada").arg(montado.textos.size());
    texto += m_naoDesenhado.isEmpty() ? tr(" · tudo desenhado")
                                      : tr(" · não desenhado: %1").arg(m_naoDesenhado.join(QStringLiteral(", ")));
    lblOrigem->setText(texto);
}

} // namespace tervo
