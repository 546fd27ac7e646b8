#include "UiThread.h"

#include "DbError.h"
#include "ErrorGuard.h"
#include "Transaction.h"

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
    // The UI thread may be waiting for the database this thread holds: that wait would never end.
    if (wait && db::Transaction::abertaNestaThread())
        throw db::Error(QStringLiteral("Espera pela interface com uma transação aberta"));
    // An error in queued work has no caller to reach: it goes to the error window.
    QMetaObject::invokeMethod(context ? context : app, [work = std::move(work), context] { runGuarded(context, work); },
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace tervo
