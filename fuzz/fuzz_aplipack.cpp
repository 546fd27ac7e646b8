// Aplipack messages: the stream framing and the message fields.
#include "Fuzz.h"

#include "CaixaString.h"
#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "TextoPacote.h"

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
    if (a.pesoGramas.isEmpty() || a.pecas.size() != 3 || a.codigoProduto.size() > 9)
        return;
    const QString produto9 = CompletaZerosEsquerda(a.codigoProduto, 9);
    const QString caixa = produto9 + CompletaZerosEsquerda(QStringLiteral("56789"), 10) + QStringLiteral("R1") + a.pecas
                          + u'%' + a.pesoGramas + u'g';
    const PartesCaixa p = partesDaCaixa(caixa);
    FUZZ_CHECK(p.codigoProduto == produto9 && p.numeroCaixa == QStringLiteral("0000056789") && p.pecas == a.pecas.mid(1)
               && p.peso == a.pesoGramas);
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
