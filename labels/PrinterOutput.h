#pragma once

#include "StatusZebra.h"

#include <QString>

#include <functional>
#include <optional>

namespace tervo {

/// How the label routines show a message: text, font size, error sound.
using MostrarMensagemFn = std::function<void(const QString &, int, bool)>;

/// Sends one label text (UTF-8, then CR LF) to a printer port: "TSPRN" is the
/// default CUPS printer as a text job; "tcp://host:port" a network printer's
/// raw port; an existing absolute path is a device or file (an existing folder
/// gets a new file per label); a bare name (LPT1) is looked up in the port
/// alias folder. Any other name fails to open. Writes give up after a few
/// seconds. A blank text sends nothing. Failures raise db::Error with the
/// operator's message.
/// A network Zebra printer is asked for its status (~HS) before a label when
/// a label worker keeps its connection and the last answer is stale: not yet
/// asked in this run, idle, after a failed label, or while it reports a
/// fault. A fault fails the label unsent with "Impressora com falha: ...";
/// no answer is "status unknown" and the label goes as before.
void EnviarTextoImpressora(const QString &texto, const QString &porta);
/// The bytes EnviarTextoImpressora sends for `texto`.
QByteArray BytesEtiqueta(const QString &texto);
/// The same for bytes sent as they stand (an archived label printed again).
/// With `conferirStatus` a network printer is asked for its status before
/// them whatever its last answer, kept connection or not: a label printed by
/// hand comes long after the printer last spoke.
void EnviarBytesImpressora(const QByteArray &dados, const QString &porta, bool conferirStatus = false);

/// What a network printer ("tcp://host:port") says of itself now; nothing
/// when it is not one, cannot be reached or does not answer (`motivo` says which).
/// Uses, and updates, the connection and status kept on this thread.
std::optional<StatusZebra> ConsultarStatusImpressora(const QString &porta, QString *motivo = nullptr);

/// Whether a printer port can be reached right now, by the same forms as
/// EnviarTextoImpressora, without printing: the CUPS queue known, the network
/// printer accepting a connection, the folder writable, the device or file
/// present and writable.
struct DiagnosticoImpressora {
    enum class Forma { Cups, Rede, Pasta, Arquivo, Invalida };
    Forma forma = Forma::Invalida;
    bool ok = false;
    QString destino;  ///< queue, host:port or path the port resolves to
    QString motivo;   ///< why it cannot be reached
};
DiagnosticoImpressora DiagnosticarPortaImpressora(const QString &porta);

/// Sends a legacy label file to a port as one line (its lines joined) in the
/// Windows code page; "TSPRN" and "PRN" mean the default printer. Returns true
/// when it failed; messages go through `mostrar` (font 20, error sound).
bool ImprimirArquivoPorta(const QString &arquivo, const QString &porta, const MostrarMensagemFn &mostrar);

/// Hands a legacy label file unchanged to the CUPS spooler as a raw job on
/// `impressora` (empty: the default printer). Returns true on success;
/// failures go through `mostrar` (font 9, error sound).
bool ImprimirArquivoSpool(const QString &arquivo, const QString &impressora, const MostrarMensagemFn &mostrar);

} // namespace tervo
