#include "CaixaString.h"
#include "RegrasEtiqueta.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tervo;

TEST(BoxNumbers, OnlyDigitsAndOneDecimalSeparatorAreAReading)
{
    const struct {
        const char *texto;
        char decimal;  // 0: a count, no separator
        double esperado;  // NAN: no reading
    } cases[] = {
        {"25340", ',', 25340},   {"25340,5", ',', 25340.5}, {" 25340 ", ',', 25340}, {"0025340", ',', 25340},
        {"0", ',', 0},           {"12", 0, 12},             {"07", 0, 7},            {"25.34", '.', 25.34},
        {"", ',', NAN},          {"  ", 0, NAN},            {"nan", ',', NAN},       {"NaN", ',', NAN},
        {"inf", ',', NAN},       {"-inf", ',', NAN},        {"infinity", ',', NAN},  {"-25340", ',', NAN},
        {"+25340", ',', NAN},    {"2.5e4", ',', NAN},       {"25340e0", ',', NAN},   {"25E3", ',', NAN},
        {"25.340", ',', NAN},    {"25.340,5", ',', NAN},    {"1,234,5", ',', NAN},   {"25 340", ',', NAN},
        {"0x1f", ',', NAN},      {",", ',', NAN},           {"2,5", '.', NAN},       {"1,0", 0, NAN},
        {"-1", 0, NAN},          {"+1", 0, NAN},            {"1e", 0, NAN},          {"ab", 0, NAN},
        {" x", 0, NAN},          {"1.", 0, NAN},
    };
    for (const auto &c : cases) {
        const auto v = numeroDaCaixa(QLatin1String(c.texto), c.decimal ? QChar(QLatin1Char(c.decimal)) : QChar());
        if (std::isnan(c.esperado)) {
            EXPECT_FALSE(v.has_value()) << '"' << c.texto << "\" read as " << v.value_or(0);
        } else {
            ASSERT_TRUE(v.has_value()) << '"' << c.texto << '"';
            EXPECT_DOUBLE_EQ(*v, c.esperado) << '"' << c.texto << '"';
        }
    }
}

TEST(BoxNumbers, AnAplipackWeightThatIsNoNumberGivesNoGrams)
{
    // Pre-label 3-9, product 11-16, pieces 17-19, kg 21-25.
    EXPECT_EQ(lerMensagemAplipack(QStringLiteral("XXA100000 001234012 25.34")).pesoGramas, QStringLiteral("25340"));
    for (const char *kg : {"  nan", "  inf", "-5.34", "2.5e1", "1,234"})
        EXPECT_TRUE(lerMensagemAplipack(QStringLiteral("XXA100000 001234012 ") + QLatin1String(kg)).pesoGramas.isEmpty())
            << kg;
}

TEST(BoxStrings, TheReaderAndAplipackChannelsBuildThemFromTheirFields)
{
    const QString leitor = QStringLiteral("000001234000005678R1012%");
    ASSERT_EQ(leitor.size() + 1, kTamanhoLeitor);
    const QString lido = leitor + u'0';
    EXPECT_EQ(caixaDoLeitor(lido, 25.3405), lido + QStringLiteral("25341g"));
    EXPECT_EQ(caixaDoLeitor(lido, std::nullopt), lido);  // no weight: no "g" either
    EXPECT_EQ(caixaDoLeitor(leitor, 25.34), caixaIlegivel());
    EXPECT_EQ(caixaDoLeitor(lido + u'1', 25.34), caixaIlegivel());

    const MensagemAplipack m = lerMensagemAplipack(QStringLiteral("XXA100000 001234012 25.34"));
    EXPECT_EQ(caixaAplipack(m, QStringLiteral("56789")), QStringLiteral("0000012340000056789R1012%25340g"));
    const PartesCaixa p = partesDaCaixa(caixaAplipack(m, QStringLiteral("56789")));
    EXPECT_EQ(p.codigoProduto, QStringLiteral("000001234"));
    EXPECT_EQ(p.numeroCaixa, QStringLiteral("0000056789"));
    EXPECT_EQ(p.pecas, QStringLiteral("12"));
    EXPECT_EQ(p.peso, QStringLiteral("25340"));
}

TEST(LabelRecord, TheTareLeavesOutReelHangerAndBagAndCarriesTheOuterBox)
{
    const struct {
        double tara, carretilha, gancheira, agregada, taraAgregada, esperado;
    } cases[] = {
        {0.55, 0, 0, 0, 0, 0.55},             // a plain box: its tare
        {0.5554, 0, 0, 0, 0, 0.555},          // to the gram
        {2.55, 0.8, 1.2, 0, 0, 0.55},         // carcass with reel and hanger: both left out
        {0.05, 0, 0, 0.05, 0.45, 0.45},       // plastic bag: the bag out, the outer box in
        {1.0625, 0, 0, 0, 0, 1.062},          // a term rounds half to even
        {1.5, 0.4375, 0, 0, 0, 1.062},        // 1.5 - 0.438 (0.4375 half to even)
        {1.0, 0, 0, 0, 0.0625, 1.062},        // the outer box rounds half to even too
    };
    for (const auto &c : cases)
        EXPECT_NEAR(taraDaEtiqueta(c.tara, c.carretilha, c.gancheira, c.agregada, c.taraAgregada), c.esperado, 1e-9)
            << c.tara << " " << c.carretilha << " " << c.gancheira << " " << c.agregada << " " << c.taraAgregada;
}

TEST(LabelRecord, MovementFollowsReprocessingAndReclassificationOfTheLot)
{
    const MovimentoEtiqueta producao{QStringLiteral("PRD"), QVariant(10.0)};
    const MovimentoEtiqueta reprocesso{QStringLiteral("REP"), QVariant(QStringLiteral("11"))};
    const MovimentoEtiqueta reclassifica{QStringLiteral("RCL"), QVariant(QStringLiteral("12"))};
    const MovimentoEtiqueta semTipoRep{QStringLiteral("REP"), QVariant(QString())};
    const MovimentoEtiqueta semTipoRcl{QStringLiteral("RCL"), QVariant()};
    const struct {
        bool reprocessa, reclassifica;
        const char *operacaoLote;
        const MovimentoEtiqueta &rep, &rcl;
        const char *especie;
        double tipo;
    } cases[] = {
        {false, false, "", reprocesso, reclassifica, "PRD", 10},
        {false, false, "RP", reprocesso, reclassifica, "REP", 11},
        {false, false, "RC", reprocesso, reclassifica, "RCL", 12},
        {true, false, "", reprocesso, reclassifica, "REP", 11},
        {false, true, "", reprocesso, reclassifica, "RCL", 12},
        {false, true, "RP", reprocesso, reclassifica, "REP", 11},  // reprocessing first
        {false, false, "RP", semTipoRep, reclassifica, "REP", 10},  // no type configured: production's
        {false, false, "RC", reprocesso, semTipoRcl, "RCL", 10},
        {false, false, "XX", reprocesso, reclassifica, "PRD", 10},
    };
    for (const auto &c : cases) {
        const MovimentoEtiqueta m =
            movimentoDaEtiqueta(c.reprocessa, c.reclassifica, QLatin1String(c.operacaoLote), producao, c.rep, c.rcl);
        EXPECT_EQ(m.especie, QLatin1String(c.especie)) << c.operacaoLote << c.reprocessa << c.reclassifica;
        EXPECT_DOUBLE_EQ(m.tipo.toDouble(), c.tipo) << c.operacaoLote << c.reprocessa << c.reclassifica;
    }
}
