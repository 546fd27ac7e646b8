// A network label printer that says it cannot print (no paper, head open,
// paused...) is a printer that is down until it says it is ready; one that
// says nothing prints as before.
#include "LinhaTorfresma.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "FormatSettings.h"
#include "U_ProducaoAutomatizada.h"

#include <QLineEdit>

using namespace tervo;

namespace {

// Builds the controller's message for one pre-label. For example, caixa(56789) pads "1234" with
// zeros to 9 characters and 56789 to 10, giving "000001234" + "0000056789" + "R1012%25340g", then
// encodes it as CP1252 for the socket.
QByteArray caixa(int preEtiqueta)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%25340g"));
}

// The answer a box gets while the printer is taken as down: status 400 followed by the text of
// ErroEsteira::E9992.
const QString rejeitada = QStringLiteral("400: ") + textoErro(ErroEsteira::E9992);
const QString aceita = QStringLiteral("200: Transação OK");

// One row of the fault table: a name for SCOPED_TRACE, the status the fake printer reports, and
// the text the status line must show while that status holds.
struct Falha {
    const char *nome;
    test::TcpSink::Status status;
    const char *texto;  ///< what the status line names
};

// Starts from a default-constructed Status and sets the one flag named by the pointer-to-member,
// so each table row sets a different flag.
test::TcpSink::Status com(bool test::TcpSink::Status::*flag)
{
    test::TcpSink::Status s;
    s.*flag = true;
    return s;
}

// The five faults the first test walks through in order, each in a run of its own.
const Falha kFalhas[] = {
    {"SemPapel", com(&test::TcpSink::Status::semPapel), "sem papel"},
    {"SemRibbon", com(&test::TcpSink::Status::semRibbon), "sem ribbon"},
    {"CabecaAberta", com(&test::TcpSink::Status::cabecaAberta), "cabeça aberta"},
    {"Pausada", com(&test::TcpSink::Status::pausada), "pausada"},
    {"BufferCheio", com(&test::TcpSink::Status::bufferCheio), "buffer cheio"},
};

// lotes() counts lot entries, so comparing it before and after a box tells whether the box was
// registered or rejected.
class PrinterStatusTest : public test::EstacaoTorfresmaTest {
protected:
    QString status() const { return window->edtprogresso->text(); }
    int lotes() { return count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")); }
};

} // namespace

// Each pass sets a fault, starts a fresh run, checks that boxes are refused while it lasts and
// while the printer is silent, then clears it and checks that one box goes through.
TEST_P(PrinterStatusTest, EachFaultStopsTheLabelsUntilThePrinterIsReady)
{
    int base = 56789;
    for (const Falha &f : kFalhas) {
        SCOPED_TRACE(f.nome);
        // Adding 10 before use gives each pass its own pre-labels: the first pass uses 56799 to
        // 56802 and the second 56809 to 56812, so a box accepted in one pass is never sent again
        // in the next.
        base += 10;
        printer.definirStatus(f.status);
        // The sink and the database carry over from pass to pass, so both counts are taken here
        // and later checked relative to these values.
        const int antes = int(printer.received().size());
        const int lotesAntes = lotes();
        iniciarEstacao();
        test::TcpClient controller(port);
        ASSERT_TRUE(controller.connected());
        // Asked when the run starts, and again before each label while down.
        EXPECT_EQ(answer(controller, caixa(base)), rejeitada);
        // A second refusal shows the fault is not forgotten after the first box.
        EXPECT_EQ(answer(controller, caixa(base + 1)), rejeitada);
        EXPECT_EQ(printer.received().size(), antes) << "a label went to a printer that reported a fault";
        EXPECT_EQ(lotes(), lotesAntes);
        // The status line is updated through the event loop, so it is polled until it names this
        // fault.
        ASSERT_TRUE(test::pumpUntil([&] { return status().contains(QString::fromUtf8(f.texto)); }))
            << status().toStdString();
        // An answer that does not come is no news of the fault's end.
        test::TcpSink::Status calada = f.status;
        // Same fault flags, but the printer no longer answers the status request; the box must
        // still be refused, since the last thing heard was the fault.
        calada.responde = false;
        printer.definirStatus(calada);
        // base+3 is used here and base+2 later; only base+2 is accepted, and the order of the
        // numbers plays no part.
        EXPECT_EQ(answer(controller, caixa(base + 3)), rejeitada);
        EXPECT_EQ(printer.received().size(), antes) << "a label went to a printer last heard in a fault";
        // Ready again: the next box is labelled and the status line clears.
        printer.definirStatus({});
        EXPECT_EQ(answer(controller, caixa(base + 2)), aceita);
        // Exactly one more label: the accepted box, and no label for any of the refused ones.
        EXPECT_TRUE(printer.waitFor(antes + 1));
        EXPECT_EQ(lotes(), lotesAntes + 1);
        EXPECT_TRUE(test::pumpUntil([&] { return !status().contains(QString::fromUtf8(f.texto)); }))
            << status().toStdString();
        // The run is stopped and the window dropped, so the next pass starts the station again and
        // the printer is asked at that start.
        window->btnInicio->click();
        ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Iniciar"));
        window.reset();
    }
}

TEST_P(PrinterStatusTest, AFaultWhenTheRunStartsIsShownBeforeTheFirstBox)
{
    test::TcpSink::Status aberta;
    aberta.cabecaAberta = true;
    printer.definirStatus(aberta);
    iniciarEstacao();
    EXPECT_TRUE(test::pumpUntil([&] { return status().contains(QStringLiteral("Impressora com falha: cabeça aberta")); }))
        << status().toStdString();
    // One status request so far, made at the start of the run before any box arrived.
    EXPECT_EQ(printer.pedidosStatus(), 1);
    // With the printer down, the next box asks again and now finds it ready, so the box is
    // accepted and the fault text leaves the status line.
    printer.definirStatus({});
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), aceita);
    ASSERT_TRUE(printer.waitFor(1));
    EXPECT_TRUE(test::pumpUntil([&] { return !status().contains(QStringLiteral("cabeça aberta")); })) << status().toStdString();
}

// A printer that never answers the status request is not treated as down.
TEST_P(PrinterStatusTest, APrinterThatDoesNotAnswerStillPrints)
{
    test::TcpSink::Status muda;
    muda.responde = false;
    printer.definirStatus(muda);
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), aceita);
    EXPECT_EQ(answer(controller, caixa(56790)), aceita);
    ASSERT_TRUE(printer.waitFor(2));
    EXPECT_EQ(lotes(), 2);
    // Unknown is asked once per run, not before every box.
    EXPECT_EQ(printer.pedidosStatus(), 1);
    // The status request (~HS) goes on its own and never inside label data.
    for (const QByteArray &etiqueta : printer.received())
        EXPECT_FALSE(etiqueta.contains("~HS"));
}

// Three boxes on a printer that answered ready at the start, and still only that one request.
TEST_P(PrinterStatusTest, AReadyPrinterIsAskedOnlyWhenTheRunStarts)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    for (int pre = 56789; pre < 56792; ++pre)
        EXPECT_EQ(answer(controller, caixa(pre)), aceita);
    ASSERT_TRUE(printer.waitFor(3));
    EXPECT_EQ(printer.pedidosStatus(), 1);
}

// Every test in the suite runs once for each backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, PrinterStatusTest, TERVO_BACKENDS);
