// Box strings built from the fields a channel read: nothing shifts, nothing is cut.
#include "CaixaString.h"

#include <gtest/gtest.h>

namespace tervo {
namespace {

TEST(BoxContract, AFieldThatDoesNotFitIsRefusedWithItsCode)
{
    const struct {
        const char *produto, *preEtiqueta, *pecas, *gramas;
        std::optional<ErroEsteira> erro;
        const char *caixa;
    } casos[] = {
        {"1234", "56789", "12", "25340", std::nullopt, "0000012340000056789R1012%25340g"},
        // Zeros beyond the width are no digits lost.
        {"0000001234", "000000056789", "0012", "25340", std::nullopt, "0000012340000056789R1012%25340g"},
        {"1234", "123456789012", "12", "25340", ErroEsteira::E0001, ""},  // pre-label wider than 10
        {"1234567890", "56789", "12", "25340", ErroEsteira::E0001, ""},   // product wider than 9
        {"12a4", "56789", "12", "25340", ErroEsteira::E0001, ""},
        {"1234", "-56789", "12", "25340", ErroEsteira::E0001, ""},
        {"", "56789", "12", "25340", ErroEsteira::E0001, ""},
        // The cycle reads two positions: a count read but past 99 is too many, not unread.
        {"1234", "56789", "100", "25340", ErroEsteira::E0012, ""},
        {"1234", "56789", "1234", "25340", ErroEsteira::E0012, ""},
        {"1234", "56789", "099", "25340", std::nullopt, "0000012340000056789R1099%25340g"},
        {"1234", "56789", "1 2", "25340", ErroEsteira::E0010, ""},
        {"1234", "56789", "", "25340", ErroEsteira::E0010, ""},
        {"1234", "56789", "12", "25g340", ErroEsteira::E0002, ""},
        {"1234", "56789", "12", "", ErroEsteira::E0002, ""},
        {"1234", "56789", "12", "-25340", ErroEsteira::E0002, ""},
        // Values are the cycle's checks, in their order: a zero weight is built.
        {"1234", "56789", "12", "0", std::nullopt, "0000012340000056789R1012%0g"},
    };
    for (const auto &c : casos) {
        CamposCaixa campos;
        campos.produto = QLatin1String(c.produto);
        campos.preEtiqueta = QLatin1String(c.preEtiqueta);
        campos.pecas = QLatin1String(c.pecas);
        campos.gramas = QLatin1String(c.gramas);
        const CaixaMontada m = montarCaixa(campos);
        EXPECT_EQ(m.erro, c.erro) << c.produto << ' ' << c.preEtiqueta << ' ' << c.pecas << ' ' << c.gramas;
        EXPECT_EQ(m.caixa, QLatin1String(c.caixa)) << c.produto << ' ' << c.preEtiqueta;
    }
}

TEST(BoxContract, AplipackFieldsGoThroughTheSameChecks)
{
    const struct {
        const char *mensagem;
        std::optional<ErroEsteira> erro;
    } casos[] = {
        {"XXA100000 001234012 25.34", std::nullopt},
        {"XXA100000 001234100 25.34", ErroEsteira::E0012},  // a hundred pieces
        {"XXA100000 0012341a2 25.34", ErroEsteira::E0010},
        {"XXA100000 -01234012 25.34", ErroEsteira::E0001},
    };
    for (const auto &c : casos) {
        const MensagemAplipack m = lerMensagemAplipack(QLatin1String(c.mensagem));
        EXPECT_EQ(montarCaixa(camposAplipack(m, QStringLiteral("56789"))).erro, c.erro) << c.mensagem;
    }
}

} // namespace
} // namespace tervo
