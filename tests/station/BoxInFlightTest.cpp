// A box in flight where a stop or a recycle meets it, and a box sent again:
// every box hears the answer it earned once, on the connection that sent it
// or on the one that sends it again, and is never registered twice.
#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "LogEstacao.h"
#include "U_ProducaoAutomatizada.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace tervo;

namespace {

const QString aceita = QStringLiteral("200: Transação OK");

QByteArray caixa(int preEtiqueta)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%25340g"));
}

/// The demo line's pre-labels from 56789 carry products 1234 and 2002 in turn.
QByteArray caixaDaVez(int i)
{
    const bool picanha = i % 2 == 0;
    return toCp1252(CompletaZerosEsquerda(picanha ? QStringLiteral("1234") : QStringLiteral("2002"), 9)
                    + CompletaZerosEsquerda(QString::number(56789 + i), 10)
                    + (picanha ? QStringLiteral("R1012%25340g") : QStringLiteral("R1009%21070g")));
}

/// A controller that sends each box and waits for its answer; when its
/// connection closes first (the station stopped or recycled), it connects
/// again and sends the same box again. Blocking: runs on a thread of its own.
class ControladorQueReenvia {
public:
    explicit ControladorQueReenvia(quint16 porta) : m_porta(porta) {}

    /// The answer the box got; `reenvios` counts the times it was sent again.
    QString enviar(const QByteArray &caixa, int &reenvios)
    {
        for (int vez = 0; vez < 20; ++vez) {
            if (!m_conexao || m_conexao->closed())
                m_conexao = std::make_unique<test::TcpClient>(m_porta, 60000);
            if (!m_conexao->connected())
                return {};
            if (vez > 0)
                ++reenvios;
            if (!m_conexao->send(caixa)) {
                m_conexao.reset();
                continue;
            }
            QByteArray resposta = m_conexao->receive(120000, 1);
            // Answers have no end mark: a rejection's text may take another read.
            if (resposta.startsWith("400"))
                resposta += m_conexao->receive(300);
            if (!resposta.isEmpty())
                return fromCp1252(resposta);
            m_conexao.reset();  // closed without an answer
        }
        return {};
    }
    /// What arrived after the last answer (an answer no box was waiting for).
    QByteArray sobra() { return m_conexao ? m_conexao->receive(500) : QByteArray(); }

private:
    quint16 m_porta;
    std::unique_ptr<test::TcpClient> m_conexao;
};

class BoxInFlightTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        EstacaoTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        LogEstacao::Opcoes o;
        o.pasta = tempDir.filePath(QStringLiteral("log"));
        o.tamanhoMaximo = 64 * 1024 * 1024;
        log = std::make_unique<LogEstacao>(o);
    }
    void TearDown() override
    {
        EstacaoTorfresmaTest::TearDown();
        log.reset();
    }
    QStringList linhasDoLog(const QString &contendo) const
    {
        QFile f(log->arquivo());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts).filter(contendo);
    }
    /// The log's lines holding `contendo`, once there is one (a box's line follows its answer).
    int linhasEsperadas(const QString &contendo) const
    {
        test::pumpUntil([&] { return !linhasDoLog(contendo).isEmpty(); });
        return int(linhasDoLog(contendo).size());
    }
    /// Lot entries standing for the pre-label.
    int registradas(int preEtiqueta)
    {
        return count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica pa, tervo_pcp.lote_entrada le "
                                    "where le.id_lote_entrada = pa.id_lote_entrada and pa.id_pre_etiqueta = :p"),
                     {{QStringLiteral("p"), preEtiqueta}});
    }
    /// The box label's layout made one field of `caracteres` characters.
    void etiquetaDeTamanho(int caracteres)
    {
        const QString grande = GetParam() == test::Backend::Postgres
                                   ? QStringLiteral("select repeat('X', %1) grande").arg(caracteres)
                                   : QStringLiteral("select replace(hex(zeroblob(%1)), '00', 'X') grande").arg(caracteres / 2);
        exec(QStringLiteral("update tervo_ven.layout_exp set sql = :s, layout_etiqueta = :z where id_layout_exp = 1"),
             {{QStringLiteral("s"), grande}, {QStringLiteral("z"), QStringLiteral("^XA^FD<<GRANDE>>^FS^XZ")}});
    }
    /// Another session holds the writes the station's boxes need, for longer
    /// than the station waits for them (made short here).
    void segurarEscrita()
    {
        if (GetParam() == test::Backend::Postgres) {
            exec(QStringLiteral("set lock_timeout = '500ms'"));
            outroPg = PQconnectdb(url().toUtf8().constData());
            ASSERT_EQ(PQstatus(outroPg), CONNECTION_OK);
            PQclear(PQexec(outroPg, "begin"));
            PGresult *r = PQexec(outroPg, "lock table tervo_pcp.lote_entrada in exclusive mode");
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(outroPg);
            PQclear(r);
            return;
        }
        exec(QStringLiteral("PRAGMA busy_timeout = 500"));
        ASSERT_EQ(sqlite3_open(url().toUtf8().constData(), &outroSqlite), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(outroSqlite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void soltarEscrita()
    {
        if (outroPg) {
            PQclear(PQexec(outroPg, "commit"));
            PQfinish(std::exchange(outroPg, nullptr));
        }
        if (outroSqlite) {
            sqlite3_exec(outroSqlite, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(std::exchange(outroSqlite, nullptr));
        }
    }

    std::unique_ptr<LogEstacao> log;
    PGconn *outroPg = nullptr;
    sqlite3 *outroSqlite = nullptr;
};

} // namespace

TEST_P(BoxInFlightTest, ARecycleEverySecondLeavesNoBoxUnansweredAndNoneAnsweredTwice)
{
    // Labels that take a while to print, as on a plant's line: most recycles meet a box in flight.
    etiquetaDeTamanho(40000);
    test::TcpSink impressora(0, test::TcpSink::Leitura::Lenta);
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
         {{QStringLiteral("p"), impressora.url()}});
    qputenv("TERVO_RECICLAGEM_SEGUNDOS", "1");
    iniciarEstacao();
    qunsetenv("TERVO_RECICLAGEM_SEGUNDOS");
    // Boxes come one after another until the station has recycled often enough
    // (the demo's orders take some 290 boxes of the two products).
    constexpr int kReciclagens = 10, kMaxCaixas = 280;
    std::atomic<int> reciclagens{0};
    QStringList respostas;
    QByteArray sobra;
    int reenvios = 0;
    std::atomic<bool> fim{false};
    std::thread controlador([&] {
        ControladorQueReenvia c(port);
        for (int i = 0; i < kMaxCaixas && reciclagens < kReciclagens; ++i)
            respostas << c.enviar(caixaDaVez(i), reenvios);
        sobra = c.sobra();
        fim = true;
    });
    QPointer<TThreadLeitura> atual = window->threadAtual();
    const bool terminou = test::pumpUntil(
        [&] {
            if (window->threadAtual() != atual) {
                atual = window->threadAtual();
                ++reciclagens;
            }
            return fim.load();
        },
        600000);
    controlador.join();
    ASSERT_TRUE(terminou);
    EXPECT_GE(reciclagens, kReciclagens) << "the station recycled while the boxes came";
    // Every box answered, each with one "200", and no answer left over for a box not sent.
    const int caixas = int(respostas.size());
    for (int i = 0; i < caixas; ++i)
        EXPECT_EQ(respostas.at(i), aceita) << "box " << i << " of " << caixas;
    EXPECT_TRUE(sobra.isEmpty()) << sobra.toStdString();
    // Each box registered once, none rejected as already used when it was sent again.
    for (int i = 0; i < caixas; ++i)
        EXPECT_EQ(registradas(56789 + i), 1) << "box " << i;
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), caixas);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where id_lote_entrada is null")), 0);
    RecordProperty("caixas", caixas);
    RecordProperty("reenvios", reenvios);
    RecordProperty("nao_entregues", int(linhasDoLog(QStringLiteral("nao-entregue")).size()));
}

TEST_P(BoxInFlightTest, AStopAnswersTheBoxInFlightAndABoxSentAgainHearsTheAnswerItEarned)
{
    // A printer that takes the label only when the test lets it: the box is in
    // flight, registered and waiting for its label, for as long as the test needs.
    etiquetaDeTamanho(65536);
    test::TcpSink impressora(0, test::TcpSink::Leitura::Retida);
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
         {{QStringLiteral("p"), impressora.url()}});
    // Registered, and no answer yet: its label is held.
    const auto emVoo = [&](int pre) { return test::pumpUntil([&] { return registradas(pre) == 1; }); };
    iniciarEstacao();

    // The operator stops while a box is in flight: it is answered on its own connection, then that closes.
    test::TcpClient a(port);
    ASSERT_TRUE(a.connected());
    a.send(caixa(56789));
    ASSERT_TRUE(emVoo(56789));
    EXPECT_TRUE(a.receive(50).isEmpty());
    // The controller does not wait: the next box is read, not yet taken, when the stop comes.
    a.send(caixa(56795));
    ASSERT_TRUE(test::pumpUntil([&] { return window->vRetornossServerAutomatizacao().value() == QString::fromLatin1(caixa(56795)); }));
    window->btnInicio->click();
    ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Iniciar"));
    impressora.liberar();
    QByteArray recebida;
    EXPECT_TRUE(test::pumpUntil([&] {
        recebida += a.receive(10);
        return a.closed();
    })) << "the kept connection closes once answered";
    EXPECT_EQ(fromCp1252(recebida), aceita) << "the box in flight's answer, and none for the box not taken";
    EXPECT_EQ(linhasEsperadas(QStringLiteral("pre-etiqueta=0000056789 codigo=200 resposta=\"200: Transação OK\"")), 1);

    // A recycle while the next box is in flight, whose controller restarted meanwhile:
    // the box sent again on the new run's connection waits for the ending run's answer.
    ASSERT_TRUE(test::pumpUntil([&] { return window->threadAtual() == nullptr; })) << "the stopped run ends";
    impressora.reter();
    window->btnInicio->click();
    // The box not taken is not the new run's: its connection is gone, the controller sends it again.
    EXPECT_EQ(linhasDoLog(QStringLiteral("Torfresma: 1 mensagem(ns) da execução anterior sem resposta descartada(s)")).size(), 1);
    auto b = std::make_unique<test::TcpClient>(port);
    ASSERT_TRUE(b->connected());
    b->send(caixa(56791));
    ASSERT_TRUE(emVoo(56791));
    b.reset();
    ASSERT_TRUE(test::pumpUntil([&] { return linhasDoLog(QStringLiteral("Torfresma: controlador desconectado")).size() == 1; }));
    window->btnInicio->click();
    window->btnInicio->click();
    ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Parar"));
    test::TcpClient c(port);
    ASSERT_TRUE(c.connected());
    c.send(caixa(56791));
    ASSERT_TRUE(test::pumpUntil([&] { return !linhasDoLog(QStringLiteral("Torfresma: caixa reenviada ainda em processamento")).isEmpty(); }));
    impressora.liberar();
    QByteArray paraC;
    EXPECT_TRUE(test::pumpUntil([&] {
        paraC += c.receive(10);
        return paraC.size() >= 17;
    }));
    EXPECT_EQ(fromCp1252(paraC), aceita);
    // The log tells the answer that did not arrive from the one that did.
    EXPECT_EQ(linhasEsperadas(QStringLiteral("pre-etiqueta=0000056791 codigo=200 resposta=- nao-entregue=\"200: Transação OK\"")), 1);
    EXPECT_EQ(linhasEsperadas(QStringLiteral("caixa reenviada pelo controlador: pre-etiqueta=0000056791 resposta=\"200: Transação OK\"")), 1);

    // The first box, answered two runs ago, sent again: its answer, not a second pass.
    EXPECT_EQ(answer(c, caixa(56789)), aceita);
    EXPECT_EQ(registradas(56789), 1);
    EXPECT_EQ(registradas(56791), 1);
    EXPECT_EQ(registradas(56795), 0) << "registered without anyone to hear its answer";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")), 2) << "no box rejected as used";
    EXPECT_TRUE(impressora.waitFor(2));
    EXPECT_EQ(impressora.received().size(), 2) << "each box labelled once";
}

TEST_P(BoxInFlightTest, ABoxSentAgainAfterAPassingDatabaseFailureIsProcessedAgain)
{
    test::ModalCloser closer;  // a monitor refresh meeting the held database may show the error window
    iniciarEstacao();
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    segurarEscrita();
    const QString primeira = answer(controlador, caixa(56789));
    EXPECT_TRUE(primeira.startsWith(QStringLiteral("400: ERROR_9999"))) << primeira.toStdString();
    soltarEscrita();
    // The failure passed: the same box, sent again, is registered, not answered with the stale 400.
    EXPECT_EQ(answer(controlador, caixa(56789)), aceita);
    EXPECT_EQ(registradas(56789), 1);
    // And a box that earned a verdict keeps it when sent again.
    const QString usada = answer(controlador, caixa(56789));
    EXPECT_EQ(usada, aceita);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoxInFlightTest, TERVO_BACKENDS);
