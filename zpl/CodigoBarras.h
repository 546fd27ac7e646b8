#pragma once
// A barcode's shapes as libzint encodes them, in modules (one narrow bar wide).

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

namespace tervo::zpl {

enum class TipoCodigo { Code128, Gs1_128, Ean13, Intercalado2de5, Code39, Qr, DataMatrix };

struct PedidoCodigo {
    TipoCodigo tipo = TipoCodigo::Code128;
    QByteArray dados;
    double alturaModulos = 10;  ///< bar height (linear kinds)
    double razao = 3;           ///< wide to narrow (Code 39, Interleaved 2 of 5)
    bool legivel = true;        ///< the interpretation line under the bars
    bool digitoControle = false;
    int correcaoQr = 0;         ///< 1 L, 2 M, 3 Q, 4 H; 0 libzint's choice
};

struct TextoCodigo {
    double x = 0, linhaBase = 0, tamanho = 0;
    int alinhamento = 0;  ///< 0 centred on x, 1 starting at x, 2 ending at x
    QString texto;
};

struct FormaCodigo {
    std::vector<QRectF> barras;
    std::vector<TextoCodigo> textos;
    double largura = 0, altura = 0;
    QString erro;  ///< libzint's refusal; nothing to draw then
};

FormaCodigo codificar(const PedidoCodigo &pedido);

} // namespace tervo::zpl
