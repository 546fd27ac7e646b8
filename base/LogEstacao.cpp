/*
 * Routes every Qt message of the process into a size-rotated station log file, and optionally to
 * stderr. The constructor opens the file, publishes the object through an atomic pointer and
 * installs a plain handler. That handler forwards each message to escrever, which filters by
 * level, masks passwords with semSegredos, flattens the text to one line and writes it under a
 * mutex. girar shifts the numbered copies when the next line would overflow the file. The
 * destructor restores the previous handler.
 */
#include "LogEstacao.h"

#include "ConnectionUrl.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace tervo {

Q_LOGGING_CATEGORY(lcCaixa, "tervo.caixa")
Q_LOGGING_CATEGORY(lcDispositivo, "tervo.dispositivo")

namespace {

// Qt's message handler is a plain function: it finds the log through this pointer.
std::atomic<LogEstacao *> g_log{nullptr};

void tratarMensagem(QtMsgType tipo, const QMessageLogContext &contexto, const QString &mensagem)
{
    if (LogEstacao *log = g_log.load())
        log->escrever(tipo, contexto, mensagem);
}

int gravidade(QtMsgType tipo)
{
    switch (tipo) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return 3;
    case QtFatalMsg: return 4;
    }
    // An out-of-range message type counts as the most severe, so it is never filtered out.
    return 4;
}

const char *nomeNivel(QtMsgType tipo)
{
    switch (tipo) {
    case QtDebugMsg: return "DEBUG";
    case QtInfoMsg: return "INFO";
    case QtWarningMsg: return "WARNING";
    case QtCriticalMsg: return "ERROR";
    case QtFatalMsg: return "FATAL";
    }
    return "?";
}

} // namespace

QString semSegredos(const QString &texto)
{
    static const QRegularExpression uri(QStringLiteral("postgres(?:ql)?://[^\\s'\"<>]+"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression usuarioSenha(QStringLiteral("//([^/@:\\s]*):[^@\\s]*@"));
    static const QRegularExpression chave(QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString saida;
    qsizetype fim = 0;
    for (auto it = uri.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        saida += texto.mid(fim, m.capturedStart() - fim);
        const auto url = db::ConnectionUrl::parse(m.captured());
        QString limpo = url ? url->redacted() : m.captured();
        // What the URL parser would not take still loses its user:password part.
        limpo.replace(usuarioSenha, QStringLiteral("//\\1:***@"));
        saida += limpo;
        fim = m.capturedEnd();
    }
    saida += texto.mid(fim);
    // Keyword-form passwords are masked after the URIs: "host=h password='a b' user=x" becomes
    // "host=h password=*** user=x". Quoted values may contain escaped quotes.
    saida.replace(chave, QStringLiteral("\\1***"));
    return saida;
}

QString LogEstacao::pastaPadrao()
{
    QString estado = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require.
    if (estado.isEmpty() || !QDir::isAbsolutePath(estado))
        estado = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(estado).filePath(QStringLiteral("tervo"));
}

std::optional<QtMsgType> LogEstacao::nivelDoTexto(const QString &texto)
{
    const QString t = texto.trimmed().toLower();
    if (t == u"debug")
        return QtDebugMsg;
    if (t == u"info")
        return QtInfoMsg;
    if (t == u"warning")
        return QtWarningMsg;
    if (t == u"error")
        return QtCriticalMsg;
    return std::nullopt;
}

LogEstacao::LogEstacao(Opcoes opcoes) : m_opcoes(std::move(opcoes))
{
    if (m_opcoes.pasta.isEmpty())
        m_opcoes.pasta = pastaPadrao();
    // The floors keep rotation meaningful: at least 256 bytes per file and at least one file.
    m_opcoes.tamanhoMaximo = qMax<qint64>(m_opcoes.tamanhoMaximo, 256);
    m_opcoes.arquivos = qMax(m_opcoes.arquivos, 1);
    QDir().mkpath(m_opcoes.pasta);
    m_arquivo.setFileName(QDir(m_opcoes.pasta).filePath(QStringLiteral("estacao.log")));
    // When the file cannot be opened, the object still installs itself; escrever then skips the
    // file and writes only to the terminal, if that is enabled.
    if (!m_arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "tervo: log %s: %s\n", qPrintable(m_arquivo.fileName()), qPrintable(m_arquivo.errorString()));
    // Debug lines are not even built unless asked for.
    if (m_opcoes.nivel != QtDebugMsg)
        QLoggingCategory::setFilterRules(QStringLiteral("tervo.*.debug=false"));
    // The pointer is published before the handler is installed, so the first routed message
    // already finds the log.
    g_log = this;
    m_anterior = qInstallMessageHandler(tratarMensagem);
}

LogEstacao::~LogEstacao()
{
    // The previous handler is reinstated before the pointer is cleared.
    qInstallMessageHandler(m_anterior);
    g_log = nullptr;
}

void LogEstacao::escrever(QtMsgType tipo, const QMessageLogContext &contexto, const QString &mensagem)
{
    // Levels compare by severity rank; for example, with nivel at warning, info (1) is below
    // warning (2) and is dropped.
    if (gravidade(tipo) < gravidade(m_opcoes.nivel))
        return;
    const char *categoria = contexto.category && *contexto.category ? contexto.category : "default";
    // One line per message: a multi-line text (libpq hints) stays one entry.
    const QString texto = semSegredos(mensagem).replace(u'\n', QStringLiteral(" | "));
    const QByteArray linha = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                              + QStringLiteral(" %1 %2: ").arg(QLatin1String(nomeNivel(tipo)), QLatin1String(categoria))
                              + texto + u'\n')
                                 .toUtf8();
    std::lock_guard lock(m_mutex);
    if (m_arquivo.isOpen()) {
        // A rotation happens only when the file already has data and this line would cross the
        // limit. With a 1024-byte limit, a 1000-byte file and a 50-byte line, the file rotates
        // first. A single line longer than the limit is still written whole into a fresh file.
        if (m_arquivo.size() > 0 && m_arquivo.size() + linha.size() > m_opcoes.tamanhoMaximo)
            girar();
        m_arquivo.write(linha);
        m_arquivo.flush();
    }
    if (m_opcoes.terminal) {
        std::fwrite(linha.constData(), 1, size_t(linha.size()), stderr);
        std::fflush(stderr);
    }
}

void LogEstacao::girar()
{
    // estacao.log -> .1 -> .2 ...; the oldest beyond the count is dropped.
    m_arquivo.close();
    const QString base = m_arquivo.fileName();
    const int copias = m_opcoes.arquivos - 1;
    // With arquivos = 5 there are four copies: .4 is removed, then .3 becomes .4, .2 becomes .3,
    // .1 becomes .2, and the live file becomes .1. With arquivos = 1 the live file is simply
    // deleted and starts empty.
    if (copias == 0) {
        QFile::remove(base);
    } else {
        QFile::remove(base + u'.' + QString::number(copias));
        for (int i = copias - 1; i >= 1; --i)
            QFile::rename(base + u'.' + QString::number(i), base + u'.' + QString::number(i + 1));
        QFile::rename(base, base + QStringLiteral(".1"));
    }
    m_arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

} // namespace tervo
