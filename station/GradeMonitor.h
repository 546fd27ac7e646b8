#pragma once

class QTableView;

namespace tervo {

/// Column widths, formats and view options of the monitor grid.
void configurarGradeMonitor(QTableView &grade);

} // namespace tervo
