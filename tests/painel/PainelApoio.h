/*
 * Helpers for tests that run `tervo-host painel` as a child process on the test's database and
 * talk HTTP to it over plain TCP. PainelTest::iniciarPainel starts the process on a fresh port and
 * blocks until GET /api/painel answers 200, sending a bearer token when a hash is given. pedir and
 * get open one connection per request and collect bytes until the server closes or the deadline
 * passes, and lerResposta splits those bytes into status, head and body. Espectador keeps one
 * connection open on an event stream and turns its data lines into JSON. saida accumulates the
 * process's merged output so tests can search the log.
 */
#pragma once

#include "DbFixture.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tervo::test {

/// An answer read off the wire.
struct RespostaHttp {
    int status = 0;
    QByteArray cabecalho;
    QByteArray corpo;
    QJsonObject json() const { return QJsonDocument::fromJson(corpo).object(); }
};

// Splits at the first blank line: the head comes before it and the body after it. With no blank
// line the whole input is head and the body is empty. The status is the second space-separated
// word of the first line, so "HTTP/1.1 404 Not Found" gives 404. Empty input gives status 0, which
// is also what a failed pedir returns.
inline RespostaHttp lerResposta(const QByteArray &bruto)
{
    RespostaHttp r;
    const qsizetype fim = bruto.indexOf("\r\n\r\n");
    r.cabecalho = fim < 0 ? bruto : bruto.left(fim);
    r.corpo = fim < 0 ? QByteArray() : bruto.mid(fim + 4);
    const QList<QByteArray> primeira = r.cabecalho.left(r.cabecalho.indexOf("\r\n")).split(' ');
    if (primeira.size() >= 2)
        r.status = primeira[1].toInt();
    return r;
}

/// `tervo-host painel` on the test's database, on a loopback port of its own.
class PainelTest : public DemoDbTest {
protected:
    // Stops the panel before DemoDbTest tears down its database. It gets 5 s to exit after
    // terminate, and is then killed.
    void TearDown() override
    {
        if (painel.state() != QProcess::NotRunning) {
            painel.terminate();
            if (!painel.waitForFinished(5000))
                painel.kill();
            painel.waitForFinished(2000);
        }
        DemoDbTest::TearDown();
    }
    static QString bin(const char *nome) { return QDir(QStringLiteral(TERVO_BIN_DIR)).filePath(QLatin1String(nome)); }
    // Only the SQLite backend needs the "sqlite:" prefix in front of the fixture's URL. Other
    // backends pass url() unchanged.
    QString urlBanco() const { return GetParam() == Backend::Sqlite ? QStringLiteral("sqlite:") + url() : url(); }

    /// Starts it and waits until it answers with the database read.
    void iniciarPainel(const QString &escuta = {}, const QByteArray &hashToken = {}, int intervaloMs = 200,
                       const QStringList &outras = {})
    {
        porta = closedPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!hashToken.isEmpty())
            env.insert(QStringLiteral("TERVO_PAINEL_TOKEN_SHA256"), QString::fromLatin1(hashToken));
        painel.setProcessEnvironment(env);
        painel.setProcessChannelMode(QProcess::MergedChannels);
        painel.start(bin("tervo-host"),
                     QStringList{QStringLiteral("painel"), QStringLiteral("--db"), urlPainel.isEmpty() ? urlBanco() : urlPainel,
                      QStringLiteral("--listen"),
                      escuta.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(porta) : escuta.arg(porta),
                      QStringLiteral("--interval-ms"), QString::number(intervaloMs)} + outras);
        ASSERT_TRUE(painel.waitForStarted(5000));
        const QByteArray autorizacao = hashToken.isEmpty() ? QByteArray() : "Authorization: Bearer " + token + "\r\n";
        // Polls for up to 20 s. On failure it prints everything the process has written so far.
        ASSERT_TRUE(pumpUntil([&] { return get("/api/painel", autorizacao).status == 200; }, 20000))
            << saida().toStdString();
    }
    // Waits up to 100 ms per chunk until no more arrives, then takes whatever is left. m_saida
    // keeps all of it, so each call returns the whole log so far, not just the new part.
    QByteArray saida()
    {
        while (painel.waitForReadyRead(100))
            m_saida += painel.readAll();
        m_saida += painel.readAll();
        return m_saida;
    }

    // Returns an empty RespostaHttp, whose status is 0, when the connection fails. Reading stops
    // only when the server closes or ms pass, so a server that keeps the connection open makes
    // this wait the full ms.
    RespostaHttp pedir(const QByteArray &pedido, int ms = 5000)
    {
        TcpClient c(porta, 2000);
        if (!c.connected())
            return {};
        c.send(pedido);
        QByteArray bruto;
        QDeadlineTimer prazo(ms);
        while (!c.closed() && !prazo.hasExpired())
            bruto += c.receive(100);
        return lerResposta(bruto);
    }
    RespostaHttp get(const QByteArray &caminho, const QByteArray &extras = {})
    {
        // Each string in extras must end in \r\n itself. The final \r\n ends the head.
        return pedir("GET " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(porta) + "\r\n" + extras + "\r\n");
    }

    /// A viewer of an event stream: reads what came, keeps the last event's data.
    struct Espectador {
        // The request goes out in the constructor. Events are read only when esperar is called.
        explicit Espectador(quint16 porta, const QByteArray &caminho, const QByteArray &extras = {}) : c(porta, 2000)
        {
            c.send("GET " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(porta) + "\r\n" + extras
                   + "Accept: text/event-stream\r\n\r\n");
        }
        /// Reads until an event's JSON satisfies `condicao`, or `ms` pass.
        bool esperar(const std::function<bool(const QJsonObject &)> &condicao, int ms = 10000)
        {
            QDeadlineTimer prazo(ms);
            while (!prazo.hasExpired() && !c.closed()) {
                bruto += c.receive(100);
                qsizetype fim;
                while ((fim = bruto.indexOf("\n\n", lido)) >= 0) {
                    const QByteArray evento = bruto.mid(lido, fim - lido);
                    lido = fim + 2;
                    for (const QByteArray &linha : evento.split('\n'))
                        if (linha.startsWith("data: ")) {
                            ultimo = QJsonDocument::fromJson(linha.mid(6)).object();
                            ++eventos;
                            if (condicao(ultimo))
                                return true;
                        }
                }
            }
            return false;
        }
        TcpClient c;
        QByteArray bruto;
        qsizetype lido = 0;
        QJsonObject ultimo;
        int eventos = 0;
    };

    QProcess painel;
    QString urlPainel;  ///< the panel's database, when not the test's own as it stands
    quint16 porta = 0;
    QByteArray token = "um-token-de-tela-da-planta";
    QByteArray m_saida;
};

/// A line's figures in the plant's JSON.
inline QJsonObject linhaDe(const QJsonObject &planta, int id)
{
    for (const QJsonValue &v : planta[u"linhas"].toArray())
        if (v.toObject()[u"id"].toInt() == id)
            return v.toObject();
    return {};
}

} // namespace tervo::test
