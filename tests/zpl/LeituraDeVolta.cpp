#include "LeituraDeVolta.h"

#include <QProcess>
#include <QTemporaryDir>

namespace tervo::testes {

namespace {

QStringList ler(const QImage &imagem, const QString &leitor, QStringList argumentos)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta.png"));
    if (!imagem.save(arquivo, "PNG"))
        return {QStringLiteral("(não gravou %1)").arg(arquivo)};
    argumentos << arquivo;
    QProcess p;
    p.start(programa(leitor), argumentos);
    if (!p.waitForFinished(120000))
        return {QStringLiteral("(%1 não terminou)").arg(leitor)};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

QStringList lerComZbar(const QImage &imagem) { return ler(imagem, QStringLiteral("zbarimg"), {QStringLiteral("-q")}); }

QStringList lerComDmtx(const QImage &imagem)
{
    // Stop after the first symbol, and give up on a picture without one within 20 s.
    return ler(imagem, QStringLiteral("dmtxread"), {QStringLiteral("-n"), QStringLiteral("-N1"), QStringLiteral("-m20000")});
}

} // namespace tervo::testes
