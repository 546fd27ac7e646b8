// tervo-host etiqueta --caixa: a box's archived label drawn from the database.
#include "HostEstacao.h"

#include "ArquivoEtiquetas.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tervo;

namespace {

// Runs the tervo-host binary as a child process against the fixture's database and captures its
// exit code and output.
class HostArchivedLabelTest : public test::HostEstacaoTest {
protected:
    struct Saida {
        int code = -1;
        QString out, err;
    };
    Saida etiqueta(const QString &caixa, const QString &png, const QStringList &mais = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing both display variables means the label has to be drawn without any display
        // server.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        // The SQLite backend needs a "sqlite:" prefix before the fixture's URL.
        const QString db = GetParam() == test::Backend::Sqlite ? QStringLiteral("sqlite:") + url() : url();
        p.start(bin("tervo-host"), QStringList{QStringLiteral("etiqueta"), QStringLiteral("--caixa"), caixa,
                                               QStringLiteral("--db"), db, QStringLiteral("--png"), png}
                                       + mais);
        p.waitForFinished(60000);
        // A crash gives code -1, so it cannot be mistaken for a normal exit code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

TEST_P(HostArchivedLabelTest, DrawsTheBoxsOwnLabelAsItWasSent)
{
    // Archives a ZPL label for box 00000042007 under the given type.
    const auto arquivar = [&](const QString &tipo, const QByteArray &zpl) {
        EtiquetaArquivada e;
        e.tipo = tipo;
        e.numeroCaixa = QStringLiteral("00000042007");
        e.dados = zpl;
        ArquivoEtiquetas::gravar(QStringLiteral("Data_Base"), e);
    };
    // The box's label, then a reprint of another size: the box's own label is drawn.
    arquivar(QStringLiteral("C"), "^XA^PW600^LL300^FO40,40^BY2^BCN,80,Y,N,N^FD00000042007^FS^XZ\r\n");
    arquivar(QStringLiteral("R"), "^XA^PW400^LL200^FO10,10^A0N,30,30^FDX^FS^XZ\r\n");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("caixa.png"));
    const Saida r = etiqueta(QStringLiteral("00000042007"), png);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // ^PW600 and ^LL300 set the image size to 600 x 300. With no resolution archived, 8 dots/mm is
    // reported.
    EXPECT_EQ(r.out, png + QStringLiteral(": 600 x 300 pontos a 8 pontos/mm\n"));
    const QImage imagem(png);
    ASSERT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.width(), 600);
    // The barcode is decoded only when zbarimg is installed. It has to read back as the box
    // number.
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        QProcess z;
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
        ASSERT_TRUE(z.waitForFinished(60000));
        EXPECT_EQ(z.readAllStandardOutput(), QByteArray("CODE-128:00000042007\n"));
    }
    // A box without an archived label: one line, and no picture.
    const QString nada = dir.filePath(QStringLiteral("nada.png"));
    const Saida sem = etiqueta(QStringLiteral("00000043007"), nada);
    EXPECT_EQ(sem.code, 2);
    // Earlier lines may come before the message on stderr, so the check accepts it either as the
    // last line or as the whole output.
    EXPECT_TRUE(sem.err.endsWith(QStringLiteral("\ntervo-host: a caixa 00000043007 não tem etiqueta no arquivo de etiquetas\n"))
                || sem.err == QStringLiteral("tervo-host: a caixa 00000043007 não tem etiqueta no arquivo de etiquetas\n"))
        << sem.err.toStdString();
    // Exit code 2 comes with no image file written.
    EXPECT_FALSE(QFileInfo::exists(nada));
}

TEST_P(HostArchivedLabelTest, DrawsTheLabelAtTheResolutionItWasMadeFor)
{
    // No ^PW or ^LL: the picture's size is the resolution's (100 x 75 mm).
    const QByteArray zpl = "^XA^FO20,20^A0N,30,30^FDsem tamanho^FS^XZ\r\n";
    EtiquetaArquivada e;
    e.tipo = QStringLiteral("C");
    e.numeroCaixa = QStringLiteral("00000044007");
    e.dados = zpl;
    // Box 44007 is archived at 12 dots/mm, and box 45007 with 0.
    e.pontosPorMm = 12;
    ArquivoEtiquetas::gravar(QStringLiteral("Data_Base"), e);
    e.numeroCaixa = QStringLiteral("00000045007");
    e.pontosPorMm = 0;  // archived before labels kept their resolution
    ArquivoEtiquetas::gravar(QStringLiteral("Data_Base"), e);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("caixa.png"));
    // With no ^PW or ^LL, the size is 100 x 75 mm times the resolution: 12 gives 1200 x 900, 0
    // falls back to 8 and gives 800 x 600, and --dpmm 24 overrides the archived 12 to give 2400 x
    // 1800.
    const struct {
        const char *caixa;
        QStringList opcoes;
        const char *saida;
    } casos[] = {
        {"00000044007", {}, ": 1200 x 900 pontos a 12 pontos/mm\n"},
        {"00000045007", {}, ": 800 x 600 pontos a 8 pontos/mm\n"},
        {"00000044007", {QStringLiteral("--dpmm"), QStringLiteral("24")}, ": 2400 x 1800 pontos a 24 pontos/mm\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caixa);
        const Saida r = etiqueta(QString::fromLatin1(c.caixa), png, c.opcoes);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, png + QString::fromUtf8(c.saida));
    }
}

// Runs each label test once for every backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, HostArchivedLabelTest, TERVO_BACKENDS);
