#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "TcpClient.h"

#include "CaixaString.h"
#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "LogEstacao.h"
#include "RespostasCaixa.h"
#include "TextoPacote.h"
#include "U_ProducaoAutomatizada.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <thread>

using namespace tervo;

TEST(AplipackFraming, MessagesEndAtALineEndWhateverTheReadsCarry)
{
    const struct {
        std::vector<QByteArray> leituras;
        QStringList esperadas;
    } casos[] = {
        {{"AB\r\nCD\r\n"}, {"AB", "CD"}},              // two in one read
        {{"A", "B\r", "\nC", "D\n"}, {"AB", "CD"}},     // split across reads
        {{"\x02" "AB" "\x03" "\x02" "CD" "\x03"}, {"AB", "CD"}},  // STX/ETX framed
        {{"\r\n\r\n  \r\nAB\r\n"}, {"AB"}},             // blank lines are no messages
        {{" AB  \r"}, {"AB"}},
    };
    for (const auto &c : casos) {
        DivisorAplipack d;
        QStringList got;
        for (const QByteArray &l : c.leituras)
            got += d.alimentar(l);
        EXPECT_EQ(got, c.esperadas) << c.leituras.front().toStdString();
        EXPECT_FALSE(d.pendente());
    }
    // Text without an end waits, and is taken whole when the line falls silent.
    DivisorAplipack d;
    EXPECT_TRUE(d.alimentar("CBA100000 00123401024.00").isEmpty());
    EXPECT_EQ(d.esvaziar(), QStringLiteral("CBA100000 00123401024.00"));
    EXPECT_TRUE(d.esvaziar().isEmpty());
    // A peer that never ends a message cannot grow the buffer without bound.
    EXPECT_TRUE(d.alimentar(QByteArray(DivisorAplipack::kMaxPendente + 1, 'x')).isEmpty());
    EXPECT_TRUE(d.descartou());
    EXPECT_TRUE(d.pendente()) << "the overlong message goes on until its end or silence";
    EXPECT_TRUE(d.alimentar("AB\n").isEmpty()) << "the rest of the overlong message";
    EXPECT_EQ(d.alimentar("CD\n"), QStringList{QStringLiteral("CD")});
    EXPECT_TRUE(d.alimentar(QByteArray(DivisorAplipack::kMaxPendente + 1, 'x')).isEmpty());
    EXPECT_TRUE(d.esvaziar().isEmpty()) << "silence ends an overlong message too";
    EXPECT_EQ(d.alimentar("EF\n"), QStringList{QStringLiteral("EF")});
}

TEST(ConveyorFraming, OverlongMessagesAreLostWholeHoweverTheReadsCutThem)
{
    // Found by fuzzing: an overlong message was delivered when it came in one
    // read, and its tail was delivered as a message of its own when it came in two.
    const QByteArray caixa("0000012340000056789R1012%25340g");
    const QByteArray torfresma = QByteArray(DivisorTorfresma::kMaxPendente + 1, 'x') + "g" + caixa;
    const QByteArray aplipack = QByteArray(DivisorAplipack::kMaxPendente + 1, 'x') + "\r\nCBA100000 00123401024.00\r\n";
    for (const qsizetype pedaco : {qsizetype(1), qsizetype(7), qsizetype(1000), qsizetype(1 << 20)}) {
        DivisorTorfresma t;
        DivisorAplipack a;
        QStringList caixas, mensagens;
        for (qsizetype de = 0; de < torfresma.size(); de += pedaco)
            caixas += t.alimentar(torfresma.mid(de, pedaco));
        for (qsizetype de = 0; de < aplipack.size(); de += pedaco)
            mensagens += a.alimentar(aplipack.mid(de, pedaco));
        EXPECT_EQ(caixas, QStringList{QString::fromLatin1(caixa)}) << pedaco;
        EXPECT_EQ(mensagens, QStringList{QStringLiteral("CBA100000 00123401024.00")}) << pedaco;
    }
    // A message of exactly the limit is still a message.
    DivisorTorfresma t;
    EXPECT_EQ(t.alimentar(QByteArray(DivisorTorfresma::kMaxPendente, '1') + "g").size(), 1);
}

TEST(ConveyorFraming, TorfresmaLetsGoOfAMessageTheControllerNeverEnds)
{
    // Silence ends what the "g" did not: the next box is read on its own.
    DivisorTorfresma t;
    EXPECT_TRUE(t.alimentar("0000012340000056789R1012%").isEmpty());
    EXPECT_TRUE(t.pendente());
    EXPECT_EQ(t.tamanhoPendente(), 25);
    EXPECT_EQ(t.esvaziar(), QStringLiteral("0000012340000056789R1012%"));
    EXPECT_FALSE(t.pendente());
    EXPECT_EQ(t.alimentar("0000012340000056791R1012%25340g"), QStringList{QStringLiteral("0000012340000056791R1012%25340g")});
    EXPECT_FALSE(t.pendente());
    // An overlong run is dropped whole, and its end at silence ends the dropping too.
    EXPECT_TRUE(t.alimentar(QByteArray(1 << 20, 'x')).isEmpty());
    EXPECT_TRUE(t.descartou());
    EXPECT_EQ(t.tamanhoPendente(), 1 << 20);
    EXPECT_TRUE(t.esvaziar().isEmpty()) << "nothing of an overlong run is let through";
    EXPECT_EQ(t.alimentar("0000012340000056793R1012%25340g").size(), 1) << "the box after the pause, alone";
    // Without the silence the two still join, as the stream gives no other end.
    EXPECT_TRUE(t.alimentar("0000012340000056795R1012%").isEmpty());
    EXPECT_EQ(t.alimentar("0000012340000056797R1012%25340g"),
              QStringList{QStringLiteral("0000012340000056795R1012%0000012340000056797R1012%25340g")});
}

TEST(ConveyorAnswers, ABoxSentAgainHearsWhatItEarnedOrIsProcessedAgain)
{
    using S = RespostasCaixa::Situacao;
    using V = RespostasCaixa::Vale;
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    RespostasCaixa r;
    EXPECT_EQ(r.tomar(a).situacao, S::Nova);
    EXPECT_EQ(r.tomar(a).situacao, S::EmAndamento) << "sent again while in flight";
    r.responder(a, QStringLiteral("200"), V::Sempre);
    EXPECT_EQ(r.tomar(a).resposta, QStringLiteral("200"));
    // A rejection stands while it is the last box taken, as the controller's re-send of it.
    EXPECT_EQ(r.tomar(b).situacao, S::Nova);
    r.responder(b, QStringLiteral("400: ERROR_0008"), V::EnquantoUltima);
    const RespostasCaixa::Consulta denovo = r.tomar(b);
    EXPECT_EQ(denovo.situacao, S::Respondida);
    EXPECT_EQ(denovo.resposta, QStringLiteral("400: ERROR_0008"));
    EXPECT_EQ(r.tomar(c).situacao, S::Nova);
    r.responder(c, QStringLiteral("400: ERROR_9999"), V::Nunca);
    EXPECT_EQ(r.tomar(b).situacao, S::Nova) << "fed again after another box: looked at anew";
    EXPECT_EQ(r.tomar(c).situacao, S::Nova) << "a passing failure is no verdict";
    r.abandonar(c);
    EXPECT_EQ(r.tomar(c).situacao, S::Nova) << "given up by its run: processed again";
    EXPECT_EQ(r.tomar(a).situacao, S::Respondida) << "a registered box, whatever came since";
    // Bounded: the oldest answers go first, a box answered again keeps its newer answer.
    for (int i = 0; i < RespostasCaixa::kMaxGuardadas; ++i) {
        const QString x = QString::number(i);
        r.tomar(x);
        r.responder(x, QStringLiteral("200"), V::Sempre);
    }
    EXPECT_EQ(r.tomar(a).situacao, S::Nova);
    EXPECT_EQ(r.tomar(QString::number(RespostasCaixa::kMaxGuardadas - 1)).situacao, S::Respondida);
}

TEST(ConveyorAnswers, AnAnswerStandsForARecycleNotForTheDay)
{
    using S = RespostasCaixa::Situacao;
    RespostasCaixa r(std::chrono::milliseconds(200));
    const QString a = QStringLiteral("A");
    r.tomar(a);
    r.responder(a, QStringLiteral("200"), RespostasCaixa::Vale::Sempre);
    EXPECT_EQ(r.tomar(a).situacao, S::Respondida);
    // The same string long after: the database, not the memory, judges it.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.tomar(a).situacao == S::Respondida && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.tomar(a).situacao, S::EmAndamento) << "taken anew, so in flight now";
}

TEST(DevicePackets, ControlCharactersAndBlanksAreTrimmedAtBothEnds)
{
    EXPECT_EQ(apararPacote(QStringLiteral("\x02S010050\x03")), QStringLiteral("S010050"));
    EXPECT_EQ(apararPacote(QString::fromLatin1("\0\r\n 0000030030000070001R1012% \x7f", 30)),
              QStringLiteral("0000030030000070001R1012%"));
    EXPECT_EQ(apararPacote(QStringLiteral("A\x02" "B")), QStringLiteral("A\x02" "B")) << "only the ends";
    EXPECT_EQ(apararPacote(QStringLiteral("\x02\x03")), QString());
}

namespace {

/// The demo's conveyor line; each test starts the station when its line is set.
class ChannelTest : public test::EstacaoTorfresmaTest {
protected:
    void start() { iniciarEstacao(); }
};

QByteArray lerAte(test::TcpClient &c, int bytes)
{
    QByteArray got;
    test::pumpUntil([&] {
        got += c.receive(10);
        return got.size() >= bytes;
    });
    return got;
}

/// An Aplipack message for the demo's pre-label A1000nn (products 1234 and 2002 in turn).
QByteArray mensagemAplipack(int i)
{
    return toCp1252(QStringLiteral("CB%1 %2%3 %4")
                        .arg(QStringLiteral("A%1").arg(100000 + i))
                        .arg(i % 2 == 0 ? 1234 : 2002, 6, 10, QLatin1Char('0'))
                        .arg(12, 3, 10, QLatin1Char('0'))
                        .arg(25.34, 5, 'f', 2));
}

} // namespace

TEST_P(ChannelTest, TorfresmaAnswersTheConnectionThatSentTheBox)
{
    start();
    // Two live connections from two loopback hosts: the answer goes to the one that sent.
    test::TcpClient primeira(port, 5000, "127.0.0.1");
    test::TcpClient segunda(port, 5000, "127.0.0.2");
    ASSERT_TRUE(primeira.connected() && segunda.connected());
    segunda.send("0000012340000056789R1012%25340g");
    EXPECT_EQ(lerAte(segunda, 17), QByteArray("200: Transa\xe7\xe3o OK"));
    primeira.send("0000012340000056791R1012%25340g");
    EXPECT_EQ(lerAte(primeira, 17), QByteArray("200: Transa\xe7\xe3o OK"));
    EXPECT_TRUE(segunda.receive(100).isEmpty()) << "each answer once, to its sender";
    // The controller restarts: its new connection replaces the old one from the same host.
    test::TcpClient nova(port, 5000, "127.0.0.1");
    ASSERT_TRUE(nova.connected());
    ASSERT_TRUE(test::pumpUntil([&] { return primeira.receive(10).isNull() && !primeira.send("x"); }, 5000))
        << "the old connection is dropped";
    nova.send("0000012340000056793R1012%25340g");
    EXPECT_EQ(lerAte(nova, 17), QByteArray("200: Transa\xe7\xe3o OK"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 3);
}

TEST_P(ChannelTest, TorfresmaTakesItsControllerByHostName)
{
    // Plants name the controller as their hosts file does; the peer shows only its address.
    exec(QStringLiteral("update tervo_pcp.linha_producao set host_automatizacao = 'localhost' where id_linha_producao = 1"));
    start();
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    controlador.send("0000012340000056789R1012%25340g");
    EXPECT_EQ(lerAte(controlador, 17), QByteArray("200: Transa\xe7\xe3o OK"));
}

TEST_P(ChannelTest, TorfresmaRepeatsTheAnswerOfABoxSentAgain)
{
    start();
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    controlador.send("0000012340000056789R1012%25340g");
    EXPECT_EQ(lerAte(controlador, 17), QByteArray("200: Transa\xe7\xe3o OK"));
    // The controller missed the answer and sends the same box: same answer, no second entry.
    controlador.send("0000012340000056789R1012%25340g");
    EXPECT_EQ(lerAte(controlador, 17), QByteArray("200: Transa\xe7\xe3o OK"));
    controlador.send("0000012340000099999R1012%25340g");
    const QByteArray rejeitada = lerAte(controlador, 10);
    EXPECT_TRUE(rejeitada.startsWith("400: ERROR_0004")) << rejeitada.toStdString();
    controlador.send("0000012340000099999R1012%25340g");
    EXPECT_EQ(lerAte(controlador, rejeitada.size()), rejeitada);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")), 2);
}

TEST_P(ChannelTest, AplipackBurstsSplitsAndReconnectsLoseNoBox)
{
    QTcpServer controlador;
    ASSERT_TRUE(controlador.listen(QHostAddress::LocalHost, 0));
    exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Aplipack', "
                        "host_automatizacao = '127.0.0.1', port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(controlador.serverPort())}});
    start();
    ASSERT_TRUE(test::pumpUntil([&] { return controlador.hasPendingConnections(); }, 5000));
    QTcpSocket *estacao = controlador.nextPendingConnection();
    const auto enviar = [&](QTcpSocket *s, const QByteArray &dados) {
        s->write(dados);
        s->flush();
    };
    // A box is done once its production row is there (written after its lot entry).
    const auto registradas = [&] {
        return count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica "
                                    "where mensagem_erro = 'Gerado Lote Entrada'"));
    };
    // Six messages 10 ms apart.
    for (int i = 0; i < 6; ++i) {
        enviar(estacao, mensagemAplipack(i) + "\r\n");
        test::pumpUntil([] { return false; }, 10);
    }
    // Two in one write, and one split across two writes.
    enviar(estacao, mensagemAplipack(6) + "\r\n" + mensagemAplipack(7) + "\r\n");
    const QByteArray partida = mensagemAplipack(8) + "\r\n";
    enviar(estacao, partida.left(10));
    test::pumpUntil([] { return false; }, 30);
    enviar(estacao, partida.mid(10));
    ASSERT_TRUE(test::pumpUntil([&] { return registradas() == 9; }, 30000)) << registradas();
    // The controller drops the connection; the station comes back by itself.
    estacao->abort();
    ASSERT_TRUE(test::pumpUntil([&] { return controlador.hasPendingConnections(); }, 15000));
    estacao = controlador.nextPendingConnection();
    enviar(estacao, mensagemAplipack(9) + "\r\n");
    ASSERT_TRUE(test::pumpUntil([&] { return registradas() == 10; }, 20000));
    EXPECT_EQ(count(QStringLiteral("select count(distinct id_pre_etiqueta) from tervo_pcp.producao_automatica "
                                   "where mensagem_erro = 'Gerado Lote Entrada'")),
              10)
        << "each box registered once";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 10);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")), 10) << "and none rejected";
}


TEST_P(ChannelTest, AConveyorThatCannotBeOpenedIsToldAndTheRunDoesNotPretend)
{
    // Torfresma: the controller's port is taken by another program.
    QTcpServer ocupante;
    ASSERT_TRUE(ocupante.listen(QHostAddress::Any, port));
    window = std::make_unique<TF_ProducaoAutomatizada>();
    window->show();
    ASSERT_TRUE(window->selecionarLinha(1));
    QString aviso;
    {
        test::ModalCloser fechar([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                aviso = box->text();
        });
        window->btnInicio->click();
    }
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Não foi possível abrir a porta de comunicação \""))) << aviso.toStdString();
    EXPECT_EQ(window->btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(window->threadAtual(), nullptr);
    ocupante.close();
    window.reset();

    // Aplipack: nobody listens yet; the operator is warned with the configured port,
    // the status line says so, and the run connects once the controller is up.
    const quint16 aplipack = test::closedPort();
    exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = 'Aplipack', "
                        "host_automatizacao = '127.0.0.1', port_automatizacao = :p where id_linha_producao = 1"),
         {{QStringLiteral("p"), int(aplipack)}});
    window = std::make_unique<TF_ProducaoAutomatizada>();
    window->show();
    ASSERT_TRUE(window->selecionarLinha(1));
    aviso.clear();
    {
        test::ModalCloser fechar([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                aviso = box->text();
        });
        window->btnInicio->click();
    }
    EXPECT_TRUE(aviso.contains(QStringLiteral(":%1\"").arg(aplipack))) << aviso.toStdString();
    EXPECT_TRUE(test::pumpUntil([&] { return window->edtprogresso->text().contains(QStringLiteral("sem conexão")); }, 5000))
        << window->edtprogresso->text().toStdString();
    QTcpServer controlador;
    ASSERT_TRUE(controlador.listen(QHostAddress::LocalHost, aplipack));
    EXPECT_TRUE(test::pumpUntil([&] { return controlador.hasPendingConnections(); }, 15000));
    EXPECT_TRUE(test::pumpUntil([&] { return window->edtprogresso->text().startsWith(QStringLiteral("ERP Disponível")); }, 5000));
}

TEST_P(ChannelTest, TorfresmaLetsGoOfAMessageWithoutItsGAndReadsTheBoxAfterAPauseAlone)
{
    LogEstacao::Opcoes o;
    o.pasta = tempDir.filePath(QStringLiteral("log"));
    LogEstacao log(o);
    const auto noLog = [&](const QString &texto) {
        QFile f(log.arquivo());
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(texto);
    };
    start();
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    // A weighing sent without its weight: once the controller falls silent it is
    // answered as a box without weight, on its own.
    EXPECT_EQ(answer(controlador, "0000012340000056789R1012%"), QStringLiteral("400: ") + textoErro(ErroEsteira::E0002));
    EXPECT_EQ(answer(controlador, "0000012340000056791R1012%25340g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica where mensagem_erro like 'ERROR_0002%'"))
                  .toString(),
              QStringLiteral("0000012340000056789R1012%"));
    // A box written in two pieces, the second held back as a network's delayed
    // acknowledgement holds it, is still one box, answered once.
    controlador.send("0000012340000056795R1012%25");
    QElapsedTimer pausa;
    pausa.start();
    test::pumpUntil([&] { return pausa.hasExpired(300); });
    EXPECT_EQ(answer(controlador, "340g"), QStringLiteral("200: Transação OK"));
    EXPECT_TRUE(controlador.receive(300).isEmpty()) << "no second answer";
    // A run of 1 MiB without a "g" is let go with a trace; the box after the pause is read alone.
    std::atomic<bool> enviado{false};
    std::thread remetente([&] {
        controlador.send(QByteArray(1 << 20, 'x'));
        enviado = true;
    });
    const bool largado = test::pumpUntil(
        [&] { return enviado && noLog(QStringLiteral("Torfresma: 1048576 bytes sem \"g\" descartados")); });
    remetente.join();
    ASSERT_TRUE(largado);
    EXPECT_TRUE(controlador.receive(50).isEmpty()) << "no answer for what was no box";
    EXPECT_EQ(answer(controlador, "0000012340000056793R1012%25340g"), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, ChannelTest, TERVO_BACKENDS);
