#pragma once

#include <QString>

namespace tervo {

/// A device packet without the blanks and control characters (STX, ETX, CR,
/// LF, NUL...) at its ends, which framing devices put around the text.
QString apararPacote(const QString &pacote);

} // namespace tervo
