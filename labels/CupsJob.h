#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tervo {

/// One print job on a CUPS destination, in the steps the spooler messages name.
struct CupsResultado {
    enum class Etapa { Nenhuma, Impressora, Job, Transferencia, Escalonamento };
    Etapa falha = Etapa::Nenhuma;  ///< the step that failed
    int codigo = 0;                ///< CUPS/IPP status of the failure
    bool ok() const { return falha == Etapa::Nenhuma; }
};

/// The CUPS destination `impressora` names (empty: the default one), when the
/// server in use knows it; nothing otherwise.
std::optional<QString> destinoCups(const QString &impressora);

/// Prints `dados` as one document on `impressora` (empty: the default
/// destination of the CUPS server in use, CUPS_SERVER included). `raw` sends
/// the bytes unchanged; otherwise they are plain text lines. `leitura`, when
/// set, supplies the data instead (a failing read is a transfer failure).
CupsResultado imprimirNoCups(const QString &impressora, const QByteArray &dados, bool raw, const QString &titulo,
                             bool (*leitura)(const QString &, QByteArray *) = nullptr,
                             const QString &arquivo = QString());

} // namespace tervo
