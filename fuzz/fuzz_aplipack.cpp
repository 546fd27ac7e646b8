// Aplipack messages: the stream framing and the message fields.
#include "Fuzz.h"

#include "CaixaString.h"
#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "TextoPacote.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace tervo;

namespace {

/// The fields are the layout's positions, the numbers plain digits, and the
/// box string the channel builds from them parses back to the same fields.
void verificarMensagem(const QString &m)
{
    const MensagemAplipack a = lerMensagemAplipack(m);
    FUZZ_CHECK(a.idAlfa == m.mid(2, 7) && a.pecas == m.mid(16, 3));
    bool ok = false;
    const qlonglong produto = m.mid(10, 6).trimmed().toLongLong(&ok);
    FUZZ_CHECK(a.codigoProduto == (ok ? QString::number(produto) : QString()));
    for (const QChar c : a.pesoGramas)
        FUZZ_CHECK(c >= u'0' && c <= u'9');
    // The box string the channel builds of a message whose pre-label was found
    // holds the message's fields where a box string has them, or is refused
    // with the code of the field that does not fit.
    if (a.pesoGramas.isEmpty())
        return;
    const QString idPre = QString::number(qHash(m) % 10000000000ull);
    const CaixaMontada montada = montarCaixa(camposAplipack(a, idPre));
    const QString caixa = caixaAplipack(a, idPre);
    FUZZ_CHECK(caixa == montada.caixa && caixa.isEmpty() == montada.erro.has_value());
    const QString pecas = a.pecas.trimmed();
    const bool pecasLidas = !pecas.isEmpty() && std::all_of(pecas.begin(), pecas.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    const bool pecasCabem = pecasLidas && pecas.toInt() <= 99;
    if (a.codigoProduto.startsWith(u'-')) {
        FUZZ_CHECK(montada.erro == ErroEsteira::E0001);
        return;
    }
    FUZZ_CHECK(pecasLidas != (montada.erro == ErroEsteira::E0010));
    FUZZ_CHECK((pecasLidas && !pecasCabem) == (montada.erro == ErroEsteira::E0012));
    if (montada.erro)
        return;
    const PartesCaixa p = partesDaCaixa(caixa);
    FUZZ_CHECK(p.codigoProduto.size() == 9 && p.codigoProduto.toLongLong() == a.codigoProduto.toLongLong());
    FUZZ_CHECK(p.numeroCaixa.size() == 10 && p.numeroCaixa.toLongLong() == idPre.toLongLong());
    FUZZ_CHECK(p.pecas.toInt() == pecas.toInt() && p.peso == a.pesoGramas && caixa.endsWith(u'g'));
    const auto gramas = numeroDaCaixa(p.peso);
    FUZZ_CHECK(gramas && std::abs(*gramas - m.mid(20, 5).toDouble() * 1000) <= 0.5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray fluxo = fuzz::bytes(data, size);
    DivisorAplipack inteiro;
    const QStringList deUmaVez = inteiro.alimentar(fluxo);
    const QString restoInteiro = inteiro.esvaziar();
    // Framing does not depend on how the network cut the stream.
    for (const auto &tamanhos : {fuzz::pedacos(fluxo, fluxo.size()), fuzz::unitarios(fluxo, fluxo.size())}) {
        DivisorAplipack d;
        FUZZ_CHECK(fuzz::alimentarEmPedacos(d, fluxo, tamanhos) == deUmaVez);
        FUZZ_CHECK(d.esvaziar() == restoInteiro);
    }
    for (const QString &m : deUmaVez + QStringList{restoInteiro}) {
        FUZZ_CHECK(apararPacote(m) == m);
        for (const QChar c : {u'\r', u'\n', u'\x02', u'\x03', u'\0'})
            FUZZ_CHECK(!m.contains(c));
        verificarMensagem(m);
    }
    verificarMensagem(fromCp1252(fluxo));
    return 0;
}
