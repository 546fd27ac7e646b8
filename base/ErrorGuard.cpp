#include "ErrorGuard.h"

#include "DbError.h"

#include <QMessageBox>

#include <mutex>

namespace tervo {

namespace {
std::mutex g_sinkMutex;  // guards g_sink: installed by the plug-in, read on the UI thread
ErrorSink g_sink;
} // namespace

void setErrorSink(ErrorSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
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
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink && sink(sender, message))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Mensagem"), message);
}

} // namespace tervo
