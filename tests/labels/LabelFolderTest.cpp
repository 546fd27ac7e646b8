// A folder used as a printer port by several stations at once: every label
// gets a file of its own, and a label that fails says why in the log.
#include "TcpSink.h"

#include "DbError.h"
#include "LogEstacao.h"
#include "PastaEtiquetas.h"
#include "PrinterOutput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <unistd.h>

using namespace tervo;

namespace {

constexpr int kEtiquetasPorEscritor = 500;

QByteArray etiqueta(qint64 processo, int n) { return QStringLiteral("^XA^FD%1-%2^FS^XZ").arg(processo).arg(n).toUtf8(); }

} // namespace

// Run as a child process by the test below: one station writing labels into
// the folder, starting at the instant it is given.
TEST(LabelFolderWriter, WritesItsLabels)
{
    const QString pasta = qEnvironmentVariable("TERVO_TESTE_PASTA_ETIQUETAS");
    if (pasta.isEmpty())
        GTEST_SKIP() << "only as a writer started by ATwoStationFolderGetsEveryLabelOfBoth";
    // Both stations write their n-th label in the same millisecond slot.
    const qint64 inicio = qEnvironmentVariable("TERVO_TESTE_INICIO_MS").toLongLong();
    for (int n = 0; n < kEtiquetasPorEscritor; ++n) {
        while (QDateTime::currentMSecsSinceEpoch() < inicio + 2 * n)
            std::this_thread::yield();
        EnviarTextoImpressora(QString::fromUtf8(etiqueta(::getpid(), n)), pasta);  // a failure fails the child
    }
}

TEST(LabelFolder, TwoStationsWritingAtOnceGetEveryLabelOfBoth)
{
    QTemporaryDir pasta;
    // Two stations of the same name on this host, in step: each label in the
    // same millisecond as the other's with the same count; only the processes differ.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TERVO_TESTE_PASTA_ETIQUETAS"), pasta.path());
    ambiente.insert(QStringLiteral("TERVO_TESTE_INICIO_MS"), QString::number(QDateTime::currentMSecsSinceEpoch() + 2000));
    ambiente.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO01"));
    QProcess escritores[2];
    QSet<QByteArray> esperadas;
    for (QProcess &p : escritores) {
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LabelFolderWriter.*")});
        ASSERT_TRUE(p.waitForStarted());
        for (int n = 0; n < kEtiquetasPorEscritor; ++n)
            esperadas.insert(etiqueta(p.processId(), n) + "\r\n");
    }
    for (QProcess &p : escritores) {
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        const QByteArray saida = p.readAll();
        EXPECT_EQ(p.exitCode(), 0) << "a label was refused: " << saida.right(2000).toStdString();
    }
    const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
    EXPECT_EQ(arquivos.size(), 2 * kEtiquetasPorEscritor);
    for (const QString &nome : arquivos) {
        QFile f(QDir(pasta.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(esperadas.remove(f.readAll())) << "not a whole label of either station: " << nome.toStdString();
    }
    EXPECT_TRUE(esperadas.isEmpty()) << esperadas.size() << " labels have no file";
}

TEST(LabelFolder, ANameAlreadyTakenIsPassedOverAndNeverOverwritten)
{
    QTemporaryDir pasta;
    const QString tomado = QDir(pasta.path()).filePath(QStringLiteral("tomado.zpl"));
    {
        QFile f(tomado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de outra estação");
    }
    QStringList nomes{QStringLiteral("tomado.zpl"), QStringLiteral("livre.zpl")};
    const ArquivoEtiqueta novo = criarArquivoEtiqueta(pasta.path(), [&] { return nomes.takeFirst(); });
    ASSERT_GE(novo.fd, 0) << novo.erro;
    ::close(novo.fd);
    EXPECT_EQ(novo.caminho, QDir(pasta.path()).filePath(QStringLiteral("livre.zpl")));
    QFile f(tomado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("de outra estação"));

    // Only ever taken names: it gives up, and says why.
    const ArquivoEtiqueta nenhum = criarArquivoEtiqueta(pasta.path(), [] { return QStringLiteral("tomado.zpl"); });
    EXPECT_EQ(nenhum.fd, -1);
    EXPECT_EQ(nenhum.erro, EEXIST);
}

TEST(LabelFolder, TheNameCarriesStationHostAndProcess)
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString nome = nomeArquivoEtiqueta();
    EXPECT_TRUE(nome.contains(QString::number(qint64(::getpid())))) << nome.toStdString();
    EXPECT_TRUE(nome.contains(QString::fromLocal8Bit(host).left(40))) << nome.toStdString();
    EXPECT_NE(nomeArquivoEtiqueta(), nomeArquivoEtiqueta());
}

TEST(LabelFolder, AFailedLabelIsLoggedWithItsCause)
{
    QTemporaryDir pastaLog;
    const QString porta = QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort());
    QString arquivoLog;
    {
        LogEstacao::Opcoes opcoes;
        opcoes.pasta = pastaLog.path();
        LogEstacao log(opcoes);
        arquivoLog = log.arquivo();
        try {
            EnviarTextoImpressora(QStringLiteral("^XA^XZ"), porta);
            ADD_FAILURE() << "printed on a closed port";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
        }
    }
    QFile f(arquivoLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n').filter(porta);
    ASSERT_EQ(linhas.size(), 1) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("Problemas ao abrir a porta"))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << linhas[0].toStdString();
}
