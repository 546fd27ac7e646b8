// Box strings: the Torfresma stream splitter, the fields, and building one from fields.
#include "Fuzz.h"

#include "CaixaString.h"
#include "Cp1252.h"

#include <cmath>

using namespace tervo;

namespace {

/// The fields are the layout's positions, and nothing of the string is lost
/// but the weight's first "g".
void verificarCampos(const QString &caixa)
{
    const PartesCaixa p = partesDaCaixa(caixa);
    QString semG = caixa;
    const qsizetype g = caixa.indexOf(u'g', 25);
    if (g >= 0)
        semG.remove(g, 1);
    FUZZ_CHECK(p.codigoProduto + p.numeroCaixa + p.temperatura + p.tipoLinha + caixa.mid(21, 1) + p.pecas
                   + caixa.mid(24, 1) + p.peso
               == semG);
    for (const auto &numero : {numeroDaCaixa(p.peso, u','), numeroDaCaixa(p.pecas)})
        FUZZ_CHECK(!numero || (std::isfinite(*numero) && *numero >= 0));
}

/// A box string built from fields parses back to the same fields.
void verificarMontagem(const QByteArray &dados)
{
    if (dados.size() < 16)
        return;
    const auto num = [&](int de, int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + uchar(dados[de + i]) % 10);
        return s;
    };
    const QString produto = num(0, 9);
    const QString preEtiqueta = num(0, 10);
    const QString temperatura = fromCp1252(dados.mid(10, 1));
    const QString tipo = fromCp1252(dados.mid(11, 1));
    const QString pecas = num(12, 3);
    const QString peso = num(13, 3) + u',' + num(15, 1);
    const QString caixa = produto + preEtiqueta + temperatura + tipo + pecas + u'%' + peso + u'g';
    const PartesCaixa p = partesDaCaixa(caixa);
    FUZZ_CHECK(p.codigoProduto == produto && p.numeroCaixa == preEtiqueta && p.temperatura == temperatura
               && p.tipoLinha == tipo && p.pecas == pecas.mid(1) && p.peso == peso);
    const auto gramas = numeroDaCaixa(p.peso, u',');
    FUZZ_CHECK(gramas && *gramas == QString(peso).replace(u',', u'.').toDouble());
    // Sent by a Torfresma controller (whose codes hold no "g"), it arrives whole.
    if (caixa.count(u'g') == 1) {
        DivisorTorfresma d;
        FUZZ_CHECK(d.alimentar(toCp1252(caixa)) == QStringList{caixa});
    }
}

/// Fields split from the input at ";" and built into a box string: either
/// each field stands at its positions, whole, or the box is refused with the
/// code of the first field that does not fit.
void verificarCampos(const QStringList &f)
{
    if (f.size() != 4)
        return;
    CamposCaixa c;
    c.produto = f[0];
    c.preEtiqueta = f[1];
    c.gramas = f[2];
    c.pecas = f[3];
    const CaixaMontada m = montarCaixa(c);
    FUZZ_CHECK(m.caixa.isEmpty() == m.erro.has_value());
    const auto numero = [](const QString &t, int largura) -> std::optional<qulonglong> {
        const QString s = t.trimmed();
        for (const QChar ch : s)
            if (ch < u'0' || ch > u'9')
                return std::nullopt;
        qsizetype zeros = 0;
        while (zeros < s.size() - 1 && s[zeros] == u'0')
            ++zeros;
        if (s.isEmpty() || s.size() - zeros > largura)
            return std::nullopt;
        return s.toULongLong();
    };
    const auto produto = numero(f[0], 9), pre = numero(f[1], 10);
    const auto pecas = numero(f[3], 2), pecasLidas = numero(f[3], int(f[3].size()));
    if (!produto || !pre) {
        FUZZ_CHECK(m.erro == ErroEsteira::E0001);
        return;
    }
    // A count not read at all, and one read but past what a box carries.
    if (!pecasLidas) {
        FUZZ_CHECK(m.erro == ErroEsteira::E0010);
        return;
    }
    if (!pecas) {
        FUZZ_CHECK(m.erro == ErroEsteira::E0012);
        return;
    }
    if (m.erro) {
        FUZZ_CHECK(m.erro == ErroEsteira::E0002);
        return;
    }
    const PartesCaixa p = partesDaCaixa(m.caixa);
    FUZZ_CHECK(p.codigoProduto.toULongLong() == *produto && p.numeroCaixa.toULongLong() == *pre
               && p.pecas.toULongLong() == *pecas && p.peso == f[2] && m.caixa.endsWith(u'g'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray fluxo = fuzz::bytes(data, size);
    DivisorTorfresma inteiro;
    const QStringList deUmaVez = inteiro.alimentar(fluxo);
    // Splitting does not depend on how the network cut the stream.
    for (const auto &tamanhos : {fuzz::pedacos(fluxo, fluxo.size()), fuzz::unitarios(fluxo, fluxo.size())}) {
        DivisorTorfresma d;
        FUZZ_CHECK(fuzz::alimentarEmPedacos(d, fluxo, tamanhos) == deUmaVez);
    }
    for (const QString &m : deUmaVez) {
        FUZZ_CHECK(m.endsWith(u'g') && m.count(u'g') == 1);
        verificarCampos(m);
    }
    // What silence lets go is what came after the last "g", unless it grew too long to hold.
    const QByteArray resto = fluxo.mid(fluxo.lastIndexOf('g') + 1);
    FUZZ_CHECK(inteiro.tamanhoPendente() == resto.size() && inteiro.pendente() == !resto.isEmpty());
    const QString largado = inteiro.esvaziar();
    FUZZ_CHECK(resto.size() > DivisorTorfresma::kMaxPendente ? largado.isEmpty() : largado == fromCp1252(resto));
    FUZZ_CHECK(!inteiro.pendente());
    verificarCampos(fromCp1252(fluxo));
    verificarMontagem(fluxo);
    verificarCampos(fromCp1252(fluxo).split(u';'));
    return 0;
}
