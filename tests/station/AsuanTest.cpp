#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "SimuladorAsuan.h"
#include "TcpClient.h"

#include "ConexaoOpc.h"
#include "U_ProducaoAutomatizada.h"
#include "WTClient.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <iostream>

using namespace tervo;

namespace {

// A box the station accepts: product 1234 in characters 1-9, pre-label 56789 in 10-19, R1, piece
// field 012, then %, the grams 025340 and g.
constexpr auto kBoa = "0000012340000056789R1012%025340g";
// The same box with pre-label 9999999, which the first test expects to be rejected with
// ERROR_0004.
constexpr auto kSemPreEtiqueta = "0000012340009999999R1012%025340g";

/// The demo's conveyor line as an Asuan line: the station, the real OPC client
/// library and the simulated PLC on loopback. One simulator serves the suite
/// (starting node-opcua takes seconds); each test clears it.
class AsuanTest : public test::LinhaTorfresmaTest {
protected:
    // The simulator is shut down only here, once every test of the suite has run; between tests it
    // stays up and is cleared.
    static void TearDownTestSuite() { simulador.reset(); }

    void SetUp() override
    {
        // Skips before the base fixture builds anything when the simulator cannot run here; the
        // text names what is missing.
        const QString falta = test::SimuladorAsuan::indisponivel();
        if (!falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
        LinhaTorfresmaTest::SetUp();
        // The base SetUp can skip as well, and nothing below may run then.
        if (IsSkipped())
            return;
        // The simulator is started for the first test, or again after a test left it stopped, as
        // the outage test does.
        if (!simulador || !simulador->rodando()) {
            simulador = std::make_unique<test::SimuladorAsuan>();
            QString erro;
            ASSERT_TRUE(simulador->iniciar(test::closedPort(), &erro)) << erro.toStdString();
        }
        // Clears what the previous test left in the simulator, so counts such as
        // contar("recebida") start from zero.
        ASSERT_TRUE(simulador->limpar());
        // The station looks for the OPC client library in this folder; TearDown unsets the
        // variable again.
        qputenv("TERVO_PASTA_OPC", TERVO_BIN_DIR);
        exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Asuan' "
                            "where id_linha_producao = 1"));
        servidor(simulador->url());
    }
    void TearDown() override
    {
        // On failure, the simulator's own output goes to stderr to show what the controller side
        // saw.
        if (HasFailure() && simulador)
            std::cerr << "simulador:\n" << simulador->saida().join(QLatin1Char('\n')).toStdString() << std::endl;
        if (window) {
            // A run still going, with the button reading Parar, is stopped by a click before the
            // window is destroyed.
            if (window->btnInicio->text() == QLatin1String("Parar"))
                window->btnInicio->click();
            window.reset();
        }
        plc.reset();
        qunsetenv("TERVO_PASTA_OPC");
        LinhaTorfresmaTest::TearDown();
    }
    void servidor(const QString &url)
    {
        // Every row of parametro_balanca gets the URL; one test calls this again to aim at a port
        // where nothing listens.
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set plc_tag_server = :u"), {{QStringLiteral("u"), url}});
    }
    void iniciar()
    {
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->show();
        ASSERT_TRUE(window->selecionarLinha(1));
        window->btnInicio->click();
    }
    void f10()
    {
        // F10 is sent to the window as a key press; the first test uses it to stop the run.
        QKeyEvent k(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &k);
    }
    /// A tag as the PLC holds it, read through a connection of the test's own.
    QString tag(const char *nome)
    {
        // The connection is opened on first use only: cfg.url is parsed into host and port, and
        // one group takes every item added afterwards.
        if (!plc) {
            opcua::Configuracao cfg;
            cfg.url = simulador->url().toStdString();
            opcua::lerUrl(cfg.url, cfg.host, cfg.porta);
            plc = std::make_unique<opcua::ConexaoOpc>(cfg, true);
            std::string erro;
            if (!plc->conectar(erro))
                return QStringLiteral("(sem conexão)");
            grupo = plc->adicionarGrupo();
        }
        // Each call adds the named item again and reads it once; a negative item id or a failed
        // read gives "(ilegível)", which matches no expected value, so pumpUntil keeps polling.
        const int32_t item = plc->adicionarItem(grupo, nome);
        WTValor v{};
        uint64_t horario = 0;
        uint16_t qualidade = 0;
        if (item < 0 || !plc->ler(grupo, item, v, horario, qualidade))
            return QStringLiteral("(ilegível)");
        // tipo 1 is read as an integer and any other type as Latin-1 text, so Esteira.Pronto comes
        // back as "1" or "0".
        return v.tipo == 1 ? QString::number(v.inteiro) : QString::fromLatin1(v.texto);
    }
    int linhas(const QString &filtro = QStringLiteral("1 = 1"))
    {
        // Counts producao_automatica rows that match a raw SQL condition; the default 1 = 1 counts
        // them all.
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where ") + filtro).toInt();
    }
    // The start button reads Iniciar when no run is going and Parar while one is.
    bool parado() { return window->btnInicio->text() == QLatin1String("Iniciar"); }

    // Static inline, so a single simulator outlives each test object and serves the whole suite.
    static inline std::unique_ptr<test::SimuladorAsuan> simulador;
    std::unique_ptr<opcua::ConexaoOpc> plc;
    // The id from adicionarGrupo, meaningful only while plc is set.
    int32_t grupo = 0;
    std::unique_ptr<TF_ProducaoAutomatizada> window;
};

} // namespace

// Two boxes in a row: the first is registered with a lot entry, the second is rejected for its
// unknown pre-label, and each leaves one producao_automatica row.
TEST_P(AsuanTest, AcceptedAndRejectedBoxesThroughTheHandshakeAndF10StopsIt)
{
    iniciar();
    // Boxes are sent only once the station has raised Esteira.Pronto to 1.
    ASSERT_TRUE(test::pumpUntil([&] { return tag("Esteira.Pronto") == QLatin1String("1"); })) << "ready for a box";
    simulador->enviar(QString::fromLatin1(kBoa));
    simulador->enviar(QString::fromLatin1(kSemPreEtiqueta));
    ASSERT_TRUE(test::pumpUntil([&] { return linhas() == 2; }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 1);
    EXPECT_EQ(linhas(QStringLiteral("string_plc = '%1' and mensagem_erro = 'Gerado Lote Entrada'").arg(QLatin1String(kBoa))), 1);
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro like 'ERROR_0004%'")), 1);
    // Both boxes, the accepted one and the rejected one, must be handshaken with the simulator.
    EXPECT_TRUE(test::pumpUntil([&] { return simulador->contar(QStringLiteral("recebida")) == 2; }));
    EXPECT_TRUE(test::pumpUntil([&] {
        return tag("Esteira.Pronto") == QLatin1String("1") && tag("Esteira.Identificador") == QLatin1String("0");
    })) << "ready again, the identifier cleared";
    f10();
    // parado() and the Pronto tag are checked right after F10 with no pumping, so the stop takes
    // effect within the key event.
    EXPECT_TRUE(parado());
    EXPECT_EQ(tag("Esteira.Pronto"), QStringLiteral("0")) << "a stop tells the controller the station is not ready";
    // Stopping the run adds no row of its own.
    EXPECT_EQ(linhas(), 2);
}

// A zero-interval QTimer that sleeps 600 ms on each timeout keeps the event loop mostly blocked
// while two boxes arrive; each box must still be registered once.
TEST_P(AsuanTest, ABusyUiThreadDoesNotLetTheSameBoxBeTakenTwice)
{
    // A monitor refresh that keeps the UI thread busy delays the queued "0".
    QTimer ocupado;
    QObject::connect(&ocupado, &QTimer::timeout, [] { QThread::msleep(600); });
    iniciar();
    ASSERT_TRUE(test::pumpUntil([&] { return tag("Esteira.Pronto") == QLatin1String("1"); }));
    ocupado.start(0);
    simulador->enviar(QString::fromLatin1(kBoa));
    // The second box: product 2002, pre-label 56790, 12 pieces and 20000 g.
    simulador->enviar(QStringLiteral("0000020020000056790R1012%020000g"));
    // A 30 s limit, since the busy timer slows every pump.
    ASSERT_TRUE(test::pumpUntil([&] { return simulador->contar(QStringLiteral("recebida")) == 2 && linhas() >= 2; }, 30000));
    ocupado.stop();
    // ERROR_0005 is the code for a pre-label that already has its box, which is what taking one
    // box twice would produce.
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro like 'ERROR_0005%'")), 0) << "a box taken twice";
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro = 'Gerado Lote Entrada'")), 2);
    EXPECT_EQ(linhas(), 2);
}

TEST_P(AsuanTest, AnOutageRecordsOneRowAndBoxesFlowAgainAfterIt)
{
    iniciar();
    ASSERT_TRUE(test::pumpUntil([&] { return tag("Esteira.Pronto") == QLatin1String("1"); }));
    simulador->enviar(QString::fromLatin1(kBoa));
    ASSERT_TRUE(test::pumpUntil([&] { return linhas() == 1; }));
    // Drops the test's connection, so a later tag() call opens a new one.
    plc.reset();
    // Restarting on the same port matters because the station keeps the URL written in
    // parametro_balanca.
    const quint16 porta = simulador->porta();
    simulador->parar();
    ASSERT_TRUE(test::pumpUntil([&] { return linhas(QStringLiteral("mensagem_erro like 'ERROR_9996%'")) == 1; }));
    EXPECT_FALSE(parado()) << "a lost connection does not end the run";
    QString erro;
    ASSERT_TRUE(simulador->iniciar(porta, &erro)) << erro.toStdString();
    simulador->enviar(QStringLiteral("0000020020000056790R1012%020000g"));
    // The count of 2 includes the box accepted before the outage.
    ASSERT_TRUE(test::pumpUntil([&] { return linhas(QStringLiteral("mensagem_erro = 'Gerado Lote Entrada'")) == 2; }, 30000));
    // Three rows: the first box, a single ERROR_9996 row and the box sent after the restart.
    EXPECT_EQ(linhas(), 3) << "one row for the whole outage";
    EXPECT_TRUE(printer.waitFor(2)) << "the two box labels";
    EXPECT_EQ(printer.received().size(), 2) << "no error label for the outage";
}

namespace {
// One case of the unknown-tag test: the parametro_balanca column to break and the code expected
// for it.
struct TagDesconhecida {
    const char *coluna;
    const char *codigo;
};
} // namespace

TEST_P(AsuanTest, AnUnknownTagRecordsOneRowAndEndsTheRun)
{
    // A missing identifier tag or write tag gives ERROR_9996 and a missing read tag gives
    // ERROR_9993; each case restores all three tags first, so only one is wrong at a time.
    for (const TagDesconhecida &caso : {TagDesconhecida{"plc_tag_identificador", "ERROR_9996"},
                                        TagDesconhecida{"plc_tag_write_item1", "ERROR_9996"},
                                        TagDesconhecida{"plc_tag_read_item1", "ERROR_9993"}}) {
        SCOPED_TRACE(caso.coluna);
        // Rows from the previous case are deleted so each case counts from zero.
        exec(QStringLiteral("delete from tervo_pcp.producao_automatica"));
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set plc_tag_identificador = 'Esteira.Identificador', "
                            "plc_tag_write_item1 = 'Esteira.Pronto', plc_tag_read_item1 = 'Esteira.Caixa'"));
        // Only the column named by the case gets a node id the simulator does not have.
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set %1 = 'ns=1;s=Esteira.NaoExiste'")
                 .arg(QLatin1String(caso.coluna)));
        iniciar();
        EXPECT_TRUE(test::pumpUntil([&] { return parado(); })) << "the window shows the run stopped";
        EXPECT_EQ(linhas(), 1);
        EXPECT_EQ(linhas(QStringLiteral("mensagem_erro like '%1%' and id_linha_producao = 1")
                             .arg(QLatin1String(caso.codigo))),
                  1);
        // Waits until the station thread has finished or is gone before the second count, so a
        // thread still looping would show up as extra rows.
        EXPECT_TRUE(test::pumpUntil([&] { return window->threadAtual() == nullptr || window->threadAtual()->isFinished(); }));
        EXPECT_EQ(linhas(), 1) << "no row per pass of the cycle";
        // Each case builds a new window through iniciar(), so this one is destroyed first.
        window.reset();
    }
}

TEST_P(AsuanTest, AnUnreachableServerIsErro9995)
{
    // Nothing listens at this URL; ModalCloser closes the warning the start shows and collects the
    // text of every label in it.
    servidor(QStringLiteral("opc.tcp://127.0.0.1:%1").arg(test::closedPort()));
    QString aviso;
    test::ModalCloser fechar([&](QWidget *w) {
        for (auto *l : w->findChildren<QLabel *>())
            aviso += l->text();
    });
    iniciar();
    EXPECT_TRUE(aviso.contains(QLatin1String("ERROR_9995"))) << aviso.toStdString();
    EXPECT_TRUE(test::pumpUntil([&] { return parado(); }));
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro like 'ERROR_9995%'")), 1);
    // Once the run ends, the status line starts with Parado: and the code.
    EXPECT_TRUE(test::pumpUntil([&] { return window->edtprogresso->text().startsWith(QLatin1String("Parado: ERROR_9995")); }))
        << "the status line says why the run stopped: " << window->edtprogresso->text().toStdString();
}

TEST_P(AsuanTest, ATagThatHoldsNoCharacterCodeRejectsTheBoxAndTheLineGoesOn)
{
    iniciar();
    ASSERT_TRUE(test::pumpUntil([&] { return tag("Esteira.Pronto") == QLatin1String("1"); }));
    // The rejection row must name position 5 and the value -7. string_plc keeps the box as read:
    // 00000?234 is kBoa's first nine characters with position 5, the 1 of 1234, shown as ?.
    simulador->cru(5, -7);  // inside the product code
    simulador->enviar(QString::fromLatin1(kBoa));
    simulador->enviar(QStringLiteral("0000020020000056790R1012%020000g"));
    ASSERT_TRUE(test::pumpUntil([&] { return linhas() == 2; }, 30000));
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro like 'ERROR_9997%[5]=-7'")), 1) << "rejected with its code and the tag";
    EXPECT_EQ(linhas(QStringLiteral("string_plc like '00000?234%'")), 1) << "the box string as read, no NUL";
    EXPECT_EQ(linhas(QStringLiteral("mensagem_erro = 'Gerado Lote Entrada'")), 1) << "the next box is registered";
    EXPECT_TRUE(test::pumpUntil([&] { return simulador->contar(QStringLiteral("recebida")) == 2; })) << "both handshaken";
}

// Runs each test of the suite once per database backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, AsuanTest, TERVO_BACKENDS);

namespace {
/// The line without the library beside the program: needs neither node nor the simulator.
class AsuanSemBibliotecaTest : public test::LinhaTorfresmaTest {};
} // namespace

TEST_P(AsuanSemBibliotecaTest, WithoutTheLibraryTheRunRecordsOneSetUpErrorAndStops)
{
    exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Asuan' "
                        "where id_linha_producao = 1"));
    QTemporaryDir vazia;
    qputenv("TERVO_PASTA_OPC", vazia.path().toLocal8Bit());
    auto window = std::make_unique<TF_ProducaoAutomatizada>();
    window->show();
    ASSERT_TRUE(window->selecionarLinha(1));
    window->btnInicio->click();
    qunsetenv("TERVO_PASTA_OPC");
    EXPECT_NE(window->threadAtual(), nullptr) << "the thread is still created";
    EXPECT_TRUE(test::pumpUntil([&] { return window->btnInicio->text() == QLatin1String("Iniciar"); }))
        << "the run ends instead of recording the failure on every pass";
    // One row only: the failure is not recorded again on later passes.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("select mensagem_erro from tervo_pcp.producao_automatica"))
                    .toString()
                    .startsWith(QStringLiteral("ERROR_9994")));
    EXPECT_EQ(scalar(QStringLiteral("select id_linha_producao from tervo_pcp.producao_automatica")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AsuanSemBibliotecaTest, TERVO_BACKENDS);
