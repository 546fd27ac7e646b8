/*
 * Runs `work` on the application's thread. It runs directly when already there or when no
 * application exists; otherwise it is queued to `context` (or the application), blocking when
 * `wait` is set.
 */
#include "UiThread.h"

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
    QMetaObject::invokeMethod(context ? context : app, std::move(work),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace tervo
