// Pictures of the station for the documentation: the window with a filled
// monitor and the error-table preview. Runs the demo Torfresma line against a
// built-in controller on loopback.
//   tervo-captura-telas DEMO.db PASTA
#include "Cp1252.h"
#include "Library.h"
#include "SqliteBackend.h"
#include "U_Preview.h"
#include "U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

using namespace tervo;

namespace {
void esperar(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "ESTACAO01");
    QApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "uso: tervo-captura-telas DEMO.db PASTA\n";
        return 2;
    }
    LibraryLoad();
    DataModule_Library->Database1.attachBackend(db::SqliteBackend::open(QString::fromLocal8Bit(argv[1]), QStringLiteral("TERVO")));
    const QDir pasta(QString::fromLocal8Bit(argv[2]));
    TF_ProducaoAutomatizada janela;
    janela.resize(1280, 720);
    janela.show();
    janela.selecionarLinha(1);
    janela.btnInicio->click();
    const quint16 porta = quint16(DataModule_Library->Database1
                                      .execute(QStringLiteral("select port_automatizacao from tervo_pcp.linha_producao "
                                                              "where id_linha_producao = 1"),
                                               {})
                                      .rows[0][0]
                                      .toInt());
    QTcpSocket controlador;
    controlador.connectToHost(QStringLiteral("127.0.0.1"), porta);
    controlador.waitForConnected(3000);
    const char *caixas[] = {"0000012340000056800R1012%25340g", "0000020020000056801R1010%21870g",
                            "0000012340000099999R1012%25340g", "0000012340000056800R1012%25350g",
                            "0000020020000056803R1011%22410g", "0000012340000056804R1013%9000g",
                            "0000012340000056806R1012%26020g"};
    for (const char *c : caixas) {
        controlador.write(toCp1252(QString::fromLatin1(c)));
        controlador.flush();
        esperar(900);
    }
    janela.btnatualizarClick();
    esperar(300);
    janela.grab().save(pasta.filePath(QStringLiteral("estacao-monitor.png")));
    // The window as a line's small screen shows it, a row selected for its detail.
    janela.setWindowState(Qt::WindowNoState);
    janela.resize(800, 800);
    janela.grdMonitor->selectRow(1);
    esperar(300);
    janela.grab().save(pasta.filePath(QStringLiteral("estacao-800.png")));
    janela.btnInicio->click();
    TF_Preview preview(&janela);
    QTimer::singleShot(1200, &preview, [&] {
        preview.grab().save(pasta.filePath(QStringLiteral("tabela-erros-preview.png")));
        preview.SalvarPdf(pasta.filePath(QStringLiteral("tabela-erros.pdf")));
        preview.reject();
    });
    preview.resize(1100, 800);
    preview.Execute([&](QPagedPaintDevice &d) { janela.renderizarTabelaErros(d); });
    LibraryExit();
    return 0;
}
