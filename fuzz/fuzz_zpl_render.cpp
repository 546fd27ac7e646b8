// A label's ZPL drawn as a picture: any bytes draw without harm, within the
// limits. The first byte chooses the resolution; the rest is the label.
// The picture is never larger than the limits allow (the label's part at most
// the largest side, the band that lists what was not drawn at most as tall),
// every clamp is said, and the same bytes draw the same picture.
#include "Fuzz.h"

#include "DesenhoZpl.h"

#include <QGuiApplication>

using namespace tervo;

namespace {

/// Fonts need an application; one for the process, made on first use.
void aplicacao()
{
    static int argc = 1;
    static char nome[] = "fuzz_zpl_render";
    static char *argv[] = {nome, nullptr};
    static QGuiApplication app(argc, argv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    aplicacao();
    if (size == 0)
        return 0;
    zpl::OpcoesDesenho o;
    static constexpr int resolucoes[] = {8, 12, 24};
    o.pontosPorMm = resolucoes[data[0] % 3];
    // Smaller limits and label than the station's keep each input quick; the bounds checked are the same kind.
    o.larguraPadrao = o.alturaPadrao = 256;
    o.limites.ladoMaximo = 512;
    o.limites.campos = 200;
    o.limites.codigos = 20;
    const QByteArray zpl = fuzz::bytes(data + 1, size - 1);
    const zpl::EtiquetaDesenhada e = zpl::desenharZpl(zpl, o);
    FUZZ_CHECK(!e.imagem.isNull());
    FUZZ_CHECK(e.areaEtiqueta.width() >= 1 && e.areaEtiqueta.width() <= o.limites.ladoMaximo);
    FUZZ_CHECK(e.areaEtiqueta.height() >= 1 && e.areaEtiqueta.height() <= o.limites.ladoMaximo);
    FUZZ_CHECK(e.imagem.width() <= std::max(o.limites.ladoMaximo, 400));
    FUZZ_CHECK(e.imagem.height() <= 2 * o.limites.ladoMaximo);
    // A picture without a band lists nothing; one with a band lists something.
    FUZZ_CHECK((e.imagem.size() == e.areaEtiqueta.size()) == (e.naoDesenhado.isEmpty() && e.limitados.isEmpty()));
    if (size < 128)
        FUZZ_CHECK(zpl::desenharZpl(zpl, o).imagem == e.imagem);
    return 0;
}
