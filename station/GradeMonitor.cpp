#include "GradeMonitor.h"

#include "MonitorModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <array>

namespace tervo {

namespace {
/// The width a column needs so that an operator never reads a cut number: the
/// date and time, the pre-label's ten digits, the box number's eleven, a
/// product code, weights to the gram, a count. (The order is in the totals
/// and the detail pane: the message keeps the rest of a narrow grid.)
int larguraMinima(const QTableView &grade, int coluna)
{
    static constexpr const char *kModelos[] = {"00/00/0000 00:00:00", "0000000000", "000000", nullptr, "000,000",
                                               "00,000", "000,000", "000", nullptr, "00000000000", nullptr};
    static_assert(std::size(kModelos) == MonitorModel::kColunaNumero + 2);
    const char *modelo = coluna >= 0 && coluna < int(std::size(kModelos)) ? kModelos[coluna] : nullptr;
    if (!modelo)
        return 0;
    return grade.fontMetrics().horizontalAdvance(QLatin1String(modelo)) + 2 * grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 10;
}

/// Keeps the columns' design proportions while they fill the grid's width.
class AjusteColunas : public QObject {
public:
    explicit AjusteColunas(QTableView &grade) : QObject(&grade), m_grade(grade) { grade.viewport()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            ajustar();
        return false;
    }
    void ajustar()
    {
        constexpr int kMensagem = 260;  // the message column's share when the grid is at design width
        constexpr int n = MonitorModel::kColunasGrade - 1;
        int total = kMensagem;
        for (const ColunaMonitor &c : colunasMonitor())
            total += c.largura;
        const int largura = m_grade.viewport()->width();
        const double escala = double(largura) / total;
        // The columns that must not be cut take their width first; the others
        // share what is left in their design proportions.
        int fixas = 0, flexiveis = kMensagem;
        std::array<int, n> larguras{};
        for (int i = 0; i < n; ++i) {
            if (const int minimo = larguraMinima(m_grade, i)) {
                larguras[i] = qMax(int(colunasMonitor()[i].largura * escala), minimo);
                fixas += larguras[i];
            } else {
                flexiveis += colunasMonitor()[i].largura;
            }
        }
        const double resto = qMax(0.3, double(largura - fixas) / flexiveis);
        QHeaderView *h = m_grade.horizontalHeader();
        for (int i = 0; i < n; ++i)
            h->resizeSection(i, larguras[i] ? larguras[i] : int(colunasMonitor()[i].largura * resto));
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
    grade.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grade.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grade.setWordWrap(true);
    grade.verticalHeader()->hide();
    // Fixed heights of two lines: measuring every row's text grows with the day.
    // The message still wraps within them.
    grade.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade.setFont(QFont(QStringLiteral("Tahoma"), 8));
    grade.verticalHeader()->setDefaultSectionSize(2 * grade.fontMetrics().lineSpacing() + 6);
    QPalette p = grade.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    grade.setPalette(p);
    QHeaderView *h = grade.horizontalHeader();
    for (int i = 0; i < int(colunasMonitor().size()); ++i) {
        if (colunasMonitor()[i].largura > 0) {
            h->setSectionResizeMode(i, QHeaderView::Interactive);
            h->resizeSection(i, qMax(colunasMonitor()[i].largura, larguraMinima(grade, i)));
        }
    }
    h->setStretchLastSection(true);
    new AjusteColunas(grade);  // owned by the grid
}

} // namespace tervo
