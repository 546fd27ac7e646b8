#pragma once

#include <QByteArray>
#include <QString>

namespace tervo {

/// Windows-1252, the code page the plants' conveyors, printers and label files
/// speak. Characters it cannot hold become '?'.
QByteArray toCp1252(const QString &text);
QString fromCp1252(const QByteArray &bytes);

} // namespace tervo
