#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tervo {

/// Where an error that escaped a window event or queued work is shown. The
/// plug-in installs one that hands it to the error window once the host's
/// session is adopted; it returns false when it could not show the error.
using ErrorSink = std::function<bool(QObject *sender, const QString &message)>;
void setErrorSink(ErrorSink sink);

/// Runs a window event handler or queued work; an error that escapes it goes
/// to the error sink, else to a plain message box, never into Qt's event loop.
void runGuarded(QObject *sender, const std::function<void()> &handler);

} // namespace tervo
