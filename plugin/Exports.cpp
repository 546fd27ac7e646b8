// The plug-in's three entry points. Errors of DBSync and of the server-clock
// read propagate to the host as C++ exceptions (the host is C++ and wraps its
// calls); window events never let one escape.
#include "tervo_producao.h"

#include "ClockCheck.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "Library.h"
#include "U_ProducaoAutomatizada.h"

#include <QMessageBox>

#include <memory>

using namespace tervo;

namespace {

db::NativeConnection nativeConnection(void *handle)
{
    const auto *h = static_cast<const TervoDbHandle *>(handle);
    if (!h || h->size < sizeof(TervoDbHandle) || h->version != TERVO_DB_HANDLE_VERSION || !h->connection)
        throw db::Error(QStringLiteral("Conexão do banco de dados inválida"));
    if (h->backend != TERVO_DB_SQLITE && h->backend != TERVO_DB_POSTGRES)
        throw db::Error(QStringLiteral("Tipo de conexão do banco de dados desconhecido"));
    return {h->backend == TERVO_DB_SQLITE ? db::BackendKind::Sqlite : db::BackendKind::Postgres, h->connection,
            h->user ? QString::fromUtf8(h->user) : QString()};
}

// Load-time initialisation: runs when the host maps the library, provided its
// QApplication exists; otherwise the first export call does it.
__attribute__((constructor)) void onLibraryLoad() { LibraryLoad(); }

} // namespace

extern "C" TERVO_EXPORT void DBSync(void *, void *handle, void *)
{
    LibraryLoad();
    setErrorsRouted(true);
    db::Database &db = DataModule_Library->Database1;
    const db::NativeConnection native = nativeConnection(handle);
    db.close();
    db.attach(native);
    const QString params = LerParametrosSessao();
    db.close();
    db.setParams(params.isEmpty() ? QStringList() : params.split(u'\n'));
    db.attach(native);
    bool ok = false;
    const int language = db.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(ok ? language : 1);
}

extern "C" TERVO_EXPORT void Ex_F_ProducaoAutomatizada(void *, unsigned char modal)
{
    LibraryLoad();
    auto window = std::make_unique<TF_ProducaoAutomatizada>();
    const QDateTime server = DataServidor();
    const QDateTime local = QDateTime::currentDateTime();
    if (modal) {
        if (!clockWithinTolerance(server, local)) {
            QMessageBox::warning(nullptr, QObject::tr("Advertência"),
                                 QObject::tr("Data/hora do servidor é muito diferente do computador local."),
                                 QMessageBox::Ok);
        } else {
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
            window->exec();
        }
        return;  // the window is destroyed here in both cases
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    window->show();
    window.release();  // owned by Qt from now on: it deletes itself on close
}

extern "C" TERVO_EXPORT void LibExit(void)
{
    LibraryExit();
}
