#include "PainelTotais.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace tervo {

namespace {
QLabel *rotulo(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    QFont f = l->font();
    f.setPixelSize(24);  // legible from two metres on the line's screen
    f.setBold(true);
    l->setFont(f);
    // Its text's width while there is room, never a window made wider for it.
    l->setMinimumWidth(1);
    return l;
}
} // namespace

PainelTotais::PainelTotais(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnTotais"));
    setFrameShape(QFrame::StyledPanel);
    // Two rows, so that the figures fit a window of 800 dots: the day's counts,
    // then the order item the line works on.
    auto *grade = new QGridLayout(this);
    grade->setContentsMargins(8, 2, 8, 2);
    grade->setHorizontalSpacing(16);
    grade->setVerticalSpacing(0);
    lblAceitas = rotulo(this, "lblAceitas");
    lblRejeitadas = rotulo(this, "lblRejeitadas");
    lblPeso = rotulo(this, "lblPesoLiquido");
    lblRitmo = rotulo(this, "lblRitmo");
    lblItem = rotulo(this, "lblItem");
    lblCodigos = rotulo(this, "lblCodigos");
    QFont pequena = lblCodigos->font();
    pequena.setPixelSize(14);
    lblCodigos->setFont(pequena);
    lblCodigos->setStyleSheet(QStringLiteral("color: #b71c1c"));
    lblCodigos->hide();
    grade->addWidget(lblAceitas, 0, 0);
    grade->addWidget(lblRejeitadas, 0, 1);
    grade->addWidget(lblPeso, 0, 2);
    grade->addWidget(lblRitmo, 0, 3);
    grade->addWidget(lblItem, 1, 0, 1, 5);
    grade->addWidget(lblCodigos, 2, 0, 1, 5);
    grade->setColumnStretch(4, 1);
    lblAceitas->setStyleSheet(QStringLiteral("color: #1b5e20"));
    lblRejeitadas->setStyleSheet(QStringLiteral("color: #b71c1c"));
    escrever();
}

void PainelTotais::mostrar(const TotaisDia &totais, double caixasPorMinuto, const ProgressoItem &item)
{
    m_totais = totais;
    m_ritmo = caixasPorMinuto;
    m_item = item;
    escrever();
}

void PainelTotais::retranslate() { escrever(); }

void PainelTotais::escrever()
{
    // As the grid writes its weights, so that the two read alike side by side.
    static const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    lblAceitas->setText(tr("Aceitas: %1").arg(local.toString(m_totais.aceitas())));
    lblRejeitadas->setText(tr("Rejeitadas: %1").arg(local.toString(m_totais.rejeitadas())));
    QStringList codigos;
    for (const auto &[codigo, quantas] : m_totais.maisFrequentes(3))
        codigos << QStringLiteral("ERROR_%1: %2").arg(codigo, 4, 10, QLatin1Char('0')).arg(local.toString(quantas));
    lblRejeitadas->setToolTip(codigos.join(u'\n'));
    // The three codes under the figures, smaller: they name what to fix first.
    lblCodigos->setText(codigos.join(QStringLiteral(", ")));
    lblCodigos->setVisible(!codigos.isEmpty());
    lblPeso->setText(tr("%1 kg").arg(local.toString(m_totais.quilos(), 'f', 2)));
    lblRitmo->setText(tr("%1 cx/min").arg(local.toString(m_ritmo, 'f', 1)));
    if (!m_item.valido) {
        lblItem->clear();
        return;
    }
    const double pct = m_item.planejado > 0 ? 100.0 * m_item.produzido / m_item.planejado : 0.0;
    const QString quantidade = m_item.porPeso
                                   ? tr("%1 / %2 kg").arg(local.toString(m_item.produzido, 'f', 2),
                                                          local.toString(m_item.planejado, 'f', 2))
                                   : tr("%1 / %2 cx").arg(local.toString(m_item.produzido, 'f', 0),
                                                          local.toString(m_item.planejado, 'f', 0));
    lblItem->setText(tr("OP %1 - %2: %3 (%4%)")
                         .arg(m_item.ordem)
                         .arg(m_item.produto, quantidade, local.toString(pct, 'f', 1)));
}

} // namespace tervo
