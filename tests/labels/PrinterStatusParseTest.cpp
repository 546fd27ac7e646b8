// The host status answer of a Zebra printer, read flag by flag, and asked for
// on a network printer's port.
#include "TcpSink.h"

#include "PrinterOutput.h"
#include "StatusZebra.h"

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// Builds a three-line host status answer, each line framed by STX and ETX and followed by CRLF,
// with only the first two lines varying.
QByteArray resposta(const char *linha1, const char *linha2)
{
    return QByteArray("\x02") + linha1 + "\x03\r\n\x02" + linha2 + "\x03\r\n\x02" + "1234,0\x03\r\n";
}

} // namespace

TEST(StatusZebraTest, EachFlagIsReadFromItsField)
{
    struct Caso {
        const char *linha1, *linha2;
        // Pointer to the StatusZebra member this case expects to be set, read below through .*.
        bool StatusZebra::*flag;
        const char *texto;
    };
    // Each case changes one field of the ready answer, so that flag alone must explain both
    // falha() and the description.
    const Caso casos[] = {
        {"030,1,0,1245,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,4,0,00000000,1,000", &StatusZebra::semPapel, "sem papel"},
        {"030,0,1,1245,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,4,0,00000000,1,000", &StatusZebra::pausada, "pausada"},
        {"030,0,0,1245,000,1,0,0,000,0,0,0", "001,0,0,0,1,2,4,0,00000000,1,000", &StatusZebra::bufferCheio,
         "buffer cheio"},
        {"030,0,0,1245,000,0,0,0,000,0,0,0", "001,0,1,0,1,2,4,0,00000000,1,000", &StatusZebra::cabecaAberta,
         "cabeça aberta"},
        {"030,0,0,1245,000,0,0,0,000,0,0,0", "001,0,0,1,1,2,4,0,00000000,1,000", &StatusZebra::semRibbon, "sem ribbon"},
    };
    for (const Caso &c : casos) {
        const std::optional<StatusZebra> s = lerStatusZebra(resposta(c.linha1, c.linha2));
        ASSERT_TRUE(s) << c.texto;
        EXPECT_TRUE((*s).*c.flag) << c.texto;
        EXPECT_TRUE(s->falha()) << c.texto;
        EXPECT_EQ(s->descricao(), QString::fromUtf8(c.texto));
    }
    const std::optional<StatusZebra> pronta =
        lerStatusZebra(resposta("030,0,0,1245,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,4,0,00000000,1,000"));
    ASSERT_TRUE(pronta);
    EXPECT_FALSE(pronta->falha());
    EXPECT_EQ(pronta->descricao(), QStringLiteral("pronta"));
}

TEST(StatusZebraTest, AnIncompleteAnswerIsNoAnswer)
{
    const QByteArray inteira = resposta("030,1,0,1245,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,4,0,00000000,1,000");
    // Every prefix that stops before the third line's ETX must be refused rather than parsed as a
    // partial status.
    for (qsizetype n = 0; n < inteira.size() - 2; ++n)
        EXPECT_FALSE(lerStatusZebra(inteira.left(n))) << n;
    // Lines with too few fields are also refused.
    EXPECT_FALSE(lerStatusZebra(resposta("030,1", "001,0,0,0")));
}

TEST(StatusZebraTest, ANetworkPrinterIsAskedOnItsPort)
{
    test::TcpSink impressora;
    test::TcpSink::Status s;
    s.cabecaAberta = true;
    impressora.definirStatus(s);
    // The sink answers the status query with the head-open flag set.
    std::optional<StatusZebra> status = ConsultarStatusImpressora(impressora.url());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->cabecaAberta);
    s.responde = false;
    impressora.definirStatus(s);
    QString motivo;
    // A printer that does not answer gives no status and the reason "status desconhecido".
    EXPECT_FALSE(ConsultarStatusImpressora(impressora.url(), &motivo));
    EXPECT_EQ(motivo, QStringLiteral("status desconhecido"));
    // A port that is not a network printer gives no status.
    EXPECT_FALSE(ConsultarStatusImpressora(QStringLiteral("/dev/null"), &motivo));
    // The status queries leave nothing in the sink's received data.
    EXPECT_TRUE(impressora.received().isEmpty());
}
