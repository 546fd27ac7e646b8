#include "RegrasEtiqueta.h"

#include "FormatSettings.h"

#include <cmath>

namespace tervo {

namespace {
// nearbyint follows the default rounding mode, to nearest with ties to even.
double gramasPar(double kg) { return std::nearbyint(kg * 1000) / 1000; }
double gramasLonge(double kg) { return std::round(kg * 1000) / 1000; }
} // namespace

double taraDaEtiqueta(double tara, double carretilha, double gancheira, double embalagemAgregada, double taraAgregada)
{
    double t = gramasPar(tara);
    t = gramasLonge(t - gramasPar(carretilha));
    t = gramasLonge(t - gramasPar(gancheira));
    t = gramasLonge(t - gramasPar(embalagemAgregada));
    return t + gramasPar(taraAgregada);
}

MovimentoEtiqueta movimentoDaEtiqueta(bool reprocessa, bool reclassifica, const QString &operacaoLote,
                                      const MovimentoEtiqueta &producao, const MovimentoEtiqueta &reprocessamento,
                                      const MovimentoEtiqueta &reclassificacao)
{
    const auto com = [&](const MovimentoEtiqueta &m) {
        const bool semTipo = db::isNullValue(m.tipo) || m.tipo.toString().isEmpty();
        return MovimentoEtiqueta{m.especie, semTipo ? producao.tipo : m.tipo};
    };
    if (reprocessa || operacaoLote == QLatin1String("RP"))
        return com(reprocessamento);
    if (reclassifica || operacaoLote == QLatin1String("RC"))
        return com(reclassificacao);
    return producao;
}

} // namespace tervo
