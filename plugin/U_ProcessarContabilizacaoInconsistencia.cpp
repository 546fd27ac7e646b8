/*
 * A dialog that lists the rows of tervo_fis.inconsistencia_contabilizacao in a read-only grid and
 * prints them as an A4 report. The constructor builds the toolbar, grid and footer, sets the query
 * text, and fills the company and period strings, but reads no rows. Q_Inconsistencia_Reopen runs
 * the query and refills the grid and the total. RenderRelatorio works from the rows the query
 * already holds, so it shows what the last reopen fetched. B_ImprimeClick renders onto a
 * default-constructed QPrinter, with no print dialog shown.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "DatabaseRoutines.h"
#include "FormatSettings.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tervo {

namespace {
// The field names for the grid's six columns, in header order; the fill loop reads them by index 0
// to 5.
const char *const kColumns[] = {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO"};
QString esc(const QString &s) { return s.toHtmlEscaped(); }
} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : QDialog(parent)
{
    QCoreApplication::processEvents();
    setWindowTitle(tr("Inconsistências Contábeis"));
    setSizeGripEnabled(true);
    resize(900, 500);
    auto *bar = new QToolBar(this);
    B_Sair = new QToolButton(bar);
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a tela"));
    B_Imprime = new QToolButton(bar);
    B_Imprime->setText(tr("&Imprime"));
    B_Imprime->setToolTip(tr("Imprimir o relatório"));
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::reject);
    connect(B_Imprime, &QToolButton::clicked, this, &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    cxGrid1 = new QTableWidget(this);
    // Six columns, matching kColumns and the loop bound in Q_Inconsistencia_Reopen.
    cxGrid1->setColumnCount(6);
    cxGrid1->setHorizontalHeaderLabels({tr("Empresa"), tr("Data"), tr("Chave"), tr("Espécie"), tr("Documento"),
                                        tr("Descrição")});
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(cxGrid1);
    layout->addWidget(footer);

    Q_Inconsistencia.Add(QStringLiteral("select i.codigo_empresa, i.data, i.chave, i.especie, i.documento,"));
    // The grid shows only the first 250 characters as "descricao"; the report prints the full
    // descricao_erro.
    Q_Inconsistencia.Add(QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao, i.descricao_erro"));
    Q_Inconsistencia.Add(QStringLiteral("  from tervo_fis.inconsistencia_contabilizacao i"));
    Q_Inconsistencia.Add(QStringLiteral(" order by i.data, i.especie"));

    sEmpresaContabil = NomeEmpresa(ObterEmpresa().toDouble());
    const QString hoje = DataServidor().date().toString(db::formatSettings().shortDateFormat);
    // Both ends of the period are the server's current date in the short date format.
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::Q_Inconsistencia_Reopen()
{
    // Closing first makes Open run the query again instead of keeping an already active result.
    Q_Inconsistencia.Close();
    Q_Inconsistencia.Open();
    // Rows are created before the loop so that every setItem call targets an existing row.
    cxGrid1->setRowCount(Q_Inconsistencia.RecordCount());
    int row = 0;
    for (Q_Inconsistencia.First(); !Q_Inconsistencia.Eof(); Q_Inconsistencia.Next(), ++row) {
        for (int c = 0; c < 6; ++c)
            cxGrid1->setItem(row, c, new QTableWidgetItem(
                                         Q_Inconsistencia.FieldByName(QLatin1String(kColumns[c])).AsString()));
    }
    // The total counts the rows actually walked, in Brazilian grouping: 1234 shows as "1.234".
    footer->setText(tr("Total: %1").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(row)));
}

void TF_ProcessarContabilizacaoInconsistencia::RenderRelatorio(QPagedPaintDevice &device) const
{
    device.setPageSize(QPageSize(QPageSize::A4));
    QString html = QStringLiteral("<html><body style='font-family:Arial; font-size:8pt'>");
    html += QStringLiteral("<p style='font-size:14pt; font-weight:bold'>%1</p>")
                .arg(esc(tr("Relação Inconsistências Contabilização")));
    html += QStringLiteral("<p><b>%1</b> %2 &nbsp;&nbsp; <b>%3</b> %4</p>")
                .arg(esc(tr("Empresa:")), esc(sEmpresaContabil), esc(tr("Período:")), esc(sPeriodoContabil));
    html += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='2' border='0'><tr>");
    for (const QString &h : {tr("Empresa"), tr("Data"), tr("Chave"), tr("Espécie"), tr("Documento"), tr("Descrição")})
        html += QStringLiteral("<th align='left'>%1</th>").arg(esc(h));
    html += QStringLiteral("</tr>");
    const db::ResultSet &rs = Q_Inconsistencia.Rows();
    for (const auto &r : rs.rows) {
        html += QStringLiteral("<tr>");
        // Matched case-insensitively against the result's column names. When a name occurs twice,
        // the last match wins; a name that is not found leaves the cell empty.
        for (const char *name : {"codigo_empresa", "data", "chave", "especie", "documento", "descricao_erro"}) {
            qsizetype idx = -1;
            for (qsizetype c = 0; c < rs.columns.size(); ++c)
                if (rs.columns[c].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    idx = c;
            html += QStringLiteral("<td valign='top'>%1</td>").arg(esc(idx >= 0 ? db::variantToText(r[idx]) : QString()));
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");

    QTextDocument doc;
    doc.setHtml(html);
    QPainter painter(&device);
    // The page's printable rectangle in device pixels.
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // A footer band of 0.4 inch; on a 600 dpi printer that is 240 pixels, taken from each page's
    // text height.
    const qreal footerHeight = device.logicalDpiY() * 0.4;
    doc.setPageSize(QSizeF(page.width(), page.height() - footerHeight));
    const int pages = doc.pageCount();
    // Taken once, so every page shows the same time of issue.
    const QString emissao = QDateTime::currentDateTime().toString(db::formatSettings().shortDateFormat
                                                                  + QStringLiteral(" HH:mm:ss"));
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            device.newPage();
        painter.save();
        // The document is laid out as one tall strip of body-height pages. Shifting up by p body
        // heights and clipping to that slice draws page p at the top: with a body of 1000 px, page
        // 2 draws the strip from 2000 to 3000.
        painter.translate(0, -p * (page.height() - footerHeight));
        doc.drawContents(&painter, QRectF(0, p * (page.height() - footerHeight), page.width(),
                                          page.height() - footerHeight));
        painter.restore();
        painter.setFont(QFont(QStringLiteral("Arial"), 7));
        // The bottom 60% of the band; the three texts share this rectangle and are told apart only
        // by their alignment.
        const QRectF foot(0, page.height() - footerHeight * 0.6, page.width(), footerHeight * 0.6);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tervo - Sistemas Corporativos - RB"));
        painter.drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter, tr("Emissão:") + u' ' + emissao);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, tr("Pag.:") + u' ' + QString::number(p + 1));
    }
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    QPrinter printer;
    RenderRelatorio(printer);
}

void TF_ProcessarContabilizacaoInconsistencia::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the dialog as rejected.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *w = focusWidget();
        if (w == cxGrid1) {
            // Enter in the grid moves one column right and wraps on the same row: column 5 goes to
            // (5+1)%6 = 0. A current row of -1 becomes row 0.
            const int c = (cxGrid1->currentColumn() + 1) % cxGrid1->columnCount();
            cxGrid1->setCurrentCell(qMax(0, cxGrid1->currentRow()), c);
        } else {
            // Outside the grid, Enter moves focus to the next widget instead of reaching QDialog's
            // default handling.
            focusNextChild();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tervo
