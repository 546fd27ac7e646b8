#include "PluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

QString PluginLoader::defaultPath()
{
    const QString name = QStringLiteral("libtervo_producao.so");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo::exists(beside) ? beside : name;
}

QString PluginLoader::loadedFrom() const
{
    Dl_info info{};
    if (!dbSync || !dladdr(reinterpret_cast<void *>(dbSync), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

PluginLoader::~PluginLoader()
{
    if (m_handle)
        dlclose(m_handle);
}

} // namespace tervo::host
