#include "CodigoBarras.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tervo::zpl {

namespace {

struct ApagaSimbolo {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

int simbologia(TipoCodigo t)
{
    switch (t) {
    case TipoCodigo::Code128: return BARCODE_CODE128;
    case TipoCodigo::Gs1_128: return BARCODE_GS1_128;
    case TipoCodigo::Ean13: return BARCODE_EANX;
    case TipoCodigo::Intercalado2de5: return BARCODE_C25INTER;
    case TipoCodigo::Code39: return BARCODE_CODE39;
    case TipoCodigo::Qr: return BARCODE_QRCODE;
    case TipoCodigo::DataMatrix: return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

/// libzint draws Code 39 at 2:1 and Interleaved 2 of 5 at 3:1; the printer's
/// ratio comes from ^BY. Bars and spaces are re-laid from the left, each
/// element wider than a module taking the printer's wide width.
void aplicarRazao(FormaCodigo &f, double razao)
{
    double antigo = 0, novo = 0;
    const auto largo = [&](double modulos) { return modulos > 1.5 ? razao : modulos; };
    for (QRectF &r : f.barras) {
        novo += largo(r.x() - antigo);
        antigo = r.x() + r.width();
        const double w = largo(r.width());
        r = QRectF(novo, r.y(), w, r.height());
        novo += w;
    }
    const double escala = antigo > 0 ? novo / antigo : 1;
    for (TextoCodigo &t : f.textos)
        t.x *= escala;
    f.largura *= escala;
}

} // namespace

FormaCodigo codificar(const PedidoCodigo &pedido)
{
    FormaCodigo f;
    std::unique_ptr<zint_symbol, ApagaSimbolo> s(ZBarcode_Create());
    if (!s) {
        f.erro = QStringLiteral("sem memória");
        return f;
    }
    s->symbology = simbologia(pedido.tipo);
    s->scale = 0.5f;  // one vector unit per module
    s->height = float(std::clamp(pedido.alturaModulos, 1.0, 4000.0));
    s->output_options = BARCODE_NO_QUIET_ZONES;
    s->show_hrt = pedido.legivel ? 1 : 0;
    s->input_mode = DATA_MODE;
    if (pedido.tipo == TipoCodigo::Gs1_128)
        s->input_mode = GS1_MODE | GS1PARENS_MODE;
    if (pedido.digitoControle && (pedido.tipo == TipoCodigo::Code39 || pedido.tipo == TipoCodigo::Intercalado2de5))
        s->option_2 = 1;
    if (pedido.tipo == TipoCodigo::DataMatrix)
        s->option_3 = DM_SQUARE;  // the printer's ^BX chooses square symbols unless told otherwise
    if (pedido.tipo == TipoCodigo::Qr && pedido.correcaoQr > 0)
        s->option_1 = pedido.correcaoQr;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char *>(pedido.dados.constData()),
                                                     int(pedido.dados.size()), 0);
    if (rc >= ZINT_ERROR || !s->vector) {
        f.erro = QString::fromLatin1(s->errtxt);
        if (f.erro.isEmpty())
            f.erro = QStringLiteral("código %1 do libzint").arg(rc);
        return f;
    }
    f.largura = s->vector->width;
    f.altura = s->vector->height;
    for (const zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
        f.barras.emplace_back(r->x, r->y, r->width, r->height);
    for (const zint_vector_string *t = s->vector->strings; t; t = t->next)
        f.textos.push_back({t->x, t->y, t->fsize, t->halign,
                            QString::fromUtf8(reinterpret_cast<const char *>(t->text), std::max(0, t->length))});
    if (pedido.tipo == TipoCodigo::Code39 || pedido.tipo == TipoCodigo::Intercalado2de5)
        aplicarRazao(f, std::clamp(pedido.razao, 2.0, 3.0));
    return f;
}

} // namespace tervo::zpl
