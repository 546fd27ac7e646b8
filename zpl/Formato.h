#pragma once
// A label format read from ZPL: what to draw, where, in dots; no pixels yet.

#include "CodigoBarras.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

namespace tervo::zpl {

/// The limits that keep any input's picture and work bounded.
struct Limites {
    int ladoMaximo = 4096;           ///< picture side, dots
    std::size_t comandos = 50000;    ///< commands read from the text
    std::size_t campos = 2000;       ///< fields drawn
    std::size_t codigos = 200;       ///< barcodes encoded
    int caracteres = 2000;           ///< characters of one text field
    int dadosCodigo = 3000;          ///< bytes of one barcode's data
    int alturaFonte = 2000;          ///< dots
    int linhasBloco = 200;           ///< lines of one ^FB
};

struct Campo {
    enum class Tipo { Texto, Caixa, Elipse, Diagonal, Codigo };
    Tipo tipo = Tipo::Texto;
    QPointF origem;
    bool naLinhaBase = false;  ///< ^FT: the origin is the baseline (text) or bottom (graphics, barcodes)
    char orientacao = 'N';     ///< N, R (90°), I (180°), B (270°)
    bool reverso = false;

    // text
    QString texto;
    char fonte = 'A';          ///< '0', a bitmap font letter, or '@' (a font by name)
    double altura = 9, largura = 5;
    bool bloco = false;
    int blocoLargura = 0, blocoLinhas = 1, blocoEspaco = 0;
    char blocoAlinhamento = 'L';

    // graphics: box, ellipse (a circle is one), diagonal
    int w = 1, h = 1, espessura = 1, arredondamento = 0;
    bool preto = true;
    bool inclinadaEsquerda = false;  ///< ^GD "L": from top left to bottom right

    // barcode
    PedidoCodigo codigo;
    double modulo = 2;     ///< dots per module
    bool textoAcima = false;
    QByteArray comando;    ///< the barcode command, for the list of what was not drawn
};

struct Formato {
    int largura = 0, altura = 0;  ///< dots
    std::vector<Campo> campos;
    QStringList naoDesenhado;      ///< commands not known, or not drawn and why
    QStringList limitados;         ///< values clamped to the limits
    int quantidade = 1;            ///< ^PQ
    int etiquetas = 0;             ///< formats (^XA ... ^XZ) in the text; only the first is drawn
};

/// Reads the first label format of `zpl`. `larguraPadrao` and `alturaPadrao`
/// (dots) stand where the format has no ^PW or ^LL; `pontosPorMm` gives the
/// printer's defaults that depend on it.
Formato interpretar(const QByteArray &zpl, int pontosPorMm, int larguraPadrao, int alturaPadrao, const Limites &limites);

} // namespace tervo::zpl
