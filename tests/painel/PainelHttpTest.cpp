/*
 * Exercises the panel's HTTP service on each database backend. The helpers insert accepted boxes
 * (caixa), rejected records (rejeitada) and station heartbeats (sinal), and then iniciarPainel
 * starts the process. The parameterised tests check the JSON served at /api/painel and
 * /api/linha/N and the events pushed on /eventos. They also cover request refusals, dropping a
 * reader that does not read, token access off loopback, per-peer connection limits, database
 * failure reporting, the silence threshold and a read-only session. Two tests without a process
 * check the request head parser and the reading of the listen address from a settings file.
 */
#include "PainelApoio.h"

#include "Painel.h"
#include "RequisicaoHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tervo;
using test::linhaDe;

namespace {

class PainelHttpTest : public test::PainelTest {
protected:
    /// A box of order item 2002 accepted on line 1 at `quando`.
    void caixa(int id, double peso, const QDateTime &quando)
    {
        // Inserts the box's input lot and then a producao_automatica row pointing to it, with id
        // used for both keys. The box number is the id after ten zeros, so id 3 gives
        // "00000000003". The pre-label is 56789 + id.
        exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso, tara_total, "
                            "quantidade, producao, id_tabela_pcp, id_item_tabela_pcp) "
                            "values (:id, :caixa, :peso, 0.5, 12, 1, 1001, 2002)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("caixa"), QStringLiteral("0000000000%1").arg(id)},
              {QStringLiteral("peso"), peso}});
        exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica) "
                            "values (:id, 1, :pre, :id, :quando, 'Gerado Lote Entrada', 1)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("pre"), 56789 + id}, {QStringLiteral("quando"), quando}});
    }
    /// A rejected record without a pre-label.
    void rejeitada(int id, int linha, const QString &mensagem, const QDateTime &quando)
    {
        // Leaves the input lot and pre-label empty, which is what separates a rejected record from
        // an accepted box here.
        exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "data_criacao, mensagem_erro, origem_automatica) values (:id, :linha, :quando, :msg, 1)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("linha"), linha}, {QStringLiteral("quando"), quando},
              {QStringLiteral("msg"), mensagem}});
    }
    void sinal(const char *estacao, int linha, int rodando, const char *quando = "sysdate")
    {
        // quando is spliced into the statement as text, not bound, so it must be an SQL
        // expression. The default is sysdate.
        exec(QStringLiteral("insert into tervo_pcp.sinal_estacao (estacao, id_linha_producao, codigo_empresa, rodando, "
                            "data_sinal, computador) values (:e, :l, 1, :r, %1, 'teste')")
                 .arg(QLatin1String(quando)),
             {{QStringLiteral("e"), QLatin1String(estacao)}, {QStringLiteral("l"), linha}, {QStringLiteral("r"), rodando}});
    }
    // Returns one minute ago, but never earlier than 00:00:01 today, so rows stay in today's
    // figures even just after midnight. At 00:00:30 it gives 00:00:01.
    QDateTime haPouco() const
    {
        const QDateTime agora = QDateTime::currentDateTime();
        return qMax(agora.addSecs(-60), QDateTime(agora.date(), QTime(0, 0, 1)));
    }
};

} // namespace

TEST_P(PainelHttpTest, TheDaysFiguresOfEachLineAsJsonAndABoxPushedToEveryViewer)
{
    const QDateTime recente = haPouco();
    caixa(1, 20.13, recente);
    rejeitada(2, 1, QStringLiteral("ERROR_0008: Peso abaixo do permitido"), recente.addSecs(1));
    caixa(3, 18.346, recente.addSecs(2));
    rejeitada(4, 1, QStringLiteral("ERROR_0004: caixa não existe"), recente.addSecs(3));
    rejeitada(5, 1, QStringLiteral("ERROR_0005: Caixa já utilizada"), recente.addSecs(4));
    rejeitada(6, 1, QStringLiteral("ERROR_0004: outra"), recente.addSecs(5));
    rejeitada(7, 2, QStringLiteral("ERROR_0009: Peso acima do permitido"), recente.addSecs(6));
    rejeitada(8, 1, QStringLiteral("ERROR_0004: de ontem"), recente.addDays(-1));
    sinal("ESTACAO01", 1, 1);
    sinal("ESTACAO07", 2, 0);
    iniciarPainel();

    const QJsonObject planta = get("/api/painel").json();
    const QJsonObject l1 = linhaDe(planta, 1), l2 = linhaDe(planta, 2);
    EXPECT_EQ(l1[u"aceitas"].toInt(), 2);
    EXPECT_EQ(l1[u"rejeitadas"].toInt(), 4) << "yesterday's record is not today's";
    const QJsonArray codigos = l1[u"codigos"].toArray();
    // Codes are ranked by count: ERROR_0004 appears twice (records 4 and 6), so it comes before
    // ERROR_0005 and ERROR_0008.
    ASSERT_EQ(codigos.size(), 3);
    EXPECT_EQ(codigos[0].toObject()[u"codigo"].toString(), QStringLiteral("ERROR_0004"));
    EXPECT_EQ(codigos[0].toObject()[u"quantas"].toInt(), 2);
    EXPECT_EQ(codigos[1].toObject()[u"codigo"].toString(), QStringLiteral("ERROR_0005"));
    // 20.13 + 18.346 kg. The progress of 38.476 against 3,000 kg is 1.28 %, expected rounded to
    // 1.3.
    EXPECT_DOUBLE_EQ(l1[u"kg"].toDouble(), 38.476);
    EXPECT_DOUBLE_EQ(l1[u"cx_min"].toDouble(), 0.4) << "two boxes in five minutes";
    EXPECT_EQ(l1[u"item"].toObject()[u"ordem"].toInt(), 1001);
    EXPECT_DOUBLE_EQ(l1[u"item"].toObject()[u"pct"].toDouble(), 1.3) << "38.476 of 3,000 kg";
    EXPECT_EQ(l1[u"estacao"].toString(), QStringLiteral("ESTACAO01"));
    EXPECT_TRUE(l1[u"rodando"].toBool());
    EXPECT_FALSE(l1[u"silenciosa"].toBool());
    const QJsonArray recentes = l1[u"ultimas_rejeitadas"].toArray();
    ASSERT_EQ(recentes.size(), 4);
    EXPECT_EQ(recentes[0].toObject()[u"mensagem"].toString(), QStringLiteral("ERROR_0004: outra")) << "newest first";
    EXPECT_EQ(l2[u"rejeitadas"].toInt(), 1);
    EXPECT_EQ(l2[u"estacao"].toString(), QStringLiteral("ESTACAO07"));
    EXPECT_FALSE(l2[u"rodando"].toBool());

    const QJsonObject detalhe = get("/api/linha/1").json();
    const QJsonArray registros = detalhe[u"registros"].toArray();
    // Newest first, records 6, 5, 4, 3, 2, 1. So index 0 is record 6 (ERROR_0004), index 1 is
    // record 5 (ERROR_0005) and index 3 is box 3.
    ASSERT_EQ(registros.size(), 6);
    const auto tom = [&](int i) { return registros[i].toObject()[u"tom"].toString(); };
    EXPECT_EQ(tom(0), QStringLiteral("erro"));   // ERROR_0004
    EXPECT_EQ(tom(1), QStringLiteral("usada"));  // ERROR_0005: the legend's yellow
    EXPECT_EQ(tom(3), QString());                // an accepted box
    EXPECT_EQ(detalhe[u"colunas"].toArray()[10].toString(), QStringLiteral("Mensagem"));

    // Every viewer gets the next box from the one read, without asking.
    test::PainelTest::Espectador planta1(porta, "/eventos"), planta2(porta, "/eventos"), linha1(porta, "/eventos/linha/1");
    // Waits for the current state before inserting box 9, so the three-box event that follows is a
    // push and not the first snapshot.
    ASSERT_TRUE(planta1.esperar([](const QJsonObject &p) { return linhaDe(p, 1)[u"aceitas"].toInt() == 2; }));
    caixa(9, 10.5, QDateTime::currentDateTime());
    EXPECT_TRUE(planta1.esperar([](const QJsonObject &p) { return linhaDe(p, 1)[u"aceitas"].toInt() == 3; }))
        << QJsonDocument(planta1.ultimo).toJson().toStdString();
    EXPECT_TRUE(planta2.esperar([](const QJsonObject &p) { return linhaDe(p, 1)[u"aceitas"].toInt() == 3; }));
    // The line page now lists seven records: the six from before plus box 9.
    EXPECT_TRUE(linha1.esperar([](const QJsonObject &l) { return l[u"registros"].toArray().size() == 7; }));
    EXPECT_EQ(planta1.ultimo[u"linhas"].toArray().size(), 3) << "the company's three automatic lines";

    // A station whose heartbeat stopped coming is no longer running.
    exec(QStringLiteral("update tervo_pcp.sinal_estacao set data_sinal = :antes where estacao = 'ESTACAO01'"),
         {{QStringLiteral("antes"), QDateTime::currentDateTime().addSecs(-60)}});
    // Backdating the heartbeat by 60 s, with no other change, is enough to turn rodando off on the
    // next push.
    EXPECT_TRUE(planta1.esperar([](const QJsonObject &p) { return !linhaDe(p, 1)[u"rodando"].toBool(); }));
}

TEST_P(PainelHttpTest, BadRequestsAreRefusedAndASlowViewerIsDroppedWhileOthersAreServed)
{
    // Rows with long messages: each push of the line's page is tens of kilobytes.
    const QDateTime recente = haPouco();
    const QString longa = QStringLiteral("ERROR_0009: ") + QString(300, u'x');
    for (int i = 1; i <= 100; ++i)
        rejeitada(i, 1, longa, recente);
    iniciarPainel();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(porta) + "\r\n";
    struct Caso {
        QByteArray pedido;
        int status;
    };
    // One fresh connection per case. The list covers a malformed request line, an unsupported
    // version, a method other than GET, a missing Host, a body, a folded header line, a foreign
    // Host, path traversal, a non-numeric line id, an unknown line id and an id too large for a
    // line.
    const Caso casos[] = {
        {"LIXO\r\n\r\n", 400},
        {"GET /api/painel HTTP/2.0\r\n" + host + "\r\n", 505},
        {"POST /api/painel HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"DELETE /api/linha/1 HTTP/1.1\r\n" + host + "\r\n", 405},
        {"GET /api/painel HTTP/1.1\r\n\r\n", 400},
        {"GET /api/painel HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nabcde", 400},
        {"GET /api/painel HTTP/1.1\r\n" + host + " dobrada\r\n\r\n", 400},
        {"GET /api/painel HTTP/1.1\r\nHost: exemplo.com\r\n\r\n", 403},
        {"GET /../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"GET /api/linha/1%20or%201=1 HTTP/1.1\r\n" + host + "\r\n", 404},
        {"GET /api/linha/99 HTTP/1.1\r\n" + host + "\r\n", 404},
        {"GET /api/linha/9999999999 HTTP/1.1\r\n" + host + "\r\n", 404},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(pedir(c.pedido).status, c.status) << c.pedido.toStdString();

    // A head without end: refused once past the limit, without reading it all.
    {
        test::TcpClient c(porta);
        c.send("GET / HTTP/1.1\r\n" + host);
        const QByteArray linha = "X-Enchimento: " + QByteArray(1000, 'a') + "\r\n";
        // Sends up to 1024 lines of about 1 KB each, stopping as soon as the server closes or a
        // send fails. The expected 431 shows the head was refused before all of it arrived.
        for (int i = 0; i < 1024 && !c.closed(); ++i)
            if (!c.send(linha))
                break;
        EXPECT_EQ(test::lerResposta(c.receive(3000)).status, 431);
    }

    // Reads the panel's resident set size in kB from /proc. It returns 0 when the line is not
    // found.
    const auto memoria = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(painel.processId()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                return l.mid(6).trimmed().split(' ').first().toLongLong();  // kB
        return 0LL;
    };
    const qint64 antes = memoria();
    // A viewer that never reads, with a small window: the server must not hold its events.
    const int lento = ::socket(AF_INET, SOCK_STREAM, 0);
    // A 4096-byte receive buffer on a socket that is never read fills quickly, so the server's
    // writes to it back up.
    const int pequeno = 4096;
    ::setsockopt(lento, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(lento, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const QByteArray pedido = "GET /eventos/linha/1 HTTP/1.1\r\n" + host + "\r\n";
    ASSERT_EQ(::send(lento, pedido.constData(), size_t(pedido.size()), 0), pedido.size());
    test::PainelTest::Espectador atento(porta, "/eventos/linha/1");
    int id = 1000;
    QElapsedTimer ritmo;
    const bool descartado = test::pumpUntil([&] {
        if (!ritmo.isValid() || ritmo.elapsed() >= 100) {  // a box a tenth of a second: a push every refresh
            ritmo.start();
            rejeitada(++id, 1, longa, QDateTime::currentDateTime());
        }
        return saida().contains("cliente lento descartado");
    }, 60000);
    ::close(lento);
    EXPECT_TRUE(descartado) << saida().toStdString();
    // Expects 100 initial rejections plus one per inserted row, ids counting up from 1001. With id
    // at 1025 that is 125.
    EXPECT_TRUE(atento.esperar([&](const QJsonObject &l) { return l[u"linha"].toObject()[u"rejeitadas"].toInt() == 100 + id - 1000; }))
        << "the viewer that reads has every box";
    EXPECT_EQ(get("/api/painel").status, 200);
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kCrescimentoKb = 96 * 1024;  // freed blocks wait in the sanitizer's quarantine
#else
    constexpr qint64 kCrescimentoKb = 32 * 1024;
#endif
    // The growth limit is 32 MB normally and 96 MB under AddressSanitizer.
    EXPECT_LT(memoria() - antes, kCrescimentoKb) << "kB grown while a viewer did not read";
}

TEST_P(PainelHttpTest, OffLoopbackOnlyTheViewerTokenOpensIt)
{
    QProcess semToken;
    // Listening off loopback with no token hash must make the process exit with code 2. The
    // variable it needs is named on stderr.
    semToken.start(bin("tervo-host"), {QStringLiteral("painel"), QStringLiteral("--db"), urlBanco(), QStringLiteral("--listen"),
                                       QStringLiteral("0.0.0.0:%1").arg(test::closedPort())});
    ASSERT_TRUE(semToken.waitForFinished(10000));
    EXPECT_EQ(semToken.exitCode(), 2);
    EXPECT_TRUE(semToken.readAllStandardError().contains("TERVO_PAINEL_TOKEN_SHA256"));

    iniciarPainel(QStringLiteral("0.0.0.0:%1"), QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(get("/api/painel").status, 401);
    EXPECT_EQ(get("/eventos").status, 401);
    EXPECT_EQ(get("/api/painel", "Authorization: Bearer outro-token\r\n").status, 401);
    // The token missing its last character is refused, so the comparison covers the full length.
    EXPECT_EQ(get("/api/painel", "Authorization: Bearer " + token.chopped(1) + "\r\n").status, 401);
    EXPECT_EQ(get("/api/painel", "Authorization: Bearer " + token + "\r\n").status, 200);
    // A wall screen's bookmark: the token becomes the page's cookie and leaves the address.
    const test::RespostaHttp marcador = get("/?token=" + token);
    EXPECT_EQ(marcador.status, 303);
    EXPECT_TRUE(marcador.cabecalho.contains("\r\nLocation: /\r\n"));
    EXPECT_TRUE(marcador.cabecalho.contains("Set-Cookie: tervo_painel=" + token + "; HttpOnly; SameSite=Strict"));
    const QByteArray cookie = "Cookie: tervo_painel=" + token + "\r\n";
    // Any token presented that matches lets it in: a cookie of a token since changed
    // does not keep out the new bookmark, which replaces it.
    const struct {
        const char *nome;
        QByteArray caminho, extras;
        int status;
        QByteArray cookieNovo;  // the Set-Cookie expected, empty for none
    } casos[] = {
        {"old cookie, new bookmark", "/linha/1?token=" + token, "Cookie: tervo_painel=token-antigo\r\n", 303,
         "Set-Cookie: tervo_painel=" + token + ";"},
        {"bad bearer, good cookie", "/api/painel", "Authorization: Bearer x\r\n" + cookie, 200, {}},
        {"good bearer, old cookie", "/api/painel", "Authorization: Bearer " + token + "\r\nCookie: tervo_painel=velho\r\n", 200, {}},
        {"good cookie, bad bookmark", "/?token=errado", cookie, 303, {}},
        {"old cookie, bad bookmark", "/?token=errado", "Cookie: tervo_painel=velho\r\n", 401, {}},
    };
    // Each case checks the status, and the Set-Cookie header only when the case expects one. With
    // an old cookie, a wrong bookmark token is the only case refused, with 401.
    for (const auto &caso : casos) {
        const test::RespostaHttp r = get(caso.caminho, caso.extras);
        EXPECT_EQ(r.status, caso.status) << caso.nome;
        EXPECT_EQ(r.cabecalho.contains("Set-Cookie"), !caso.cookieNovo.isEmpty()) << caso.nome;
        if (!caso.cookieNovo.isEmpty()) {
            EXPECT_TRUE(r.cabecalho.contains(caso.cookieNovo)) << caso.nome;
        }
    }
    const test::RespostaHttp pagina = get("/", cookie);
    EXPECT_EQ(pagina.status, 200);
    // The page carries a Content-Security-Policy that allows scripts from its own origin only. The
    // body must hold no inline script tag.
    EXPECT_TRUE(pagina.cabecalho.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"));
    EXPECT_FALSE(pagina.corpo.contains("<script>")) << "no inline script under the policy";
    test::PainelTest::Espectador comCookie(porta, "/eventos", cookie);
    EXPECT_TRUE(comCookie.esperar([](const QJsonObject &p) { return p[u"linhas"].toArray().size() == 3; }));
    const QByteArray log = saida();
    EXPECT_TRUE(log.contains("127.0.0.1:")) << "who connected from where";
    EXPECT_TRUE(log.contains("token de visualização ausente ou inválido"));
    // The log must name the peer and the refused access, and must never contain the token itself.
    EXPECT_FALSE(log.contains(token)) << "the token never reaches the log";
}

INSTANTIATE_TEST_SUITE_P(Backends, PainelHttpTest, TERVO_BACKENDS);

TEST(RequisicaoHttpTest, ARequestHeadIsReadOrRefusedWhole)
{
    using painel::Analise;
    struct Caso {
        QByteArray texto;
        Analise esperada;
    };
    // Bare \n line ends are accepted, and HTTP/1.0 needs no Host. A double space, a repeated Host,
    // Transfer-Encoding, a control character or DEL make the head invalid. An unknown version has
    // its own result. A head at the size limit is Grande whether or not its end has arrived yet.
    const Caso casos[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", Analise::Pronta},
        {"GET / HTTP/1.1\nHost: a\n\n", Analise::Pronta},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Analise::Incompleta},
        {"GET / HTTP/1.0\r\n\r\n", Analise::Pronta},
        {"GET  / HTTP/1.1\r\nHost: a\r\n\r\n", Analise::Invalida},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", Analise::Invalida},
        {"GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", Analise::Invalida},
        {"GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", Analise::Invalida},
        {"GET /\x7f HTTP/1.1\r\nHost: a\r\n\r\n", Analise::Invalida},
        {"GET / HTTP/3\r\nHost: a\r\n\r\n", Analise::Versao},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(painel::kMaximoCabecalho, 'a') + "\r\n\r\n", Analise::Grande},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(painel::kMaximoCabecalho, 'a'), Analise::Grande},
    };
    for (const Caso &c : casos) {
        painel::RequisicaoHttp r;
        EXPECT_EQ(painel::analisarRequisicao(c.texto, r), c.esperada) << c.texto.left(60).toStdString();
    }
    painel::RequisicaoHttp r;
    // Header names match without regard to case, and query parameters are percent-decoded, so %20
    // becomes a space. The path stops at the "?".
    ASSERT_EQ(painel::analisarRequisicao("GET /x?a=1&token=t%20k HTTP/1.1\r\nHOST: a\r\n\r\n", r), Analise::Pronta);
    EXPECT_EQ(r.caminho, "/x");
    EXPECT_EQ(r.parametro("token"), "t k");
    EXPECT_EQ(r.cabecalho("host"), "a");
}

TEST_P(PainelHttpTest, OnePeerWithUnfinishedRequestsCannotShutOutAnother)
{
    iniciarPainel();
    // 127.0.0.2 is another peer on the loopback: it opens more connections than
    // the server has slots and never ends a request head.
    std::vector<std::unique_ptr<test::TcpClient>> meios;
    for (int i = 0; i < 300; ++i) {
        auto c = std::make_unique<test::TcpClient>(porta, 2000, "127.0.0.2");
        ASSERT_TRUE(c->connected());
        c->send("GET /api/painel HTTP/1.1\r\n");
        meios.push_back(std::move(c));
    }
    // The server has taken the last of them once it answers it (refused).
    EXPECT_EQ(test::lerResposta(meios.back()->receive(5000, 12)).status, 503);
    test::PainelTest::Espectador outro(porta, "/eventos");
    EXPECT_TRUE(outro.esperar([](const QJsonObject &p) { return p[u"linhas"].toArray().size() == 3; }, 5000));
    EXPECT_EQ(get("/api/painel").status, 200);
    // One of the first of that peer still ends its request and is answered.
    meios.front()->send("Host: 127.0.0.1:" + QByteArray::number(porta) + "\r\n\r\n");
    EXPECT_EQ(test::lerResposta(meios.front()->receive(5000)).status, 200);
}

TEST_P(PainelHttpTest, WithNothingNewEachViewerGetsOneEventAndNoRepeats)
{
    // No box today: reads find nothing, again and again.
    iniciarPainel();
    test::PainelTest::Espectador planta(porta, "/eventos"), linha(porta, "/eventos/linha/1");
    const auto qualquer = [](const QJsonObject &) { return true; };
    ASSERT_TRUE(planta.esperar(qualquer));
    ASSERT_TRUE(linha.esperar(qualquer));
    // Ten reads at 200 ms: none brings an event that says the same again.
    EXPECT_FALSE(planta.esperar(qualquer, 2000)) << planta.bruto.toStdString();
    EXPECT_FALSE(linha.esperar(qualquer, 1)) << "line events: " << linha.eventos;
    // The empty day is read on from where it was: the first box still arrives.
    caixa(1, 20.13, haPouco());
    EXPECT_TRUE(linha.esperar([](const QJsonObject &l) { return l[u"linha"][u"aceitas"].toInt() == 1; }));
    EXPECT_TRUE(planta.esperar([](const QJsonObject &p) { return linhaDe(p, 1)[u"aceitas"].toInt() == 1; }));
}

TEST_P(PainelHttpTest, ALinePageTellsOfTheDatabaseFailureAndOfItsEnd)
{
    iniciarPainel();
    test::PainelTest::Espectador linha(porta, "/eventos/linha/2");
    ASSERT_TRUE(linha.esperar([](const QJsonObject &l) { return l[u"falha"].toString().isEmpty(); }));
    // SQLite needs the dotted table name quoted, since the name contains a dot.
    const QString tabela = GetParam() == test::Backend::Sqlite ? QStringLiteral("\"tervo_pcp.sinal_estacao\"")
                                                               : QStringLiteral("tervo_pcp.sinal_estacao");
    // Renaming a column the panel reads makes its queries fail. The failure must reach both the
    // event stream and the API, and must clear once the name is restored.
    database->executeScript(QStringLiteral("ALTER TABLE %1 RENAME COLUMN rodando TO fora").arg(tabela));
    EXPECT_TRUE(linha.esperar([](const QJsonObject &l) { return !l[u"falha"].toString().isEmpty(); }));
    EXPECT_FALSE(get("/api/linha/2").json()[u"falha"].toString().isEmpty());
    database->executeScript(QStringLiteral("ALTER TABLE %1 RENAME COLUMN fora TO rodando").arg(tabela));
    EXPECT_TRUE(linha.esperar([](const QJsonObject &l) { return l[u"falha"].toString().isEmpty(); }));
}

TEST_P(PainelHttpTest, ARunningLineWithNoBoxTodayIsFlaggedSilentAfterTheThreshold)
{
    // --silent-after 2 is passed as an extra argument and the threshold under test.
    iniciarPainel({}, {}, 200, {QStringLiteral("--silent-after"), QStringLiteral("2")});
    test::PainelTest::Espectador planta(porta, "/eventos");
    sinal("estacao-2", 2, 1);
    sinal("estacao-3", 3, 0);
    ASSERT_TRUE(planta.esperar([](const QJsonObject &p) { return linhaDe(p, 2)[u"rodando"].toBool(); }));
    EXPECT_FALSE(linhaDe(planta.ultimo, 2)[u"silenciosa"].toBool()) << "just started";
    // Its heartbeat is fresh for a while yet; no box comes.
    EXPECT_TRUE(planta.esperar([](const QJsonObject &p) { return linhaDe(p, 2)[u"silenciosa"].toBool(); }));
    // With no box today, silencio_s is null rather than a number.
    EXPECT_TRUE(linhaDe(planta.ultimo, 2)[u"silencio_s"].isNull()) << "no box to count from";
    EXPECT_FALSE(linhaDe(planta.ultimo, 3)[u"silenciosa"].toBool()) << "a stopped line is quiet by choice";
}

TEST_P(PainelHttpTest, AnUnknownLineIsNotFound)
{
    iniciarPainel();
    for (const char *caminho : {"/linha/77", "/eventos/linha/77", "/api/linha/77", "/linha/0", "/eventos/linha/0", "/api/linha/0"})
        EXPECT_EQ(get(caminho).status, 404) << caminho;
    EXPECT_EQ(get("/linha/2").status, 200);
}

TEST_P(PainelHttpTest, ASessionThatCanOnlyReadServesThePlant)
{
    if (GetParam() != test::Backend::Postgres)
        GTEST_SKIP() << "the SQLite file is opened for reading by the panel itself";
    // What a role with default_transaction_read_only, or a standby, gives the panel.
    urlPainel = urlBanco() + (urlBanco().contains(u'?') ? u'&' : u'?')
                + QStringLiteral("options=-c%20default_transaction_read_only%3Don");
    caixa(1, 20.13, haPouco());
    iniciarPainel();
    EXPECT_EQ(get("/api/painel").json()[u"falha"].toString(), QString());
    EXPECT_EQ(linhaDe(get("/api/painel").json(), 1)[u"aceitas"].toInt(), 1);
    EXPECT_EQ(get("/api/linha/1").status, 200);
}

TEST(PainelConfiguracoesTest, TheCheckTakesTheServicesAddressFromItsSettingsFile)
{
    QTemporaryDir pasta;
    const struct {
        const char *nome;
        QByteArray conteudo;
        QString escuta;
    } casos[] = {
        {"set", "# x\nTERVO_PAINEL_DB=sqlite:/x\nTERVO_PAINEL_ENDERECO=0.0.0.0:9191\n", QStringLiteral("0.0.0.0:9191")},
        {"quoted, the last one counts", "TERVO_PAINEL_ENDERECO=1.2.3.4:1\n  TERVO_PAINEL_ENDERECO=\"[::1]:8089\"\n",
         QStringLiteral("[::1]:8089")},
        {"commented out", "#TERVO_PAINEL_ENDERECO=0.0.0.0:9191\n", QString()},
        {"not set", "TERVO_PAINEL_EMPRESA=2\n", QString()},
    };
    for (const auto &caso : casos) {
        QFile f(pasta.filePath(QStringLiteral("painel.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(caso.conteudo);
        f.close();
        EXPECT_EQ(painel::escutaDasConfiguracoes(f.fileName()), caso.escuta) << caso.nome;
    }
    EXPECT_EQ(painel::escutaDasConfiguracoes(pasta.filePath(QStringLiteral("nenhum.conf"))), QString());
}
