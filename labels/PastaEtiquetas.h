#pragma once

#include <QString>

#include <functional>

namespace tervo {

/// The next name of a label file this process writes into a folder used as a
/// printer port: station, host, process id, time to the millisecond and a
/// counter of the process. Stations that share a folder, on one host or on
/// several, never choose the same name.
QString nomeArquivoEtiqueta();

/// A new label file opened for writing, or why it could not be.
struct ArquivoEtiqueta {
    int fd = -1;       ///< open, non-blocking and close-on-exec; -1 when it failed
    QString caminho;   ///< the file made, or the last one tried
    int erro = 0;      ///< errno of the last attempt when it failed
};

/// Makes a new file in `pasta` (never one that exists: O_EXCL). A name that is
/// taken (a file left by an earlier process of the same id) is passed over
/// for the next one from `proximoNome`, a bounded number of times.
ArquivoEtiqueta criarArquivoEtiqueta(const QString &pasta,
                                     const std::function<QString()> &proximoNome = nomeArquivoEtiqueta);

} // namespace tervo
