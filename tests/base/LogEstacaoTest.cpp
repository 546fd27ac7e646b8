#include "LogEstacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

QString ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(LogEstacao, RotatesAtTheSizeLimitKeepingABoundedNumberOfFiles)
{
    QTemporaryDir dir;
    LogEstacao::Opcoes o;
    o.pasta = dir.path();
    o.tamanhoMaximo = 1000;
    o.arquivos = 3;
    {
        LogEstacao log(o);
        for (int i = 1; i <= 60; ++i)
            qCInfo(lcCaixa, "caixa %03d linha=1 codigo=200", i);
    }
    const QString base = dir.filePath(QStringLiteral("estacao.log"));
    for (const QString &f : {base, base + QStringLiteral(".1"), base + QStringLiteral(".2")}) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_LE(QFileInfo(f).size(), 1000) << f.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".3")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    // The newest lines are in the current file, the older ones in .1, each line whole.
    const QString atual = ler(base);
    EXPECT_TRUE(atual.contains(QStringLiteral("caixa 060 ")));
    EXPECT_TRUE(atual.endsWith(u'\n'));
    EXPECT_FALSE(atual.contains(QStringLiteral("caixa 001 ")));
    const QStringList anteriores = ler(base + QStringLiteral(".1")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(anteriores.isEmpty());
    for (const QString &l : anteriores)
        EXPECT_TRUE(l.contains(QStringLiteral(" INFO tervo.caixa: caixa "))) << l.toStdString();
}

TEST(LogEstacao, LevelSelectsWhatIsWritten)
{
    QTemporaryDir dir;
    LogEstacao::Opcoes o;
    o.pasta = dir.path();
    o.nivel = *LogEstacao::nivelDoTexto(QStringLiteral("warning"));
    {
        LogEstacao log(o);
        qCInfo(lcDispositivo, "conectado");
        qCWarning(lcDispositivo, "erro na porta COM3");
    }
    const QString texto = ler(dir.filePath(QStringLiteral("estacao.log")));
    EXPECT_FALSE(texto.contains(QStringLiteral("conectado")));
    EXPECT_TRUE(texto.contains(QStringLiteral(" WARNING tervo.dispositivo: erro na porta COM3")));
    EXPECT_FALSE(LogEstacao::nivelDoTexto(QStringLiteral("verbose")).has_value());
}

TEST(LogEstacao, NoDatabasePasswordReachesTheFile)
{
    QTemporaryDir dir;
    LogEstacao::Opcoes o;
    o.pasta = dir.path();
    const char *segredo = "Pa55-w0rd";
    {
        LogEstacao log(o);
        const QString casos[] = {
            QStringLiteral("banco postgresql://estacao:%1@10.0.0.5:5432/tervo aberto"),
            QStringLiteral("falhou: postgres://estacao:%1@db/tervo?sslmode=require\nsegunda linha"),
            QStringLiteral("url postgresql://db/tervo?user=estacao&password=%1 recusada"),
            QStringLiteral("conninfo host=db user=estacao password=%1 dbname=tervo"),
            QStringLiteral("conninfo host=db password='%1 x' dbname=tervo"),
        };
        for (const QString &c : casos)
            qCWarning(lcDispositivo).noquote() << c.arg(QLatin1String(segredo));
    }
    const QString texto = ler(dir.filePath(QStringLiteral("estacao.log")));
    EXPECT_FALSE(texto.contains(QLatin1String(segredo))) << texto.toStdString();
    EXPECT_EQ(texto.count(u'\n'), 5) << "a message with a line break stays one line";
    EXPECT_TRUE(texto.contains(QStringLiteral("estacao:***@10.0.0.5:5432/tervo")));
    EXPECT_TRUE(texto.contains(QStringLiteral("dbname=tervo")));
}
