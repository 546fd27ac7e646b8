/*
 * Builds library paths from the running program's folder. A file found beside the program is used
 * there; otherwise the path points into the private library folder, named by TERVO_PASTA_PRIVADA.
 */
#include "BibliotecasPrivadas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tervo {

QString pastaBibliotecasPrivadas()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TERVO_PASTA_PRIVADA)));
}

QString caminhoBibliotecaPrivada(const QString &arquivo)
{
    const QString aoLado = QDir(QCoreApplication::applicationDirPath()).filePath(arquivo);
    if (QFileInfo::exists(aoLado))
        return aoLado;
    return QDir(pastaBibliotecasPrivadas()).filePath(arquivo);
}

} // namespace tervo
