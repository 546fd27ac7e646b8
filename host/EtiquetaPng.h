#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tervo::host {

/// tervo-host etiqueta: a ZPL file drawn to a PNG file. Both files are opened
/// first, so that a bad path fails before any window system is touched.
class EtiquetaPng {
public:
    /// Throws std::runtime_error with a one-line message on a file it cannot read or create.
    EtiquetaPng(const QString &zpl, const QString &png, int pontosPorMm);
    /// The same for a label's text at hand (an archived label).
    EtiquetaPng(const QByteArray &texto, const QString &png, int pontosPorMm);
    /// Draws and writes the picture (needs a QGuiApplication); returns the summary line.
    QString gravar();

private:
    QByteArray m_texto;
    bool m_cortado = false;
    QFile m_saida;
    int m_pontosPorMm;
};

} // namespace tervo::host
