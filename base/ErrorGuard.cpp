#include "ErrorGuard.h"

#include "DbError.h"

#include <QMessageBox>

#include <mutex>

namespace tervo {

namespace {
// A function-local static: the plug-in installs the sink from its load-time
// constructor, before this file's own initialisers would run and reset a global.
struct Sink {
    std::mutex mutex;  // guards sink: installed by the plug-in, read on the UI thread
    ErrorSink sink;
};
Sink &errorSink()
{
    static Sink s;
    return s;
}
} // namespace

void setErrorSink(ErrorSink sink)
{
    Sink &s = errorSink();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void runGuarded(QObject *sender, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const db::Error &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido");
    }
    ErrorSink sink;
    {
        Sink &s = errorSink();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    if (sink && sink(sender, message))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Mensagem"), message);
}

} // namespace tervo
