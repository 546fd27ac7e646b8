/*
 * Owns the library's six process-wide objects and the routing of window errors. LibraryLoad
 * creates them once, guarded by g_loaded and only under a QApplication, and installs an error
 * sink. The sink passes messages to F_Erro only after setErrorsRouted(true). LibraryExit removes
 * the sink first, destroys the objects, and resets both flags, so a later LibraryLoad starts over.
 */
#include "Library.h"

#include "DbError.h"
#include "ErrorGuard.h"
#include "FormatSettings.h"

#include <QApplication>

#include <atomic>

namespace tervo {

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;
TF_Erro *F_Erro = nullptr;
TDataModule_Library *DataModule_Library = nullptr;

namespace {
std::atomic<bool> g_errorsRouted{false};
bool g_loaded = false;

template <class T>
void destroyGlobal(T *&global)
{
    // The global is cleared before the delete, so code reached from the destructor sees null
    // rather than a dying object; the sink's F_Erro check depends on this.
    T *object = global;
    global = nullptr;
    delete object;
}
} // namespace

void LibraryLoad()
{
    // A program without widgets (tervo-host check) may load the library: nothing to create then.
    if (g_loaded || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    g_loaded = true;
    F_PesquisaGlobal = new TF_PesquisaGlobal;
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2;
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5;
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report;
    F_Erro = new TF_Erro;
    DataModule_Library = new TDataModule_Library;
    // Only the short date format changes; the other settings are carried over from the current
    // ones.
    db::FormatSettings fs = db::formatSettings();
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    db::setFormatSettings(fs);
    setErrorSink([](QObject *sender, const QString &message) {
        // Returning false leaves the message unhandled by F_Erro, both before DBSync routes errors
        // and after teardown.
        if (!g_errorsRouted || !F_Erro)
            return false;
        try {
            F_Erro->Translate(sender, message);
            return true;
        } catch (...) {
            return false;  // the wording could not be read (database down): show the raw text
        }
    });
}

void LibraryExit()
{
    // The sink is dropped before anything is destroyed, so no error raised during teardown reaches
    // a half-deleted F_Erro.
    setErrorSink({});
    destroyGlobal(F_PesquisaGlobal);
    destroyGlobal(F_PesquisaGlobal2);
    destroyGlobal(F_PesquisaGlobal5);
    destroyGlobal(F_PesquisaGlobal5Report);
    destroyGlobal(F_Erro);
    destroyGlobal(DataModule_Library);
    g_errorsRouted = false;
    g_loaded = false;
}

bool errorsRouted() { return g_errorsRouted; }
void setErrorsRouted(bool routed) { g_errorsRouted = routed; }

} // namespace tervo
