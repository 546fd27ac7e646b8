/*
 * Drives the automatic-production window directly through its widgets, keys and helper methods. It
 * checks that the start panel's colour and enabled state follow the line, the date and F10, and
 * that the line list comes from the user's automatic lines with "TODAS" last. It also covers the
 * reading thread being recycled by the timer or ending on an error, which stops the run. Other
 * tests check how the station treats controllers: it refuses peers other than the line's host and
 * connects out to a controller that acts as a server. The rest covers monitor row colours, the
 * error-table PDF and the hidden port probe. The fixture owns one window at a time and stops any
 * active run before destroying it.
 */
#include "LinhaTorfresma.h"
#include "PdfText.h"
#include "TcpClient.h"
#include "TcpSink.h"
#include "ModalHelper.h"

#include "U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tervo;

namespace {

class StationWindowTest : public test::LinhaTorfresmaTest {
protected:
    // A window still running is stopped first, so its timer and thread end before it is destroyed
    // and before the base teardown runs.
    void TearDown() override
    {
        if (window && window->btnInicio->text() == QLatin1String("Parar"))
            window->btnInicio->click();
        window.reset();
        LinhaTorfresmaTest::TearDown();
    }
    // Replaces any earlier window, so a reference taken from a previous call is no longer valid.
    TF_ProducaoAutomatizada &abrir()
    {
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->show();
        return *window;
    }
    // Sends the key event straight to the window, so F10 is handled without the window needing
    // keyboard focus.
    void f10()
    {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &k);
    }
    // The start panel's background: grey (160,160,164) when a run cannot start, green (0,128,0)
    // when it can, red (204,0,0) while running.
    QColor painel() const { return window->pnInicio->palette().color(QPalette::Window); }

    std::unique_ptr<TF_ProducaoAutomatizada> window;
};


} // namespace

TEST_P(StationWindowTest, StartPanelFollowsTheSelectionAndF10)
{
    TF_ProducaoAutomatizada &w = abrir();
    EXPECT_EQ(w.edtestacao->text(), QStringLiteral("ESTACAO01"));
    EXPECT_EQ(w.edtDataProducao->date(), QDate::currentDate());
    EXPECT_EQ(w.edtprogresso->text(), QStringLiteral("Aguardando iniciar o processo..."));
    EXPECT_EQ(painel(), QColor(160, 160, 164)) << "no line chosen yet";
    f10();
    // F10 while the panel is grey leaves the run unstarted.
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar")) << "F10 does nothing while grey";

    ASSERT_TRUE(w.selecionarLinha(1));
    EXPECT_EQ(painel(), QColor(0, 128, 0));
    EXPECT_TRUE(w.pnInicio->isEnabled());
    w.edtDataProducao->setDate(w.edtDataProducao->minimumDate());  // cleared
    EXPECT_EQ(painel(), QColor(160, 160, 164));
    EXPECT_FALSE(w.pnInicio->isEnabled());
    w.edtDataProducao->setDate(QDate::currentDate());

    // F10 on the green panel starts the run: red panel, timer running, line and date locked, and a
    // reading thread present.
    f10();
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_EQ(painel(), QColor(204, 0, 0));
    EXPECT_TRUE(w.TimerThread.isActive());
    EXPECT_FALSE(w.cbLinhaProducao->isEnabled());
    EXPECT_FALSE(w.edtDataProducao->isEnabled());
    ASSERT_NE(w.threadAtual(), nullptr);

    // A second F10 stops the run and unlocks the line selection.
    f10();
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(painel(), QColor(0, 128, 0));
    EXPECT_FALSE(w.TimerThread.isActive());
    EXPECT_TRUE(w.cbLinhaProducao->isEnabled());
    EXPECT_EQ(w.edtprogresso->text(), QStringLiteral("Parado"));
    // Only the exact text "Parado" is drawn in red; "Parado." with a period goes back to black.
    EXPECT_EQ(w.edtprogresso->palette().color(QPalette::Text), QColor(255, 0, 0));
    w.mostrarStatus(QStringLiteral("Parado."));
    EXPECT_EQ(w.edtprogresso->palette().color(QPalette::Text), QColor(0, 0, 0));
}

TEST_P(StationWindowTest, LinesOfTheUserAndTodas)
{
    TF_ProducaoAutomatizada &w = abrir();
    QStringList linhas;
    for (int i = 0; i < w.cbLinhaProducao->count(); ++i)
        linhas << w.cbLinhaProducao->itemText(i);
    // The user's automatic lines the tests use, in order, then "TODAS"; never a manual line.
    for (const char *linha : {"DESOSSA 01 - ESTEIRA TORFRESMA", "DESOSSA 09 - ESTEIRA ASUAN", "EMBALAGEM 02 - LEITOR E BALANÇA"})
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha;
    EXPECT_LT(linhas.indexOf(QStringLiteral("DESOSSA 01 - ESTEIRA TORFRESMA")), linhas.indexOf(QStringLiteral("DESOSSA 09 - ESTEIRA ASUAN")));
    EXPECT_LT(linhas.indexOf(QStringLiteral("DESOSSA 09 - ESTEIRA ASUAN")), linhas.indexOf(QStringLiteral("EMBALAGEM 02 - LEITOR E BALANÇA")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("MIÚDOS 03 - MANUAL")));
    EXPECT_EQ(linhas.value(linhas.size() - 1), QStringLiteral("TODAS"));
    window.reset();
    // With no lines linked to the user, only "TODAS" remains, and choosing it is enough to make
    // the panel green.
    exec(QStringLiteral("delete tervo_pcp.usuario_linha_producao"));
    TF_ProducaoAutomatizada &sem = abrir();
    ASSERT_EQ(sem.cbLinhaProducao->count(), 1);
    EXPECT_EQ(sem.cbLinhaProducao->itemText(0), QStringLiteral("TODAS"));
    sem.cbLinhaProducao->setCurrentIndex(0);
    EXPECT_EQ(painel(), QColor(0, 128, 0));
}

TEST_P(StationWindowTest, TheTimerRecyclesTheThreadAndAnErrorEndStops)
{
    // The variable is set only while the window is being built and is cleared right after, yet
    // this window still recycles every second.
    qputenv("TERVO_RECICLAGEM_SEGUNDOS", "1");
    TF_ProducaoAutomatizada &w = abrir();
    qunsetenv("TERVO_RECICLAGEM_SEGUNDOS");
    ASSERT_TRUE(w.selecionarLinha(1));
    w.btnInicio->click();
    // A QPointer becomes null when the old thread object is deleted, which the check at the end of
    // this block relies on.
    QPointer<TThreadLeitura> primeira = w.threadAtual();
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(test::pumpUntil([&] { return w.threadAtual() && w.threadAtual() != primeira.data(); }, 5000));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_FALSE(w.cbLinhaProducao->isEnabled());
    EXPECT_TRUE(test::pumpUntil([&] { return primeira.isNull(); }, 5000)) << "the old thread ends and goes";

    // A thread that ends on an error stops the run.
    w.setErroThread(true);
    w.threadAtual()->Terminar();
    EXPECT_TRUE(test::pumpUntil([&] { return w.btnInicio->text() == QLatin1String("Iniciar"); }, 5000));
    EXPECT_FALSE(w.TimerThread.isActive());
    EXPECT_TRUE(w.cbLinhaProducao->isEnabled());
}

TEST_P(StationWindowTest, AControllerOtherThanTheLinesIsRefused)
{
    exec(QStringLiteral("update tervo_pcp.linha_producao set host_automatizacao = '10.1.2.3' where id_linha_producao = 1"));
    TF_ProducaoAutomatizada &w = abrir();
    ASSERT_TRUE(w.selecionarLinha(1));
    w.btnInicio->click();
    test::TcpClient intruso(port);
    ASSERT_TRUE(intruso.connected());
    intruso.send("0000012340000056789R1012%25340g");
    QByteArray got;
    // Spins the event loop for 500 ms so the station has time to answer if it were going to.
    test::pumpUntil([&] { return false; }, 500);
    got = intruso.receive(50);
    EXPECT_TRUE(got.isEmpty());
    // The refused message leaves no production row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 0);
}

TEST_P(StationWindowTest, AplipackMessagesBecomeBoxes)
{
    // The line's controller is a server the station connects to.
    const int srv = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is zero-initialised, so sin_port is 0 and the kernel picks a free port;
    // getsockname reads that port back for the update below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(srv, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(srv, 1);
    socklen_t len = sizeof addr;
    ::getsockname(srv, reinterpret_cast<sockaddr *>(&addr), &len);
    exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Aplipack', "
                        "host_automatizacao = '127.0.0.1', port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(ntohs(addr.sin_port))}});
    TF_ProducaoAutomatizada &w = abrir();
    ASSERT_TRUE(w.selecionarLinha(1));
    w.btnInicio->click();
    int estacao = -1;
    // Polls the listening socket with a 1 ms select inside pumpUntil, so the Qt event loop keeps
    // running while the station connects.
    ASSERT_TRUE(test::pumpUntil([&] {
        timeval tv{0, 1000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(srv, &fds);
        if (::select(srv + 1, &fds, nullptr, nullptr, &tv) > 0)
            estacao = ::accept(srv, nullptr, nullptr);
        return estacao >= 0;
    }));
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const auto enviar = [&](const char *m) { ::send(estacao, m, strlen(m), MSG_NOSIGNAL); };
    enviar("CBA100000 001234012 25.34");
    EXPECT_TRUE(test::pumpUntil([&] {
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt() == 1;
    }));
    // The row stores the station's own message format, the same string the controller sends in
    // other tests.
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica")).toString(),
              QStringLiteral("0000012340000056789R1012%25340g"));
    test::pumpUntil([] { return false; }, 200);
    // A code that could not be read becomes a row rejected with ERROR_0023.
    enviar("CB NO LEIDO 000000000000000");
    const bool rejeitada = test::pumpUntil([&] {
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro like "
                                     "'ERROR_0023%'"))
                   .toInt()
               == 1;
    });
    EXPECT_TRUE(rejeitada) << window->edtprogresso->text().toStdString();
    ::close(estacao);
    ::close(srv);
}

// Yellow for ERROR_0005, red for the listed error codes, and an invalid QColor (no colour) for
// code 0000, non-digit codes, empty or null values and messages that are not errors.
TEST_P(StationWindowTest, MonitorRowsTakeTheLegendColours)
{
    TF_ProducaoAutomatizada &w = abrir();
    const QColor amarelo(255, 255, 128), vermelho(255, 117, 117);
    const struct {
        QVariant mensagem;
        QColor cor;
    } cases[] = {
        {QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"), amarelo},
        {QStringLiteral("ERROR_9999: Erro geral"), vermelho},       {QStringLiteral("ERROR_0001: x"), vermelho},
        {QStringLiteral("ERROR_0004: x"), vermelho},                {QStringLiteral("ERROR_0006: x"), vermelho},
        {QStringLiteral("  ERROR_0020: x"), vermelho},              // trimmed before the digits are read
        {QStringLiteral("ERROR_0000: x"), QColor()},                {QStringLiteral("ERROR_ABCD"), QColor()},
        {QStringLiteral(""), QColor()},                             {QVariant(), QColor()},
        {QStringLiteral("Gerado Lote Entrada"), QColor()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(w.corDaMensagem(c.mensagem), c.cor) << c.mensagem.toString().toStdString();
}

TEST_P(StationWindowTest, ErrorTableReportListsTheCodes)
{
    TF_ProducaoAutomatizada &w = abrir();
    const QString pdf = tempDir.filePath(QStringLiteral("erros.pdf"));
    {
        QPdfWriter writer(pdf);
        w.renderizarTabelaErros(writer);
    }
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Tabela de Erros do PLC / ERP"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR_0001")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR_0022")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR_9999")));
    // ERROR_0023 is absent from the table even though the station uses it for an unread code.
    EXPECT_FALSE(text.contains(QStringLiteral("ERROR_0023")));
    EXPECT_TRUE(text.contains(QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g")));
    EXPECT_TRUE(text.contains(QStringLiteral("Borvesta - Sistemas Coperativos")));
}

TEST_P(StationWindowTest, TheHiddenPortProbeShowsItsAnswer)
{
    TF_ProducaoAutomatizada &w = abrir();
    // Set after the window opened, so the probe reads the address when the button is clicked.
    qputenv("TERVO_ENDERECO_DIAGNOSTICO", "127.0.0.1");
    const auto sondar = [&] {
        QString texto;
        // The closer collects the text of the message box's labels before dismissing it.
        test::ModalCloser closer([&](QWidget *m) {
            for (auto *l : m->findChildren<QLabel *>())
                texto += l->text();
        });
        w.btnTestarPorta->click();
        return texto;
    };
    QTcpServer ouvinte;
    // If port 9095 is already taken, the OPEN case is skipped and only NOT OPEN is checked.
    if (ouvinte.listen(QHostAddress::LocalHost, 9095)) {
        EXPECT_EQ(sondar(), QStringLiteral("OPEN"));
    }
    ouvinte.close();
    EXPECT_EQ(sondar(), QStringLiteral("NOT OPEN"));
    qunsetenv("TERVO_ENDERECO_DIAGNOSTICO");
}

// Runs the suite once for each backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, StationWindowTest, TERVO_BACKENDS);
