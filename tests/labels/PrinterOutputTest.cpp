#include "DbFixture.h"
#include "TcpSink.h"

#include "DbError.h"
#include "NumeroCaixa.h"
#include "PrinterOutput.h"
#include "RegistroEnvios.h"
#include "U_EtiquetaZPL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tervo;

namespace {
// Returns the file's bytes, or an empty array when it cannot be opened, because the open result is
// not checked; callers compare the result directly with the expected bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs f and returns the message of any db::Error it throws, or an empty string when it returns
// normally, so an expected success compares equal to an empty expected error; other exception
// types propagate to the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::Error &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(PrinterOutput, TextGoesOutAsUtf8WithCrLf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zebra.prn"));
    QFile(file).open(QIODevice::WriteOnly);  // a port is a device or file that is there
    // The text leaves as UTF-8, so each accented letter takes two bytes, and a CRLF is appended
    // after the label.
    EnviarTextoImpressora(QStringLiteral("^XA^FDAção 25,34 kg^FS^XZ"), file);
    EXPECT_EQ(readAll(file), QByteArray("^XA^FDA\xc3\xa7\xc3\xa3o 25,34 kg^FS^XZ\r\n"));

    test::TcpSink sink;
    EnviarTextoImpressora(QStringLiteral("^XA^FDPeças^FS^XZ"), sink.url());
    ASSERT_TRUE(sink.waitFor(1));
    // The literal is split so that the "a" after the escape is not read as one more hex digit of
    // it.
    EXPECT_EQ(sink.received().first(), QByteArray("^XA^FDPe\xc3\xa7" "as^FS^XZ\r\n"));

    // A folder as port keeps every label.
    EnviarTextoImpressora(QStringLiteral("um"), dir.path());
    // Each send to a folder makes a new etiqueta-*.zpl file rather than overwriting the last one,
    // so two sends leave two files.
    EnviarTextoImpressora(QStringLiteral("dois"), dir.path());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("etiqueta-*.zpl")}).size(), 2);

    // Blank text: nothing is sent and nothing fails.
    const QString blank = dir.filePath(QStringLiteral("vazio.prn"));
    // Text made only of spaces and line breaks counts as blank, so no file appears at the
    // destination even though its folder exists.
    EnviarTextoImpressora(QStringLiteral("  \r\n "), blank);
    EXPECT_FALSE(QFile::exists(blank));
}

TEST(PrinterOutput, FailuresNameThePort)
{
    // The port from closedPort() has no listener, so the connect fails and the message quotes the
    // whole URL.
    const QString dead = QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort());
    EXPECT_EQ(errorOf([&] { EnviarTextoImpressora(QStringLiteral("^XA^XZ"), dead); }),
              QStringLiteral("Problemas ao abrir a porta ") + dead + QStringLiteral(" da impressora !"));
    // A path whose folder does not exist fails on opening, with the same message as a refused
    // network port.
    EXPECT_EQ(errorOf([] { EnviarTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("/nao/existe/lpt1")); }),
              QStringLiteral("Problemas ao abrir a porta /nao/existe/lpt1 da impressora !"));
    EXPECT_EQ(errorOf([] { EnviarTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("tcp://")); }),
              QStringLiteral("Problemas ao abrir conexão com a porta tcp:// da impressora !"));
}

TEST(PrinterOutput, EachFormOfPortNameGoesWhereTheOperatorMeansOrFails)
{
    QTemporaryDir dir, portas, trabalho;
    // Bare names are resolved inside the TERVO_PASTA_PORTAS folder, here a temporary one, so the
    // test never touches real devices.
    qputenv("TERVO_PASTA_PORTAS", portas.path().toLocal8Bit());
    const QString pastaAnterior = QDir::currentPath();
    QDir::setCurrent(trabalho.path());  // where a name taken for a file would land
    const QString arquivo = dir.filePath(QStringLiteral("zebra.prn"));
    QFile(arquivo).open(QIODevice::WriteOnly);
    const QString pelaPasta = dir.filePath(QStringLiteral("lp0"));
    QFile(pelaPasta).open(QIODevice::WriteOnly);
    // The name ZEBRA in the ports folder is a symlink to a plain file, so a lookup by name must
    // end up writing to pelaPasta.
    ASSERT_TRUE(QFile::link(pelaPasta, portas.filePath(QStringLiteral("ZEBRA"))));
    test::TcpSink sink;
    const QString falha = QStringLiteral("Problemas ao abrir a porta %1 da impressora !");
    // Each case is a port written as an operator might type it. Lowercase zebra reaching the same
    // link shows that the lookup ignores case. The Windows forms (LPT1, COM1, UNC and drive
    // paths), the relative path, the missing device and ".." must all fail with the open-port
    // message.
    const struct {
        QString porta;
        QString erro;     // empty: printed
        QString destino;  // where the text lands, when printed
    } casos[] = {
        {arquivo, {}, arquivo},
        {QStringLiteral("ZEBRA"), {}, pelaPasta},
        {QStringLiteral("zebra"), {}, pelaPasta},
        {sink.url(), {}, {}},
        {QStringLiteral("LPT1"), falha.arg(QStringLiteral("LPT1")), {}},
        {QStringLiteral("COM1"), falha.arg(QStringLiteral("COM1")), {}},
        {QStringLiteral("\\\\SERVIDOR\\ZEBRA"), falha.arg(QStringLiteral("\\\\SERVIDOR\\ZEBRA")), {}},
        {QStringLiteral("C:\\etiquetas\\zebra.prn"), falha.arg(QStringLiteral("C:\\etiquetas\\zebra.prn")), {}},
        {QStringLiteral("etiquetas/zebra.prn"), falha.arg(QStringLiteral("etiquetas/zebra.prn")), {}},
        {QStringLiteral("/dev/usb/lp9"), falha.arg(QStringLiteral("/dev/usb/lp9")), {}},
        {QStringLiteral(".."), falha.arg(QStringLiteral("..")), {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.porta.toStdString());
        // A snapshot of the working folder taken before the send, to prove that no case creates a
        // file there by treating the port name as a relative path.
        const QStringList antes = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(errorOf([&] { EnviarTextoImpressora(QStringLiteral("^XA^XZ"), c.porta); }), c.erro);
        if (!c.destino.isEmpty()) {
            EXPECT_EQ(readAll(c.destino), QByteArray("^XA^XZ\r\n"));
            // The destination is truncated so that the next case using the same file, ZEBRA then
            // zebra, sees only its own bytes.
            QFile(c.destino).resize(0);
        }
        EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes)
            << "nothing written in the working folder";
    }
    // Only the tcp case reaches the sink, so exactly one message must have arrived by the end of
    // the loop.
    EXPECT_TRUE(sink.waitFor(1));
    // The working folder and the environment variable are put back so later tests do not inherit
    // them.
    QDir::setCurrent(pastaAnterior);
    qunsetenv("TERVO_PASTA_PORTAS");
}

TEST(PrinterOutput, ADeviceThatStopsReadingTimesOut)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("zebra"));
    // A FIFO acts as a device that stops accepting data: once its pipe buffer is full, further
    // writes would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);  // opened, never read
    ASSERT_GE(leitor, 0);
    // About a megabyte of field data, more than a pipe buffer normally holds, so the write cannot
    // finish and the send must give up with the send-data message instead of hanging.
    const QString grande = QStringLiteral("^XA^FD%1^FS^XZ").arg(QString(1 << 20, u'x'));
    // After the reader is closed, the next send finds no reader at all and must fail at opening
    // rather than block there.
    EXPECT_EQ(errorOf([&] { EnviarTextoImpressora(grande, fifo); }),
              QStringLiteral("Problemas ao enviar dados para a impressora !"));
    ::close(leitor);
    // Nobody at the other end at all: no wait on opening either.
    EXPECT_EQ(errorOf([&] { EnviarTextoImpressora(QStringLiteral("^XA^XZ"), fifo); }),
              QStringLiteral("Problemas ao abrir a porta ") + fifo + QStringLiteral(" da impressora !"));
}

TEST(PrinterOutput, LegacyFilesGoToThePortAsOneLineInTheWindowsCodePage)
{
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("etq.txt"));
    {
        QFile f(label);
        f.open(QIODevice::WriteOnly);
        // The file has CRLF line ends and a byte in the Windows code page, not UTF-8, to show that
        // bytes pass through unconverted.
        f.write("N\r\nA50,0,0,1,1,1,N,\"Pe\xe7" "as\"\r\nP1\r\n");
    }
    const QString port = dir.filePath(QStringLiteral("lpt1"));
    QFile(port).open(QIODevice::WriteOnly);
    QStringList shown;
    const auto mostrar = [&](const QString &m, int, bool) { shown << m; };
    // For ImprimirArquivoPorta, false means printed, and true means the file was missing or a
    // failure was shown.
    EXPECT_FALSE(ImprimirArquivoPorta(label, port, mostrar));
    // The file's CRLFs are removed so the whole file goes out as one line, its bytes are otherwise
    // unchanged, and a single CRLF ends it.
    EXPECT_EQ(readAll(port), QByteArray("NA50,0,0,1,1,1,N,\"Pe\xe7" "as\"P1\r\n"));
    EXPECT_TRUE(shown.isEmpty());
    // A missing file fails silently; an empty one is not sent and counts as printed.
    EXPECT_TRUE(ImprimirArquivoPorta(dir.filePath(QStringLiteral("nao.txt")), port, mostrar));
    EXPECT_TRUE(shown.isEmpty());
    QFile(dir.filePath(QStringLiteral("vazio.txt"))).open(QIODevice::WriteOnly);
    // An empty file is never sent, so even a port that does not exist yields false and shows
    // nothing.
    EXPECT_FALSE(ImprimirArquivoPorta(dir.filePath(QStringLiteral("vazio.txt")), QStringLiteral("/nao/existe"), mostrar));
    EXPECT_TRUE(ImprimirArquivoPorta(label, QStringLiteral("/nao/existe/porta"), mostrar));
    // The only message shown in the whole test is the port failure from the previous call.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Problemas ao abrir a porta /nao/existe/porta da impressora !")});
}

TEST(LabelTemplate, PlaceholdersAreReplacedIgnoringCase)
{
    const QStringList cols{QStringLiteral("NUMERO_CAIXA"), QStringLiteral("PESO"), QStringLiteral("NOME"),
                           QStringLiteral("DATA")};
    const QVector<QVariant> row{QStringLiteral("00000042007"), 25.34, QStringLiteral("41004200"),
                                QDateTime(QDate(2026, 12, 15), QTime(0, 0))};
    // Column names match in any case, the number appears with a comma as the decimal mark, a
    // column marked UNICODE is converted rather than inserted as stored (41004200 gives AB), the
    // date shows as day/month/year, and a placeholder with no matching column stays as written.
    EXPECT_EQ(PreencherModelo(QStringLiteral("<<numero_caixa>>|<<NUMERO_CAIXA>>|<<Peso>>|<<UNICODE nome>>|<<DATA>>|<<OUTRA>>"),
                              cols, row),
              QStringLiteral("00000042007|00000042007|25,34|AB|15/12/2026|<<OUTRA>>"));
}

TEST(LabelTemplate, AValueNeverStartsAPrinterCommand)
{
    const QStringList cols{QStringLiteral("V"), QStringLiteral("W")};
    // perigo holds caret and tilde, the characters that start printer commands; in every case they
    // may reach the output only as escapes such as _5E and _7E, which are the indicator followed
    // by the character's hex code.
    const QString perigo = QStringLiteral("^XA~JR^FS");
    const struct {
        const char *modelo;
        QString valor;
        const char *esperado;
    } casos[] = {
        // Plain values go in as they are; the layout's own commands are untouched.
        {"^XA^FO1,1^FD<<V>>^FS^XZ", QStringLiteral("A_1 ok"), "^XA^FO1,1^FDA_1 ok^FS^XZ"},
        // A field without ^FH gets one, with an indicator its own text does not use.
        {"^XA^FO1,1^FD<<V>>^FS^XZ", perigo, "^XA^FO1,1^FH_^FD_5EXA_7EJR_5EFS^FS^XZ"},
        {"^XA^FO1,1^FDLote_7 <<V>>^FS^XZ", perigo, "^XA^FO1,1^FH\\^FDLote_7 \\5EXA\\7EJR\\5EFS^FS^XZ"},
        // A field with its own ^FH keeps it; the indicator in a value is escaped too.
        {"^XA^FO1,1^FH\\^FD<<V>>^FS^XZ", QStringLiteral("a\\b^"), "^XA^FO1,1^FH\\^FDa\\5Cb\\5E^FS^XZ"},
        {"^XA^FH^FD<<V>>^FS^XZ", QStringLiteral("x_y"), "^XA^FH^FDx_5Fy^FS^XZ"},
        // Only the field that needs it is touched.
        {"^XA^FO1,1^FD<<W>>^FS^FO2,2^FD<<V>>^FS^XZ", perigo,
         "^XA^FO1,1^FDw^FS^FO2,2^FH_^FD_5EXA_7EJR_5EFS^FS^XZ"},
        // Outside field data a value cannot start a command either.
        {"^XA^PQ<<V>>^XZ", perigo, "^XA^PQ_5EXA_7EJR_5EFS^XZ"},
        // A value holding a placeholder is not filled again.
        {"^XA^FD<<V>>^FS^XZ", QStringLiteral("<<W>>"), "^XA^FD<<W>>^FS^XZ"},
        // A value does not end an escape the layout's text began before it.
        {"^XA^FH^FDab_4<<V>>^FS^XZ", QStringLiteral("1z"), "^XA^FH^FDab_4_31z^FS^XZ"},
        {"^XA^FH^FD_<<V>>^FS^XZ", QStringLiteral("41"), "^XA^FH^FD__341^FS^XZ"},
        // The ^FH added for a field holds up to its ^FS: a further ^FD is escaped too.
        {"^XA^FD<<V>>^FD_41<<W>>^FS^XZ", perigo, "^XA^FH_^FD_5EXA_7EJR_5EFS^FD_5F41w^FS^XZ"},
        // When the layout's text uses every indicator, its own is escaped.
        {"^XA^FD_\\#@|`!$%&*<<V>>^FS^XZ", QStringLiteral("^"), "^XA^FH_^FD_5F\\#@|`!$%&*_5E^FS^XZ"},
        // A value right after ^FH is where the printer takes the indicator from.
        {"^XA^FH<<V>>^FD<<V>>^FS^XZ", QStringLiteral("#41"), "^XA^FH#41^FD#2341^FS^XZ"},
    };
    // Column W always holds w, so only V and the layout change between cases.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        // In the last case the value placed right after ^FH becomes that field's indicator, so the
        // same value inside ^FD has its # escaped as #23.
        EXPECT_EQ(PreencherModelo(QString::fromUtf8(c.modelo), cols, {c.valor, QStringLiteral("w")}),
                  QString::fromUtf8(c.esperado));
    }
}

TEST(LabelTemplate, AColumnMarkedZplGoesInAsTheLayoutsOwnText)
{
    const QStringList cols{QStringLiteral("LOGO"), QStringLiteral("NOME"), QStringLiteral("JA")};
    // JA holds text already escaped for the default indicator, which the layout's bare ^FH will
    // interpret.
    const QVector<QVariant> row{QStringLiteral("^FO10,10^GFA,4,4,2,FF00FF00^FS"), QStringLiteral("A^B"),
                                QStringLiteral("x_5Ey")};
    // The logo and the text escaped for the layout's ^FH stay as they are; the plain column is still escaped.
    EXPECT_EQ(PreencherModelo(QStringLiteral("^XA<<ZPL LOGO>>^FO1,1^FD<<NOME>>^FS^FO2,2^FH^FD<<zpl ja>>^FS^XZ"), cols, row),
              QStringLiteral("^XA^FO10,10^GFA,4,4,2,FF00FF00^FS^FO1,1^FH_^FDA_5EB^FS^FO2,2^FH^FDx_5Ey^FS^XZ"));
    // Unmarked, the same value cannot start a command.
    EXPECT_EQ(PreencherModelo(QStringLiteral("^XA<<LOGO>>^XZ"), cols, row),
              QStringLiteral("^XA_5EFO10,10_5EGFA,4,4,2,FF00FF00_5EFS^XZ"));
}

TEST(LabelTemplate, ValuesAreNeverReadAsPlaceholders)
{
    // A value that names a column is printed as it stands: it neither pulls in
    // that column nor, chained over a row's columns, multiplies the label text.
    QStringList cols;
    QVector<QVariant> row;
    for (char c = 'A'; c <= 'D'; ++c) {
        cols << QString(QChar(c));
        // Each column's value names the next column twice; for example, A holds <<B>><<B>>. If
        // values were filled again, the text would double at every step.
        row << QStringLiteral("<<%1>>").arg(QChar(c + 1)).repeated(2);
    }
    // The lowercase <<b>> still names column B, and both values must appear exactly as stored.
    const QString zpl = PreencherModelo(QStringLiteral("^FD<<A>>^FS ^FD<<b>>^FS"), cols, row);
    EXPECT_EQ(zpl, QStringLiteral("^FD") + row[0].toString() + QStringLiteral("^FS ^FD") + row[1].toString()
                       + QStringLiteral("^FS"));
    // The value <<A>> lands between the leftover brackets and rebuilds the template text, which
    // must not be filled a second time.
    EXPECT_EQ(PreencherModelo(QStringLiteral("<<<A>>>"), {QStringLiteral("A")}, {QStringLiteral("<<A>>")}),
              QStringLiteral("<<<A>>>"));
}

TEST(BoxNumber, PicturesPadWithZeros)
{
    EXPECT_EQ(formatarComMascara(1234, QStringLiteral("00000000")), QStringLiteral("00001234"));
    // A value wider than the picture is not cut: all nine digits are kept.
    EXPECT_EQ(formatarComMascara(123456789, QStringLiteral("00000000")), QStringLiteral("123456789"));
    EXPECT_EQ(formatarComMascara(1234, QStringLiteral("000000000")), QStringLiteral("000001234"));
    EXPECT_EQ(formatarComMascara(7, QStringLiteral("000")), QStringLiteral("007"));
    // Literal characters before the zero run are copied unchanged.
    EXPECT_EQ(formatarComMascara(7, QStringLiteral("CX-0000")), QStringLiteral("CX-0007"));
}

TEST(BoxNumber, PicturesWithSeveralRunsGroupingAndOptionalDigitsKeepEveryDigit)
{
    // Each case pairs a value and a picture with the exact expected text. With 000-000, the value
    // 1234 fills from the right to give 001-234. For 42, only the section before ";" is used.
    const struct {
        qint64 valor;
        const char *mascara;
        const char *esperado;
    } casos[] = {
        {1234, "000-000", "001-234"},
        {1234567, "000-000", "1234-567"},      // more digits than places: the leftmost takes them
        {1234567, "#,##0", "1.234.567"},       // the plants' thousands mark
        {1234, "#,##0", "1.234"},
        {12, "#,##0", "12"},
        {1234, "0.00", "1234,00"},             // "." is the decimal point, shown in the plants' way
        {5, "#0", "5"},
        {5, "0#", "05"},
        {1234, "'L'0000\"/A\"", "L1234/A"},
        {98765, "00 000", "98 765"},
        {7, "ABC", "ABC"},                     // no digit place: the picture as it is
        {42, "0000;(0000)", "0042"},
    };
    // The failure message carries both value and picture, so a failing row can be identified.
    for (const auto &c : casos)
        EXPECT_EQ(formatarComMascara(c.valor, QString::fromUtf8(c.mascara)), QString::fromUtf8(c.esperado))
            << c.valor << " " << c.mascara;
}

namespace {
// The fixture runs on the demo database once for each backend given to INSTANTIATE_TEST_SUITE_P.
class BoxNumberDb : public test::DemoDbTest {};
} // namespace

TEST_P(BoxNumberDb, SequenceInThePictureThenThePlantCode)
{
    QString fabrica;
    // With the default parameters the number is the sequence value 1 in the picture followed by
    // the plant code, here 7, which is also returned through the pointer.
    EXPECT_EQ(GerarNumeroCaixa(1, &fabrica), QStringLiteral("00000001007"));
    EXPECT_EQ(fabrica, QStringLiteral("7"));
    exec(QStringLiteral("update tervo_pcp.parametro_numero_etiqueta set formato_numero_caixa = '000000000', "
                        "imprime_empresa = 0"));
    // With imprime_empresa = 0 only the sequence goes in, padded to the nine-place picture; the
    // sequence has moved on to 2.
    EXPECT_EQ(GerarNumeroCaixa(1), QStringLiteral("000000002"));
    exec(QStringLiteral("update tervo_pcp.parametro_numero_etiqueta set imprime_empresa = 1"));
    exec(QStringLiteral("update tervo_pcp.linha_producao set codigo_fabrica = 'X' where id_linha_producao = 1"));
    EXPECT_EQ(GerarNumeroCaixa(1), QString()) << "a plant code that is no number empties the number";
    // With no parameter row left, the number is empty as well.
    exec(QStringLiteral("delete tervo_pcp.parametro_numero_etiqueta"));
    EXPECT_EQ(GerarNumeroCaixa(2), QString());
    // Four GerarNumeroCaixa calls drew the values 1 to 4, so nextval now gives 5, showing that
    // calls returning an empty number still consume a value.
    EXPECT_EQ(scalar(QStringLiteral("select tervo_pcp.sq_numero_caixa.nextval from dual")).toInt(), 5)
        << "every call took a value";
}

// Creates one instance of the suite for each backend listed in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, BoxNumberDb, TERVO_BACKENDS);

#include "CupsSandbox.h"

TEST(PrinterOutput, SpoolerAndDefaultPrinterGoThroughCups)
{
    test::TcpSink zebra;
    // A CUPS sandbox whose default printer's device is a socket to the local sink; if it cannot
    // start, the test is skipped instead of failing.
    test::CupsSandbox cups(QStringLiteral("socket://127.0.0.1:%1").arg(zebra.port()));
    if (!cups.error().isEmpty())
        GTEST_SKIP() << cups.error().toStdString();

    // "TSPRN": the label text as a job on the default printer.
    EnviarTextoImpressora(QStringLiteral("^XA^FDTSPRN ção^FS^XZ"), QStringLiteral("TSPRN"));
    // The longer wait gives the job time to pass through the spooler before it reaches the sink.
    ASSERT_TRUE(zebra.waitFor(1, 20000));
    EXPECT_EQ(zebra.received()[0], QByteArray("^XA^FDTSPRN \xc3\xa7\xc3\xa3o^FS^XZ\r\n"));

    // The spooler road: the file unchanged, line ends included.
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("etq.txt"));
    {
        QFile f(label);
        f.open(QIODevice::WriteOnly);
        f.write("N\r\nA50,0,0,1,1,1,N,\"X\"\r\nP1\r\n");
    }
    QStringList shown;
    const auto mostrar = [&](const QString &m, int, bool) { shown << m; };
    // Recorded as the spooler got it, for the label archive, as a label sent to a port is.
    RegistroEnvios enviadas;
    // Unlike ImprimirArquivoPorta, true here means printed; an empty printer name selects the
    // default printer.
    EXPECT_TRUE(ImprimirArquivoSpool(label, QString(), mostrar));
    ASSERT_TRUE(zebra.waitFor(2, 20000));
    // On this path the file goes out unchanged, with its CRLFs kept, unlike the one-line form used
    // for ports.
    EXPECT_EQ(zebra.received()[1], QByteArray("N\r\nA50,0,0,1,1,1,N,\"X\"\r\nP1\r\n"));
    ASSERT_EQ(enviadas.envios.size(), 1u);
    EXPECT_EQ(enviadas.envios[0].dados, zebra.received()[1]);
    EXPECT_TRUE(enviadas.envios[0].impressa);
    EXPECT_EQ(enviadas.envios[0].porta, QStringLiteral("TSPRN"));

    // A missing file fails at the transfer step, as the spooler reports it.
    EXPECT_FALSE(ImprimirArquivoSpool(dir.filePath(QStringLiteral("nao.txt")), QString(), mostrar));
    // The missing file produced exactly one message and still left a record, as the later count of
    // three shows.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!")));
    // A printer that does not exist.
    EXPECT_FALSE(ImprimirArquivoSpool(label, QStringLiteral("nao_existe"), mostrar));
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("Impressora Padrão não localizada !")));
    ASSERT_EQ(enviadas.envios.size(), 3u);
    EXPECT_FALSE(enviadas.envios[2].impressa);
    EXPECT_EQ(enviadas.envios[2].porta, QStringLiteral("nao_existe"));
    // The failed send records the same file bytes the spooler received earlier, since it sent the
    // same label.
    EXPECT_EQ(enviadas.envios[2].dados, zebra.received()[1]);
    EXPECT_TRUE(enviadas.envios[2].motivo.startsWith(QStringLiteral("CUPS"))) << enviadas.envios[2].motivo.toStdString();
}

TEST(PrinterOutput, DiagnosisReachesEachFormAsPrintingWouldWithoutPrinting)
{
    using Forma = DiagnosticoImpressora::Forma;
    QTemporaryDir portas, pasta;
    qputenv("TERVO_PASTA_PORTAS", portas.path().toLocal8Bit());
    const QString zebra = portas.filePath(QStringLiteral("ZEBRA"));
    { QFile f(zebra); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    const QString somenteLeitura = pasta.filePath(QStringLiteral("leitura"));
    QDir().mkpath(somenteLeitura);
    // The owner may read and enter this folder but not write to it, so a non-root user gets the
    // no-write-permission reason.
    QFile::setPermissions(somenteLeitura, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = ::geteuid() == 0;  // root writes anywhere
    test::TcpSink sink;
    // A port with no listener, so the network diagnosis gets a refused connection.
    const quint16 fechada = test::closedPort();
    // Each case gives the expected form and usability, plus a fragment the reason must contain
    // ignoring case; an empty fragment matches any reason, including none.
    const struct {
        QString porta;
        Forma forma;
        bool ok;
        QString motivo;
    } casos[] = {
        {sink.url(), Forma::Rede, true, {}},
        {QStringLiteral("tcp://127.0.0.1:%1").arg(fechada), Forma::Rede, false, QStringLiteral("refused")},
        {pasta.path(), Forma::Pasta, true, {}},
        {somenteLeitura, Forma::Pasta, root, root ? QString() : QStringLiteral("sem permissão de escrita")},
        {QStringLiteral("ZEBRA"), Forma::Arquivo, true, {}},
        {QStringLiteral("LPT1"), Forma::Arquivo, false, QStringLiteral("não existe")},
        {pasta.filePath(QStringLiteral("nao/existe")), Forma::Arquivo, false, QStringLiteral("não existe")},
        {QStringLiteral("\\\\servidor\\zebra"), Forma::Arquivo, false, QStringLiteral("não suportada")},
        {QStringLiteral("  "), Forma::Invalida, false, QStringLiteral("não informada")},
    };
    for (const auto &c : casos) {
        const DiagnosticoImpressora d = DiagnosticarPortaImpressora(c.porta);
        EXPECT_EQ(int(d.forma), int(c.forma)) << c.porta.toStdString();
        EXPECT_EQ(d.ok, c.ok) << c.porta.toStdString();
        EXPECT_TRUE(d.motivo.contains(c.motivo, Qt::CaseInsensitive)) << c.porta.toStdString() << ": " << d.motivo.toStdString();
    }
    // A bare name resolves to the file of that name in the ports folder.
    EXPECT_EQ(DiagnosticarPortaImpressora(QStringLiteral("ZEBRA")).destino, zebra);
    EXPECT_EQ(QFileInfo(zebra).size(), 0) << "nothing is written to a device";
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty()) << "no label file is made in a folder";
    // The network check only opens and closes a connection, so the sink must see it closed with no
    // bytes received.
    ASSERT_TRUE(sink.waitForClosed(1));
    EXPECT_TRUE(sink.received().isEmpty()) << "the network printer only sees a connection";
    // Write permission is given back before the temporary folders are removed.
    QFile::setPermissions(somenteLeitura, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qunsetenv("TERVO_PASTA_PORTAS");
}
