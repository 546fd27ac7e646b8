#include "DbFixture.h"
#include "LinhaLeitorBalanca.h"
#include "ModalHelper.h"
#include "PtyPair.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Portas.h"
#include "TParametrizacaoPeriferico.h"
#include "U_ProducaoAutomatizada.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

using namespace tervo;

namespace {

// Adds nothing of its own; everything comes from LinhaLeitorBalancaTest, parameterised over
// backends.
class ReaderScaleStation : public test::LinhaLeitorBalancaTest {};

} // namespace

TEST_P(ReaderScaleStation, ABoxIsWeighedWithinTheLinesTimeAndRegistered)
{
    // Each pair links the port the station opens to a -sim end that the test writes to as the
    // device.
    test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
    test::PtyPair balanca(porta("COM3"), porta("balanca-sim"));
    ASSERT_TRUE(leitor.ok() && balanca.ok()) << "socat";
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    {
        test::ModalCloser semAvisos;  // a pty refuses line settings; that is no reason to stop
        w.btnInicio->click();
    }
    // Start succeeded only if the button now offers to stop.
    ASSERT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    ASSERT_TRUE(w.ComPortLeitor().isOpen());
    ASSERT_TRUE(w.ComPortBalanca().isOpen());
    // The scale talks all the time (10.05 kg gross: 10 kg net, the product's standard weight).
    std::atomic<bool> parar{false};
    // Repeats the scale frame every 50 ms until parar is set, so a weighing finds a frame whenever
    // the reading arrives.
    std::thread escala([&] {
        while (!parar) {
            balanca.enviar("\x02" "S010050" "\x03");
            QThread::msleep(50);
        }
    });
    // A reader string split over two writes; scanned again if the first scan
    // landed while the run was still clearing its mailboxes.
    QElapsedTimer desde;
    // primeira forces the first scan at once; later scans repeat every 1.5 s until the box is
    // registered or 20 s pass.
    bool primeira = true;
    const bool registrada = test::pumpUntil([&] {
        if (primeira || desde.elapsed() > 1500) {
            // The reader string arrives in two writes 30 ms apart; only the second ends with the
            // carriage return.
            leitor.enviar("00000300300000700");
            QThread::msleep(30);
            leitor.enviar("01R1012%\r");
            desde.start();
            primeira = false;
        }
        return scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt() == 1;
    }, 20000);
    // The scale thread is stopped and joined before any ASSERT can return early; destroying a
    // joinable std::thread would call std::terminate.
    parar = true;
    escala.join();
    ASSERT_TRUE(registrada) << w.edtprogresso->text().toStdString();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select peso from tervo_pcp.lote_entrada")).toDouble(), 10.0);
    // The stored string is the reader's two writes joined without the carriage return, followed by
    // the weighing figure.
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica")).toString(),
              QStringLiteral("0000030030000070001R1012%10050g"));
    // Expects exactly one label at the fixture's printer.
    EXPECT_TRUE(printer.waitFor(1));
    w.btnInicio->click();
}

TEST_P(ReaderScaleStation, AStopDuringTheWeighingAbandonsTheBox)
{
    // A long weighing, so the stop surely lands inside it.
    exec(QStringLiteral("update tervo_pcp.linha_producao set timeout_pesagem = 60000 where id_linha_producao = 2"));
    test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
    test::PtyPair balanca(porta("COM3"), porta("balanca-sim"));
    ASSERT_TRUE(leitor.ok() && balanca.ok()) << "socat";
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    {
        test::ModalCloser semAvisos;
        w.btnInicio->click();
    }
    ASSERT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    std::atomic<bool> parar{false};
    std::thread escala([&] {
        while (!parar) {
            balanca.enviar("\x02" "S010050" "\x03");
            QThread::msleep(50);
        }
    });
    QElapsedTimer desde;
    bool primeira = true;
    // Weighing, with a reading in hand: a stop now must not register the box.
    const bool pesando = test::pumpUntil([&] {
        if (primeira || desde.elapsed() > 1500) {
            // The whole reading in one write this time.
            leitor.enviar("0000030030000070001R1012%\r");
            desde.start();
            primeira = false;
        }
        // Weighing is under way with the scale's answer already in hand once the progress text
        // shows Lendo Peso and the scale return value is non-empty.
        return w.edtprogresso->text().contains(QStringLiteral("Lendo Peso"))
               && !w.vRetornoComPortBalanca().value().isEmpty();
    }, 20000);
    if (pesando) {
        // Stops mid-weighing, then waits up to 10 s for the worker thread to be gone.
        w.btnInicio->click();
        EXPECT_TRUE(test::pumpUntil([&] { return w.threadAtual() == nullptr; }, 10000));
    }
    parar = true;
    escala.join();
    ASSERT_TRUE(pesando) << w.edtprogresso->text().toStdString();
    // Neither lote_entrada nor producao_automatica gets a row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt(), 0)
        << "abandoned, not rejected";
}

TEST_P(ReaderScaleStation, APortInUseIsNotAvailableAndDetectionWritesTheFoundPortBack)
{
    test::PtyPair com3(porta("COM3"), porta("c3-sim"));
    test::PtyPair com5(porta("COM5"), porta("c5-sim"));
    ASSERT_TRUE(com3.ok() && com5.ok());
    // Holding COM3 open in this process makes PortaDisponivel report it as taken; closing it frees
    // it again, and COM9, which has no pair, is reported unavailable.
    QSerialPort ocupada;
    ocupada.setPortName(porta("COM3"));
    ASSERT_TRUE(ocupada.open(QIODevice::ReadWrite));
    EXPECT_FALSE(PortaDisponivel(QStringLiteral("COM3")));
    ocupada.close();
    EXPECT_TRUE(PortaDisponivel(QStringLiteral("COM3")));
    EXPECT_FALSE(PortaDisponivel(QStringLiteral("COM9")));

    // The scale is on COM5, the record says COM3: detection finds it and writes it back.
    exec(QStringLiteral("update tervo_pcp.parametro_balanca_item set detectar_porta_serial = 1"));
    // Loads the scale settings for station ESTACAO01 after detection has been switched on.
    TParametrizacaoPeriferico r = CarregarParametrizacaoPeriferico(1, QStringLiteral("ESTACAO01"), 0);
    std::atomic<bool> parar{false};
    std::thread escala([&] {
        while (!parar) {
            // The scale talks only on COM5, every 2 ms, while detection runs.
            com5.enviar("S010050");
            QThread::msleep(2);
        }
    });
    QSerialPort p;
    p.setPortName(caminhoDaPorta(QStringLiteral("COM3")));
    QStringList avisos;
    // Detection starts from COM3, the recorded port; warnings go to the list instead of the
    // screen, and none is expected.
    DetectarPortaSerial(r, p, [&](const QString &m) { avisos << m; });
    parar = true;
    escala.join();
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'|').toStdString();
    // The record now names COM5.
    EXPECT_EQ(scalar(QStringLiteral("select porta from tervo_pcp.parametro_balanca_item")).toString(), QStringLiteral("COM5"));
}

TEST_P(ReaderScaleStation, AScaleQuietAtTheStartKeepsItsConfiguredPortOpen)
{
    test::PtyPair com3(porta("COM3"), porta("c3-sim"));
    test::PtyPair com5(porta("COM5"), porta("c5-sim"));
    ASSERT_TRUE(com3.ok() && com5.ok());
    // Both ports exist, but nothing talks while detection runs.
    exec(QStringLiteral("update tervo_pcp.parametro_balanca_item set detectar_porta_serial = 1, porta = 'COM3'"));
    const TParametrizacaoPeriferico r = CarregarParametrizacaoPeriferico(1, QStringLiteral("ESTACAO01"), 0);
    QSerialPort p;
    p.setPortName(caminhoDaPorta(QStringLiteral("COM3")));
    QStringList avisos;
    DetectarPortaSerial(r, p, [&](const QString &m) { avisos << m; });
    // Exactly one "not found" warning, and the port is left open on the configured COM3.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Atenção! Balança não localizada!")));
    ASSERT_TRUE(p.isOpen()) << "not left closed, nor on the last port scanned";
    // The scale speaks once a box is on it: the run hears it on the configured port.
    com3.enviar("S010050");
    QByteArray lido;
    // Polls with 10 ms waits, accumulating reads, until the frame arrives; the record still says
    // COM3.
    EXPECT_TRUE(test::pumpUntil([&] {
        p.waitForReadyRead(10);
        lido += p.readAll();
        return lido.contains("S010050");
    })) << lido.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select porta from tervo_pcp.parametro_balanca_item")).toString(), QStringLiteral("COM3"));
}

TEST_P(ReaderScaleStation, DetectionHearsTheScaleThroughTheStationsOwnPort)
{
    QTemporaryDir fora;  // a device outside the alias folder, named by its path
    const QString caminhoProprio = fora.filePath(QStringLiteral("balanca-usb"));
    // Each case gives the port recorded, the path where the scale actually talks, and what the
    // record must read afterwards.
    const struct {
        QString registro, falaEm, gravada;
    } casos[] = {
        {QStringLiteral("COM3"), porta("COM3"), QStringLiteral("COM3")},          // found where it is: nothing written
        {QStringLiteral("COM3"), porta("COM5"), QStringLiteral("COM5")},          // found elsewhere: written back
        {caminhoProprio, caminhoProprio, caminhoProprio},                         // an absolute path probed as it is
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.falaEm.toStdString());
        exec(QStringLiteral("update tervo_pcp.parametro_balanca_item set detectar_porta_serial = 1, porta = :p"),
             {{QStringLiteral("p"), c.registro}});
        test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
        test::PtyPair com3(porta("COM3"), porta("c3-sim"));
        // When the scale talks on COM3 it speaks through the com3 pair, and balanca is built on
        // spare c3b names; otherwise balanca is made at falaEm with a -sim partner.
        test::PtyPair balanca(c.falaEm == porta("COM3") ? porta("c3b") : c.falaEm,
                              c.falaEm == porta("COM3") ? porta("c3b-sim") : c.falaEm + QStringLiteral("-sim"));
        test::PtyPair *fala = c.falaEm == porta("COM3") ? &com3 : &balanca;
        ASSERT_TRUE(leitor.ok() && com3.ok() && balanca.ok()) << "socat";
        std::atomic<bool> parar{false};
        std::thread escala([&] {
            while (!parar) {
                fala->enviar("\x02" "S010050" "\x03");
                QThread::msleep(2);
            }
        });
        TF_ProducaoAutomatizada w;
        w.show();
        ASSERT_TRUE(w.selecionarLinha(2));
        QStringList avisos;
        {
            // Records each message box text, so a "not found" warning fails the case while other
            // boxes are tolerated.
            test::ModalCloser closer([&](QWidget *m) {
                if (auto *box = qobject_cast<QMessageBox *>(m))
                    avisos << box->text();
            });
            w.btnInicio->click();
        }
        parar = true;
        escala.join();
        EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
        EXPECT_FALSE(avisos.join(u'|').contains(QStringLiteral("Balança não localizada"))) << avisos.join(u'|').toStdString();
        EXPECT_TRUE(w.ComPortBalanca().isOpen());
        // The port opened is the one the scale talks on, whatever the record said.
        EXPECT_EQ(w.ComPortBalanca().portName(), c.falaEm);
        EXPECT_EQ(scalar(QStringLiteral("select porta from tervo_pcp.parametro_balanca_item")).toString(), c.gravada);
        // Stops the run only if it started, before this case's pairs and window go out of scope.
        if (w.btnInicio->text() == QStringLiteral("Parar"))
            w.btnInicio->click();
    }
}

TEST_P(ReaderScaleStation, ANetworkScaleWeighsToo)
{
    const quint16 portaBalanca = test::closedPortBelow32768();  // the item keeps its port in 16 signed bits
    exec(QStringLiteral("update tervo_pcp.parametro_balanca_item set comunicacao = 'I', ip = '127.0.0.1', ip_porta = :p, "
                        "tamanho_buffer = 7, inicio_string = 2"),
         {{QStringLiteral("p"), int(portaBalanca)}});
    QProcess balanca;
    // Starts the peripheral simulator from the build's bin directory, sending the frame every 50
    // ms on that TCP port; the 300 ms sleep gives it time to start listening.
    balanca.start(QDir(QStringLiteral(TERVO_BIN_DIR)).filePath(QStringLiteral("tervo-sim-periferico")),
                  {QStringLiteral("--tcp"), QString::number(portaBalanca), QStringLiteral("--texto"),
                   QStringLiteral("\x02S010050"), QStringLiteral("--intervalo"), QStringLiteral("50")});
    ASSERT_TRUE(balanca.waitForStarted());
    QThread::msleep(300);
    test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
    ASSERT_TRUE(leitor.ok());
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    QStringList avisos;
    {
        test::ModalCloser closer([&](QWidget *m) {
            if (auto *box = qobject_cast<QMessageBox *>(m))
                avisos << box->text();
        });
        w.btnInicio->click();
    }
    ASSERT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    // Start must raise no message box at all.
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'|').toStdString();
    ASSERT_TRUE(w.ComPortLeitor().isOpen());
    // A scan that lands while the run is still clearing its mailboxes is lost,
    // as at the line; the operator scans again, and so does the test.
    QElapsedTimer desde;
    bool primeira = true;
    const bool registrada = test::pumpUntil([&] {
        if (primeira || desde.elapsed() > 1500) {
            leitor.enviar("0000030030000070002R1012%\r");
            desde.start();
            primeira = false;
        }
        return scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt() == 1;
    }, 20000);
    EXPECT_TRUE(registrada) << w.edtprogresso->text().toStdString();
    w.btnInicio->click();
    // The simulator is killed and reaped, so no child process outlives the test.
    balanca.kill();
    balanca.waitForFinished();
}

TEST_P(ReaderScaleStation, TwoNetworkScalesAndASerialDefaultStart)
{
    // Network items have no port; their group comes after the serial ports.
    for (int id : {2, 3})
        exec(QStringLiteral("insert into tervo_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                            "id_parametro_balanca, id_balanca, padrao, comunicacao, porta, ip, ip_porta, tamanho_buffer, "
                            "protocolo_captura_peso, detectar_porta_serial) values (:id, 1, 2, 0, 'I', null, '127.0.0.1', "
                            ":p, 7, 0, 0)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("p"), 5000 + id}});
    test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
    test::PtyPair balanca(porta("COM3"), porta("balanca-sim"));
    ASSERT_TRUE(leitor.ok() && balanca.ok()) << "socat";
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    QStringList vistos;
    {
        // Records every modal, by its message text or else its window title, so any dialog at all
        // fails the test.
        test::ModalCloser closer([&](QWidget *m) {
            if (auto *box = qobject_cast<QMessageBox *>(m))
                vistos << box->text();
            else
                vistos << m->windowTitle();
        });
        w.btnInicio->click();
    }
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(w.ComPortBalanca().isOpen());
    // The serial default, COM3, is the port that opens, not either network item.
    EXPECT_EQ(w.ComPortBalanca().portName(), porta("COM3"));
    if (w.btnInicio->text() == QStringLiteral("Parar"))
        w.btnInicio->click();
}

TEST_P(ReaderScaleStation, StationsWithoutAScaleAreRefusedAndStayStopped)
{
    // Each case breaks the scale setup in a different way and names the warning it expects.
    const struct {
        const char *preparo;
        const char *aviso;
    } cases[] = {
        {"update tervo_pcp.parametro_balanca set terminal_sem_porta_serial = 1",
         "ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."},
        {"delete tervo_pcp.parametro_balanca_item", "ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."},
    };
    for (const auto &c : cases) {
        exec(QString::fromUtf8(c.preparo));
        TF_ProducaoAutomatizada w;
        w.show();
        ASSERT_TRUE(w.selecionarLinha(2));
        QString visto;
        {
            test::ModalCloser closer([&](QWidget *m) {
                if (auto *box = qobject_cast<QMessageBox *>(m))
                    visto = box->text();
            });
            w.btnInicio->click();
        }
        EXPECT_EQ(visto, QString::fromUtf8(c.aviso));
        // Refused: the button still reads Iniciar and no worker thread exists.
        EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
        EXPECT_EQ(w.threadAtual(), nullptr);
    }
}

TEST_P(ReaderScaleStation, AnUnpluggedScaleIsClosedAndToldOnce)
{
    test::TcpSink naoUsada;
    auto leitor = std::make_unique<test::PtyPair>(porta("COM2"), porta("leitor-sim"));
    auto balanca = std::make_unique<test::PtyPair>(porta("COM3"), porta("balanca-sim"));
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    {
        test::ModalCloser semAvisos;
        w.btnInicio->click();
    }
    ASSERT_TRUE(w.ComPortBalanca().isOpen());
    // The run's own waiting status must land first, or it would overwrite the warning.
    ASSERT_TRUE(test::pumpUntil([&] { return w.edtprogresso->text().startsWith(QStringLiteral("ERP Disponível")); }, 5000));
    // Destroying the scale pair removes the far end of COM3.
    balanca.reset();  // the far end goes away
    // The station must notice, close its scale port and put a desconectada warning in the progress
    // text.
    EXPECT_TRUE(test::pumpUntil([&] { return !w.ComPortBalanca().isOpen(); }, 5000));
    EXPECT_TRUE(w.edtprogresso->text().contains(QStringLiteral("desconectada"))) << w.edtprogresso->text().toStdString();
    w.btnInicio->click();
}

// Runs every station test once per backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, ReaderScaleStation, TERVO_BACKENDS);
