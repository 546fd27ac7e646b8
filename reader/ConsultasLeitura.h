#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tervo {

/// A query of the reading thread: its name and statement, one stored line each.
struct ConsultaLeitura {
    QString nome;
    QStringList linhas;
};

/// The 21 statements the window keeps as templates and each reading thread copies.
const QVector<ConsultaLeitura> &consultasDaLeitura();

} // namespace tervo
