// The serial packet splitter (start and end strings) and the network scale's
// packet cutter (a start character and a fixed length).
//   input: "START END LENGTH STARTCODE\n" (START/END: up to 3 bytes each, "-" for none), then the stream
#include "Fuzz.h"

#include "Cp1252.h"
#include "Portas.h"
#include "U_RotinaBalanca.h"

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray dados = fuzz::bytes(data, size);
    const qsizetype fimConfig = dados.indexOf('\n');
    if (fimConfig < 0)
        return 0;
    const QList<QByteArray> c = dados.left(fimConfig).split(' ');
    const auto delimitador = [&](int i) {
        return i < c.size() && c[i] != "-" ? fromCp1252(c[i].left(3)) : QString();
    };
    const QString fluxo = fromCp1252(dados.mid(fimConfig + 1));

    DivisorPacotes inteiro;
    inteiro.inicio = delimitador(0);
    inteiro.fim = delimitador(1);
    const QStringList deUmaVez = inteiro.alimentar(fluxo);
    for (const QString &p : deUmaVez)
        FUZZ_CHECK(inteiro.fim.isEmpty() || !p.contains(inteiro.fim));
    // With an end string a packet is whole whatever the reads carried; without
    // one each read is a packet, as the serial component delivers it.
    if (!inteiro.fim.isEmpty()) {
        for (const auto &tamanhos : {fuzz::pedacos(dados, fluxo.size()), fuzz::unitarios(dados, fluxo.size())}) {
            DivisorPacotes d;
            d.inicio = inteiro.inicio;
            d.fim = inteiro.fim;
            FUZZ_CHECK(fuzz::alimentarEmPedacos(d, fluxo, tamanhos) == deUmaVez);
        }
    }

    // The network scale: each poll hands over the last read, cut into packets.
    TBalanca b;
    b.TamanhoBuffer = qint16(c.size() > 2 ? c[2].toInt() : 0);
    b.CaracterInicioString = c.size() > 3 ? c[3].toInt() : 2;
    const qsizetype n = b.TamanhoBuffer > 0 ? b.TamanhoBuffer : 25;
    QString resultado = QStringLiteral("anterior");
    qsizetype de = 0;
    for (const qsizetype t : fuzz::pedacos(dados, fluxo.size(), 2 * n + 2)) {
        const QString antes = resultado;
        b.geraStringLeitura(fluxo.mid(de, t), resultado);
        de += t;
        FUZZ_CHECK(resultado == antes || resultado.isEmpty() || resultado.size() == n);
    }
    return 0;
}
