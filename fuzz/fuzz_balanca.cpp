// Scale strings through every path of TBalanca (conventional, Tru-Test,
// weighing sequence), one configuration and several strings per input.
//   input: "PosEstab CharEstavel PosPeso TamPeso Casas UtilizaEstab Verificacoes Prt1 Protocolo
//           FormaEnvio PosIndicador TamBuffer Decimal\n", then one scale string per line
#include "Fuzz.h"

#include "Cp1252.h"
#include "FormatSettings.h"
#include "U_RotinaBalanca.h"

#include <cmath>

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray dados = fuzz::bytes(data, size);
    const qsizetype fimConfig = dados.indexOf('\n');
    if (fimConfig < 0)
        return 0;
    const QList<QByteArray> c = dados.left(fimConfig).split(' ');
    const auto n = [&](int i) { return qint16(i < c.size() ? c[i].toInt() : 0); };
    TBalanca b;
    b.PosicaoCaracterEstabilizacao = n(0);
    b.CaracterPesoEstavel = c.size() > 1 ? fromCp1252(c[1].left(1)) : QString();
    b.PosicaoInicioPeso = n(2);
    b.TamanhoPeso = n(3);
    b.CasasDecimaisPeso = n(4);
    b.UtilizaEstabilizacaoBalanca = n(5);
    b.QuantidadeVerificacoesPeso = n(6);
    b.UtilizaProtocoloPrt1 = n(7) == 1;
    b.ProtocoloCapturaPeso = n(8);
    b.FormaEnvioPeso = n(9);
    b.PosicaoInicioIndicadorPesagem = n(10);
    b.TamanhoBuffer = n(11);
    db::FormatSettings formato;
    formato.decimalSeparator = n(12) == 1 ? u'.' : u',';
    db::setFormatSettings(formato);
    const bool convencional = b.ProtocoloCapturaPeso != 2 && b.FormaEnvioPeso != 1;

    double anterior = 0;
    for (const QByteArray &linha : dados.mid(fimConfig + 1).split('\n')) {
        const QString s = fromCp1252(linha);
        b.processarString(s);
        FUZZ_CHECK(!std::isnan(b.Peso()));
        if (convencional) {
            // Digits read as a count of the last decimal place: never negative;
            // a damaged string, or one of the wrong length, keeps the weight.
            FUZZ_CHECK(b.Peso() >= 0);
            if (b.TamanhoBuffer > 0 && s.size() != b.TamanhoBuffer)
                FUZZ_CHECK(b.Peso() == anterior && !b.StringProcessada);
            if (b.UtilizaProtocoloPrt1)
                FUZZ_CHECK(b.PesoEstavel() || !b.StringProcessada);
            else if (b.UtilizaEstabilizacaoBalanca != 0 && b.UtilizaEstabilizacaoBalanca != 1)
                FUZZ_CHECK(!b.PesoEstavel());
        }
        anterior = b.Peso();
        SomenteNumeros(s);
        TextoParaNumero(s, -1);
    }
    db::setFormatSettings(db::FormatSettings());
    return 0;
}
