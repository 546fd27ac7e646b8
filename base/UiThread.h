#pragma once

#include <functional>

class QObject;

namespace tervo {

/// The one way worker threads reach the user-interface thread. `wait` blocks
/// the caller until `work` has run there; on the UI thread itself `work` runs
/// at once. Without an application object `work` runs on the caller's thread.
/// With a `context`, work queued after the context is destroyed is dropped.
/// An error escaping queued work goes to the error window (runGuarded).
/// Waiting while the caller holds a database transaction is refused (throws).
void runOnUiThread(std::function<void()> work, bool wait, QObject *context = nullptr);

} // namespace tervo
