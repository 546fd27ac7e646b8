#pragma once
// A label's ZPL drawn as the printer would print it: text with Qt at the
// label's resolution, barcodes from libzint's shapes. Pure: no database, no
// printer; needs a QGuiApplication for its fonts.

#include "Formato.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QStringList>

namespace tervo::zpl {

struct OpcoesDesenho {
    int pontosPorMm = 8;    ///< 8, 12 or 24 (203, 300, 600 dpi)
    int larguraPadrao = 0;  ///< dots where the label has no ^PW; 0: 100 mm
    int alturaPadrao = 0;   ///< dots where the label has no ^LL; 0: 75 mm
    Limites limites;
};

struct EtiquetaDesenhada {
    QImage imagem;           ///< the label, and under it a band listing what was not drawn
    QRect areaEtiqueta;      ///< the label's own part of the picture
    QStringList naoDesenhado;
    QStringList limitados;
    int quantidade = 1;      ///< ^PQ
};

/// `zpl` as the printer receives it (bytes; ^CI28 reads them as UTF-8).
EtiquetaDesenhada desenharZpl(const QByteArray &zpl, const OpcoesDesenho &opcoes = {});

} // namespace tervo::zpl
