#include "DbFixture.h"

#include "PostgresBackend.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

struct HostRun {
    int code;
    QString out;
    QString err;
};

HostRun host(const QStringList &args, bool display = true)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!display)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QDir(QStringLiteral(TERVO_BIN_DIR)).filePath(QStringLiteral("tervo-host")), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(HostCli, BadInputGivesOneLineAndExitCodeTwo)
{
    QTemporaryDir dir;
    const QString missing = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("nao.db"));
    const QStringList cases[] = {
        {QStringLiteral("--nao-existe")},
        {QStringLiteral("--db"), QStringLiteral("mysql://x/y")},
        {QStringLiteral("--db")},
        {QStringLiteral("--language"), QStringLiteral("dois")},
        {QStringLiteral("painel"), QStringLiteral("--company"), QStringLiteral("0")},
        {QStringLiteral("check"), QStringLiteral("--company"), QStringLiteral("-3")},
        {QStringLiteral("--db"), missing},
        {QStringLiteral("sql"), QStringLiteral("--db"), missing, QStringLiteral("select 1 from dual")},
        {QStringLiteral("sql"), QStringLiteral("--db"), QStringLiteral("postgresql://127.0.0.1:1/nada"),
         QStringLiteral("select 1 from dual")},
    };
    for (const QStringList &args : cases) {
        const HostRun r = host(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tervo-host: "))) << r.err.toStdString();
    }
    // An address typed with "=" is an unknown option; its password is not echoed.
    for (const char *arg : {"--db=postgresql://operador:segredo@127.0.0.1/tervo",
                            "--db=postgresql://127.0.0.1/tervo?user=operador&password=segredo"}) {
        const HostRun r = host({QString::fromLatin1(arg)});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("opção desconhecida"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("segredo"))) << r.err.toStdString();
    }
    const HostRun noDisplay = host({QStringLiteral("--db"), missing}, false);
    EXPECT_EQ(noDisplay.code, 2);
    EXPECT_TRUE(noDisplay.err.contains(QStringLiteral("xvfb-run"))) << noDisplay.err.toStdString();
}

TEST(HostCli, InitDbThenSqlPrintsRows)
{
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.db"));
    HostRun r = host({QStringLiteral("init-db"), QStringLiteral("--db"), url, QStringLiteral("--demo-data")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = host({QStringLiteral("init-db"), QStringLiteral("--db"), url});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral(": 0 tabelas criadas, 0 colunas acrescentadas"))) << r.out.toStdString();
    r = host({QStringLiteral("sql"), QStringLiteral("--db"), url,
              QStringLiteral("select id_linha_producao, descricao from tervo_pcp.linha_producao where ativa = 1 "
                             "and utiliza_esteira_automatizada = 1 order by 1")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("id_linha_producao\tdescricao\n1\tDESOSSA 01 - ESTEIRA TORFRESMA\n"
                                    "2\tEMBALAGEM 02 - LEITOR E BALANÇA\n9\tDESOSSA 09 - ESTEIRA ASUAN\n"));
    r = host({QStringLiteral("sql"), QStringLiteral("--db"), url, QStringLiteral("select * from tervo.nada")});
    EXPECT_EQ(r.code, 2);
}

TEST(HostCli, AWrongPasswordIsRefusedAndNeverPrinted)
{
    if (test::postgresTestServer().isEmpty())
        GTEST_SKIP() << "no PostgreSQL server";
    auto admin = db::PostgresBackend::open(test::postgresTestServer());
    admin->executeScript(QStringLiteral("DROP ROLE IF EXISTS tervo_senha; CREATE ROLE tervo_senha LOGIN PASSWORD 'certa'"));
    QUrl u(test::postgresTestServer());
    u.setUserName(QStringLiteral("tervo_senha"));
    u.setPassword(QStringLiteral("Errada#Secreta"));
    const HostRun r = host({QStringLiteral("sql"), QStringLiteral("--db"), u.toString(), QStringLiteral("select 1 from dual")});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("Errada"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("password"))) << r.err.toStdString();
}

TEST(HostCli, EtiquetaDrawsAZplFileToAPng)
{
    QTemporaryDir dir;
    const QString zpl = dir.filePath(QStringLiteral("caixa.zpl"));
    const QString png = dir.filePath(QStringLiteral("caixa.png"));
    {
        QFile f(zpl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("^XA^CI28^PW812^LL406\r\n^FO30,30^A0N,36,36^FDPe\xc3\xa7" "as: 12^FS\r\n"
                "^FO30,130^BY3^BCN,100,Y,N,N^FD00001007^FS^XYZ\r\n^XZ\r\n");
    }
    // No display at all: the picture needs fonts, not a screen.
    const HostRun r = host({QStringLiteral("etiqueta"), QStringLiteral("--zpl"), zpl, QStringLiteral("--png"), png,
                            QStringLiteral("--dpmm"), QStringLiteral("12")},
                           false);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, png + QStringLiteral(": 812 x 406 pontos a 12 pontos/mm; não desenhado: ^XY\n"));
    const QImage imagem(png);
    ASSERT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.width(), 812);
    EXPECT_GT(imagem.height(), 406);  // the band that lists ^XY
    EXPECT_EQ(imagem.dotsPerMeterX(), 12000);
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        QProcess z;
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
        ASSERT_TRUE(z.waitForFinished(60000));
        EXPECT_EQ(z.readAllStandardOutput(), QByteArray("CODE-128:00001007\n"));
    }

    const QStringList ruins[] = {
        {QStringLiteral("etiqueta"), QStringLiteral("--zpl"), zpl},
        {QStringLiteral("etiqueta"), QStringLiteral("--zpl"), zpl, QStringLiteral("--png"), png, QStringLiteral("--dpmm"), QStringLiteral("10")},
        {QStringLiteral("etiqueta"), QStringLiteral("--zpl"), dir.filePath(QStringLiteral("nao.zpl")), QStringLiteral("--png"), png},
        {QStringLiteral("etiqueta"), QStringLiteral("--zpl"), zpl, QStringLiteral("--png"), dir.filePath(QStringLiteral("nao/x.png"))},
        {QStringLiteral("etiqueta"), QStringLiteral("--caixa"), QStringLiteral("7"), QStringLiteral("--png"), png},
    };
    for (const QStringList &args : ruins) {
        const HostRun bad = host(args, false);
        EXPECT_EQ(bad.code, 2) << args.join(u' ').toStdString();
        EXPECT_EQ(bad.err.count(u'\n'), 1) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.startsWith(QStringLiteral("tervo-host: "))) << bad.err.toStdString();
    }
}
