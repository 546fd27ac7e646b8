#pragma once

#include "Backend.h"

#include <QAbstractTableModel>
#include <QColor>

class QTableView;

namespace tervo {

/// The production monitor's rows as the grid shows them.
class MonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MonitorModel(QObject *parent = nullptr);

    void setLinhas(const db::ResultSet &linhas);
    void limpar();
    /// Colours of the two legend squares, read when a row is painted.
    std::function<QColor(const QVariant &mensagem)> cor;
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    db::ResultSet m_linhas;
    QVector<int> m_colunas;  // result column of each grid column
    QStringList m_titulos;
};

/// The legend's code of a monitor message: the four digits after "ERROR_",
/// 0 when there are none. Only texts that contain "ERROR" have one.
int codigoDaMensagem(const QVariant &mensagem);

/// Column widths, formats and view options of the monitor grid.
void configurarGradeMonitor(QTableView &grade);

} // namespace tervo
