#pragma once

#include <QString>

namespace tervo {

/// The installed package's private library folder (the plug-in and the OPC
/// client), found from the programs' folder: /usr/bin -> /usr/lib/tervo-producao.
QString pastaBibliotecasPrivadas();

/// `arquivo` beside the running program when it is there (a build tree), else
/// in the private library folder (where it may still be missing).
QString caminhoBibliotecaPrivada(const QString &arquivo);

} // namespace tervo
