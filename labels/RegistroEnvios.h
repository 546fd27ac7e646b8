#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tervo {

/// One label text as it went to a printer port, and how it went.
struct EnvioEtiqueta {
    QString porta;
    QByteArray dados;  ///< the bytes as sent (or as they would have been)
    bool impressa = false;
    QString motivo;    ///< why it did not print
};

/// Keeps what the printer output sends on this thread while in scope, so that
/// a label run can archive its labels byte for byte once it knows how they went.
class RegistroEnvios {
public:
    RegistroEnvios();
    ~RegistroEnvios();
    RegistroEnvios(const RegistroEnvios &) = delete;
    RegistroEnvios &operator=(const RegistroEnvios &) = delete;

    /// Called by the printer output; does nothing without one in scope.
    static void anotar(EnvioEtiqueta envio);
    std::vector<EnvioEtiqueta> envios;

private:
    RegistroEnvios *m_anterior;
};

} // namespace tervo
