// A folder used as a printer port: one new file per label.
#include "PastaEtiquetas.h"

#include "DatabaseRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tervo {

namespace {

constexpr int kTentativas = 100;

/// A name part safe in any file system the folder may live on (a share, say).
QString parteDoNome(const QString &texto)
{
    static const QRegularExpression foraDoNome(QStringLiteral("[^A-Za-z0-9_.]"));
    QString parte = texto.trimmed().left(40);
    parte.replace(foraDoNome, QStringLiteral("_"));
    return parte.isEmpty() ? QStringLiteral("_") : parte;
}

QString hospedeiro()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host);
}

} // namespace

QString nomeArquivoEtiqueta()
{
    static std::atomic<quint64> contador{0};
    // Read once: neither changes while the process lives.
    static const QString origem = parteDoNome(NomeEstacao()) + u'-' + parteDoNome(hospedeiro()) + u'-'
                                  + QString::number(qint64(::getpid()));
    return QStringLiteral("etiqueta-%1-%2-%3.zpl")
        .arg(origem, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
        .arg(++contador, 6, 10, QLatin1Char('0'));
}

ArquivoEtiqueta criarArquivoEtiqueta(const QString &pasta, const std::function<QString()> &proximoNome)
{
    ArquivoEtiqueta a;
    const QDir dir(pasta);
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        a.caminho = dir.filePath(proximoNome());
        a.fd = ::open(QFile::encodeName(a.caminho).constData(),
                      O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_CREAT | O_EXCL, 0644);
        if (a.fd >= 0) {
            a.erro = 0;
            return a;
        }
        a.erro = errno;
        if (a.erro != EEXIST && a.erro != EINTR)
            break;
    }
    return a;
}

} // namespace tervo
