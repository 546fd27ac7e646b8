#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tervo::db {
class Query;
}

namespace tervo {

/// What one monitor row counts in its day's totals.
struct ContagemLinha {
    bool aceita = false;  ///< a box registered and standing (not cancelled)
    int codigo = 0;       ///< its rejection code, 0 for none
    qint64 gramas = 0;    ///< net weight of an accepted box
};

/// The running totals of the monitor's day, kept as rows come, go and change,
/// so that a refresh costs what it reads and not the whole day.
class TotaisDia {
public:
    void somar(const ContagemLinha &linha, int sinal);
    void zerar() { *this = {}; }
    int aceitas() const { return m_aceitas; }
    int rejeitadas() const { return m_rejeitadas; }
    double quilos() const { return double(m_gramas) / 1000.0; }
    /// The `n` most frequent rejection codes with their counts, the most frequent
    /// first (the lower code first on a tie).
    QList<QPair<int, int>> maisFrequentes(int n) const;

private:
    int m_aceitas = 0, m_rejeitadas = 0;
    qint64 m_gramas = 0;  // whole grams: sums and differences stay exact all day
    QHash<int, int> m_codigos;
};

/// The order item the line works on: what it has produced against its plan.
struct ProgressoItem {
    bool valido = false;
    qint64 ordem = 0;
    QString produto;
    bool porPeso = true;  ///< kilograms; otherwise boxes
    double produzido = 0, planejado = 0;
};

/// The progress of the order item of `ordem` and product code `produto` (the
/// newest accepted box's), read with `consulta` holding
/// ConsultasMonitor::progressoItem(); not valid when either is Null or no item matches.
ProgressoItem lerProgressoItem(db::Query &consulta, const QVariant &ordem, const QVariant &produto);

} // namespace tervo
