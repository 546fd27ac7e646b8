#pragma once
// Pictures read back by readers that share nothing with the renderer.

#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tervo::testes {

/// The program's path, or empty when it is not installed.
inline QString programa(const QString &nome) { return QStandardPaths::findExecutable(nome); }

/// What zbarimg reads in the picture: one "KIND:data" line per symbol.
QStringList lerComZbar(const QImage &imagem);

/// What dmtxread (libdmtx) reads in the picture: one line per Data Matrix symbol.
QStringList lerComDmtx(const QImage &imagem);

} // namespace tervo::testes
