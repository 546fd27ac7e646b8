#pragma once

#include <functional>

namespace tervo {

/// The one way worker threads reach the user-interface thread. `wait` blocks
/// the caller until `work` has run there; on the UI thread itself `work` runs
/// at once. Without an application object `work` runs on the caller's thread.
void runOnUiThread(std::function<void()> work, bool wait);

} // namespace tervo
