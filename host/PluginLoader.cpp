#include "PluginLoader.h"

#include <dlfcn.h>

namespace tervo::host {

PluginLoader::PluginLoader(const QString &path)
{
    m_handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = QStringLiteral("não foi possível carregar %1: %2").arg(path, QString::fromLocal8Bit(dlerror()));
        return;
    }
    const auto resolve = [this](const char *name) -> void * {
        void *sym = dlsym(m_handle, name);
        if (!sym && m_error.isEmpty())
            m_error = QStringLiteral("a biblioteca não exporta %1").arg(QLatin1String(name));
        return sym;
    };
    dbSync = reinterpret_cast<TervoDBSyncFn>(resolve("DBSync"));
    exProducao = reinterpret_cast<TervoExProducaoFn>(resolve("Ex_F_ProducaoAutomatizada"));
    libExit = reinterpret_cast<TervoLibExitFn>(resolve("LibExit"));
}

PluginLoader::~PluginLoader()
{
    if (m_handle)
        dlclose(m_handle);
}

} // namespace tervo::host
