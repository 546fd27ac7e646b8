#pragma once

#include "tervo_producao.h"

#include <QString>

#include <memory>

namespace tervo::host {

/// The station plug-in loaded at run time, its three exports resolved up front.
class PluginLoader {
public:
    /// Loads `path`; on failure `error()` names the library or the missing export.
    explicit PluginLoader(const QString &path);
    ~PluginLoader();
    PluginLoader(const PluginLoader &) = delete;
    PluginLoader &operator=(const PluginLoader &) = delete;

    bool ok() const { return m_handle && dbSync && exProducao && libExit; }
    const QString &error() const { return m_error; }
    /// The file the library was loaded from (empty when it did not load).
    QString loadedFrom() const;

    /// The plug-in beside the program (a build tree), else its bare name, which
    /// the program's run path resolves to the installed private library folder.
    static QString defaultPath();

    TervoDBSyncFn dbSync = nullptr;
    TervoExProducaoFn exProducao = nullptr;
    TervoLibExitFn libExit = nullptr;

private:
    void *m_handle = nullptr;
    QString m_error;
};

} // namespace tervo::host
