/*
 * Wires the plant view together. It checks the listen address, the token setting, the interval and
 * the database address, starts the HTTP server on the calling thread, and runs the database reader
 * on a thread of its own. Snapshots from the reader reach the server through a queued connection,
 * so the server handles them in the main event loop. A failure reported by the reader ends that
 * loop with code 2. The file also parses ADDRESS:PORT text and the address line of the settings
 * file.
 */
#include "Painel.h"

#include "ConnectionUrl.h"
#include "LeituraPainel.h"
#include "ServidorPainel.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTextStream>
#include <QThread>

namespace tervo::painel {

bool lerEscuta(const QString &texto, QString &endereco, quint16 &porta)
{
    // The last colon is used so that an IPv6 address keeps its own colons: "[::1]:8088" splits at
    // the final colon, and the brackets are then stripped to give "::1". A colon at position 0, as
    // in ":8088", is refused because there is no host.
    const qsizetype doisPontos = texto.lastIndexOf(u':');
    if (doisPontos <= 0)
        return false;
    QString host = texto.left(doisPontos);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // toUInt fails on empty or non-digit text, so "host:" is refused. The range check refuses 0
    // and anything above 65535.
    const uint p = texto.mid(doisPontos + 1).toUInt(&ok);
    QHostAddress a;
    if (!ok || p == 0 || p > 65535 || !a.setAddress(host))
        return false;
    // setAddress takes only address literals, so a name such as "localhost" is refused. The
    // address is given back in QHostAddress's own text form.
    endereco = a.toString();
    porta = quint16(p);
    return true;
}

QString escutaDasConfiguracoes(const QString &arquivo)
{
    QFile f(arquivo);
    // A file that cannot be read is treated the same as one without the setting.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // As systemd's EnvironmentFile reads it: the last assignment counts, quotes are dropped.
    QString escuta;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        // Lines are trimmed first, so leading spaces are allowed. A line starting with '#' never
        // matches.
        if (!linha.startsWith(QLatin1String("TERVO_PAINEL_ENDERECO=")))
            continue;
        QString valor = linha.mid(int(qstrlen("TERVO_PAINEL_ENDERECO="))).trimmed();
        if (valor.size() >= 2 && (valor.front() == u'"' || valor.front() == u'\'') && valor.back() == valor.front())
            valor = valor.mid(1, valor.size() - 2);
        escuta = valor;
    }
    return escuta;
}

namespace {
int falhar(const QString &mensagem)
{
    QTextStream(stderr) << "tervo-host painel: " << mensagem.simplified() << '\n';
    // Every setup error ends with exit code 2.
    return 2;
}
} // namespace

int executarPainel(const OpcoesPainel &o)
{
    QString endereco;
    quint16 porta = 0;
    if (!lerEscuta(o.escuta, endereco, porta))
        return falhar(QStringLiteral("endereço inválido em --listen: '%1' (use ENDEREÇO:PORTA, como %2)")
                          .arg(o.escuta, QLatin1String(kEscutaPadrao)));
    const QHostAddress host(endereco);
    const bool loopback = host.isLoopback();
    const auto acesso = AcessoPainel::criar(o.hashToken, loopback, porta);
    if (!acesso)
        return falhar(QStringLiteral("%1 deve ter os 64 dígitos hexadecimais do SHA-256 do token")
                          .arg(QLatin1String(kVariavelHashToken)));
    if (!loopback && !acesso->exigeToken())
        return falhar(QStringLiteral("o painel só escuta em %1 com um token de visualização: defina %2 "
                                     "(o SHA-256 do token, de: printf %%s TOKEN | sha256sum)")
                          .arg(endereco, QLatin1String(kVariavelHashToken)));
    if (o.intervaloMs < 100 || o.intervaloMs > 60000)
        return falhar(QStringLiteral("--interval-ms deve estar entre 100 e 60000"));
    const auto url = db::ConnectionUrl::parse(o.url);
    if (!url)
        return falhar(QStringLiteral("endereço de banco inválido: use sqlite:CAMINHO ou postgresql://..."));
    // The log format is set only after validation. Errors before this point go straight to stderr
    // through falhar.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-info}INFO%{endif}%{if-warning}AVISO%{endif}"
                                      "%{if-critical}ERRO%{endif}%{if-debug}DEBUG%{endif} %{category}: %{message}"));

    // The server listens before the reader starts, so a busy port fails before any database
    // connection is opened.
    ServidorPainel servidor(*acesso, {});
    QString erro;
    if (!servidor.escutar(host, porta, &erro))
        return falhar(QStringLiteral("não foi possível escutar em %1:%2: %3").arg(endereco).arg(porta).arg(erro));

    LeituraPainel::Opcoes opcoesLeitura;
    opcoesLeitura.url = o.url;
    opcoesLeitura.empresa = o.empresa;
    opcoesLeitura.intervaloMs = o.intervaloMs;
    opcoesLeitura.silencioSegundos = o.silencioSegundos;
    QThread linha;
    linha.setObjectName(QStringLiteral("leitura do painel"));
    // The reader is created without a parent so that it can be moved to the thread. It is deleted
    // there by deleteLater once the thread finishes.
    auto *leitura = new LeituraPainel(opcoesLeitura);
    leitura->moveToThread(&linha);
    QObject::connect(&linha, &QThread::finished, leitura, &QObject::deleteLater);
    QObject::connect(leitura, &LeituraPainel::publicado, &servidor, &ServidorPainel::publicar, Qt::QueuedConnection);
    int codigo = 0;
    // This is queued to qApp so that the exit happens on the main thread. codigo is captured by
    // reference and stays alive, because this function waits for the thread before it returns.
    QObject::connect(leitura, &LeituraPainel::falhou, qApp, [&](const QString &motivo) {
        codigo = falhar(QStringLiteral("banco %1: %2").arg(url->redacted(), motivo));
        qApp->exit(codigo);
    }, Qt::QueuedConnection);
    linha.start();
    // iniciar is invoked queued so that it runs on the reader's thread after start, as its
    // contract requires.
    QMetaObject::invokeMethod(leitura, &LeituraPainel::iniciar, Qt::QueuedConnection);
    qInfo().noquote() << QStringLiteral("painel em http://%1/ (empresa %2, banco %3%4)")
                             .arg(host.protocol() == QAbstractSocket::IPv6Protocol
                                      ? QStringLiteral("[%1]:%2").arg(endereco).arg(servidor.porta())
                                      : QStringLiteral("%1:%2").arg(endereco).arg(servidor.porta()),
                                  QString::number(o.empresa), url->redacted(),
                                  acesso->exigeToken() ? QStringLiteral(", token exigido") : QString());
    // After the loop ends, the thread is stopped and waited for while servidor and linha still
    // exist. A code set by falhou takes precedence over exec's result.
    const int rc = QCoreApplication::exec();
    linha.quit();
    linha.wait();
    return codigo ? codigo : rc;
}

} // namespace tervo::painel
