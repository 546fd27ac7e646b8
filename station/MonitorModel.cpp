/*
 * Presents the production monitor's rows as an eleven-column read-only table and sets up the grid
 * that shows them. setLinhas maps each grid column, in kColunas order, to a result column by name.
 * data formats weights, dates and other values, and asks the cor callback for a background colour
 * based on the row's message. configurarGradeMonitor sets the grid's options and design widths,
 * and attaches a filter that rescales the widths on every viewport resize.
 */
#include "MonitorModel.h"

#include "FormatSettings.h"

#include <QHeaderView>
#include <QLocale>
#include <QEvent>
#include <QTableView>

namespace tervo {

namespace {

// One grid column: the result field it shows, its design width in pixels, whether it is formatted
// as a weight, and whether its cells and title align right.
struct ColunaMonitor {
    const char *campo;
    int largura;  // 0: takes the rest
    bool peso;
    bool tituloDireita;
};

// This order is the grid's column order. data takes the last entry as the message column, and the
// resize filter leaves the last column to stretch.
const ColunaMonitor kColunas[] = {
    {"data_criacao", 142, false, false},  {"id_pre_etiqueta", 61, false, false}, {"codigo_produto", 70, false, false},
    {"descproduto", 203, false, false},   {"peso", 96, true, true},             {"tara", 65, true, true},
    {"peso_liquido", 105, true, true},    {"qtd_pecas", 54, false, true},       {"op", 83, false, true},
    {"numero_caixa", 89, false, false},   {"mensagem", 0, false, false},
};

} // namespace

int codigoDaMensagem(const QVariant &mensagem)
{
    if (db::isNullValue(mensagem))
        return 0;
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return 0;
    bool ok = false;
    // The code is read from a fixed place, characters 7 to 10 of the trimmed text. For example,
    // "ERROR_0005 ..." gives 5, while text whose digits sit elsewhere gives 0.
    const int codigo = texto.mid(6, 4).toInt(&ok);
    return ok ? codigo : 0;
}

MonitorModel::MonitorModel(QObject *parent) : QAbstractTableModel(parent) { retranslate(); }

void MonitorModel::retranslate()
{
    m_titulos = {tr("Registro"), tr("Serial"),       tr("Produto"), tr("Descrição"), tr("Peso Bruto"), tr("Tara"),
                 tr("Peso Liquido"), tr("Qtd"), tr("OP"),      tr("Número"),    tr("Mensagem")};
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void MonitorModel::setLinhas(const db::ResultSet &linhas)
{
    beginResetModel();
    m_linhas = linhas;
    m_colunas.clear();
    // Each grid column gets the index of the result column with the same name, ignoring case, or
    // -1 when the result has none. With duplicate names, the last one wins.
    for (const ColunaMonitor &c : kColunas) {
        int indice = -1;
        for (int i = 0; i < m_linhas.columns.size(); ++i)
            if (m_linhas.columns[i].compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0)
                indice = i;
        m_colunas << indice;
    }
    endResetModel();
}

// An empty result set gives no rows, and every column maps to -1.
void MonitorModel::limpar() { setLinhas({}); }

int MonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.rows.size());
}

int MonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColunas));
}

QVariant MonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.rows.size())
        return {};
    const auto &linha = m_linhas.rows[index.row()];
    const int coluna = m_colunas.value(index.column(), -1);
    const QVariant valor = coluna >= 0 ? linha[coluna] : QVariant();
    // The colour comes from the row's message column whichever cell is asked, so the whole row is
    // tinted alike. An invalid colour leaves the view's default background.
    if (role == Qt::BackgroundRole && cor) {
        const int mensagem = m_colunas.value(int(std::size(kColunas)) - 1, -1);
        const QColor c = cor(mensagem >= 0 ? linha[mensagem] : QVariant());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (role == Qt::TextAlignmentRole && kColunas[index.column()].tituloDireita)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (db::isNullValue(valor))
        return QString();
    if (kColunas[index.column()].peso)  // ",0.000": thousands separator and three decimals
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', 3);
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().toString(db::formatSettings().shortDateFormat + QStringLiteral(" HH:mm:ss"));
    return db::variantToText(valor);
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titulos.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titulos[section];
    if (role == Qt::TextAlignmentRole)
        return int((kColunas[section].tituloDireita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

namespace {
/// Keeps the columns' design proportions while they fill the grid's width.
class AjusteColunas : public QObject {
public:
    explicit AjusteColunas(QTableView &grade) : QObject(&grade), m_grade(grade) { grade.viewport()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            ajustar();
        // Returns false so the viewport still handles the resize itself.
        return false;
    }
    void ajustar()
    {
        // The design widths sum to 968 pixels, so the total with this share is 1228. A 614-pixel
        // viewport then scales every column by 0.5, making the date column 71 pixels. The scale
        // never drops below 0.3.
        constexpr int kMensagem = 260;  // the message column's share when the grid is at design width
        int total = kMensagem;
        for (const ColunaMonitor &c : kColunas)
            total += c.largura;
        const double escala = qMax(0.3, double(m_grade.viewport()->width()) / total);
        QHeaderView *h = m_grade.horizontalHeader();
        // The last column is skipped; the header stretches it over whatever width is left.
        for (int i = 0; i < int(std::size(kColunas)) - 1; ++i)
            h->resizeSection(i, int(kColunas[i].largura * escala));
    }

private:
    QTableView &m_grade;
};
} // namespace

void configurarGradeMonitor(QTableView &grade)
{
    grade.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    grade.setSelectionMode(QAbstractItemView::SingleSelection);
    // There is no horizontal scroll bar because the widths are rescaled to fit the viewport.
    grade.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grade.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grade.setWordWrap(true);
    grade.verticalHeader()->hide();
    grade.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grade.setFont(QFont(QStringLiteral("Tahoma"), 8));
    QPalette p = grade.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    // The selected row keeps the active highlight after the grid loses focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    grade.setPalette(p);
    QHeaderView *h = grade.horizontalHeader();
    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        // Only the message column has width 0, and setStretchLastSection sizes it.
        if (kColunas[i].largura > 0) {
            h->setSectionResizeMode(i, QHeaderView::Interactive);
            h->resizeSection(i, kColunas[i].largura);
        }
    }
    h->setStretchLastSection(true);
    new AjusteColunas(grade);  // owned by the grid
}

} // namespace tervo
