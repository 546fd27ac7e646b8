// Reader-and-scale stations: the reader's serial packets, the reader string,
// the 29-zero string of an unreadable one, and the box string made with the weight.
//   input: "START END\n" (character codes, 0 = none), the scale's kg text, "\n", the reader's bytes
#include "Fuzz.h"

#include "CaixaString.h"
#include "Cp1252.h"
#include "Portas.h"
#include "TextoPacote.h"

#include <cmath>

using namespace tervo;

namespace {

/// The box string of one reader packet, as the reader channel builds it.
void verificarLeitura(const QString &pacote, const QString &kgTexto)
{
    // The port event trims the packet, and the channel trims the mailbox again.
    const QString leitor = apararPacote(apararPacote(pacote));
    if (leitor.isEmpty())
        return;  // no reading yet: the channel keeps waiting
    const auto kg = numeroDaCaixa(kgTexto, u',');
    const QString caixa = caixaDoLeitor(leitor, kg);
    const PartesCaixa p = partesDaCaixa(caixa);
    if (leitor.size() != kTamanhoLeitor) {
        // Unreadable: no product, no pre-label and no weight, whatever was read.
        FUZZ_CHECK(caixa == QString(29, u'0') + u'g' && caixa == caixaIlegivel());
        FUZZ_CHECK(p.codigoProduto.toLongLong() == 0 && p.numeroCaixa == QStringLiteral("0000000000"));
        FUZZ_CHECK(numeroDaCaixa(p.peso, u',').value_or(-1) == 0);
        return;
    }
    if (!kg) {
        FUZZ_CHECK(caixa == leitor);  // no weight: ERROR_0002, and no "g" that would end the box string
        return;
    }
    // The reader's fields where the box string has them, then the weight in grams.
    FUZZ_CHECK(caixa.startsWith(leitor) && caixa.endsWith(u'g') && caixa.indexOf(u'g', kTamanhoLeitor) == caixa.size() - 1);
    FUZZ_CHECK(p.codigoProduto == leitor.mid(0, 9) && p.numeroCaixa == leitor.mid(9, 10)
               && p.temperatura == leitor.mid(19, 1) && p.tipoLinha == leitor.mid(20, 1) && p.pecas == leitor.mid(22, 2));
    FUZZ_CHECK(caixa.mid(kTamanhoLeitor, p.peso.size()) == p.peso);
    const auto gramas = numeroDaCaixa(p.peso);
    FUZZ_CHECK(gramas && std::isfinite(*gramas));
    FUZZ_CHECK(std::abs(*gramas - *kg * 1000) <= 0.5 + 1e-9 * *gramas);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray dados = fuzz::bytes(data, size);
    const qsizetype fimConfig = dados.indexOf('\n');
    const qsizetype fimPeso = fimConfig < 0 ? -1 : dados.indexOf('\n', fimConfig + 1);
    if (fimPeso < 0)
        return 0;
    const QList<QByteArray> config = dados.left(fimConfig).split(' ');
    const auto codigo = [&](int i) {
        const int c = i < config.size() ? config[i].toInt() : 0;
        return c > 0 && c < 256 ? fromCp1252(QByteArray(1, char(c))) : QString();
    };
    DivisorPacotes pacotes;
    pacotes.inicio = codigo(0);
    pacotes.fim = codigo(1);
    const QString kg = fromCp1252(dados.mid(fimConfig + 1, fimPeso - fimConfig - 1));
    const QByteArray serial = dados.mid(fimPeso + 1);
    for (const auto &tamanhos : {fuzz::pedacos(serial, serial.size()), std::vector<qsizetype>{serial.size()}}) {
        qsizetype de = 0;
        for (const qsizetype n : tamanhos) {
            for (const QString &p : pacotes.alimentar(fromCp1252(serial.mid(de, n))))
                verificarLeitura(p, kg);
            de += n;
        }
        pacotes.limpar();
    }
    verificarLeitura(fromCp1252(serial), kg);
    return 0;
}
