#include "UiThread.h"

#include "ErrorGuard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tervo {

void runOnUiThread(std::function<void()> work, bool wait, QObject *context)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // An error in queued work has no caller to reach: it goes to the error window.
    QMetaObject::invokeMethod(context ? context : app, [work = std::move(work), context] { runGuarded(context, work); },
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace tervo
