// The database connection failing in transit, through a proxy between the
// station and the server: a COMMIT whose answer is lost, an idle session
// dropped, and an outage whose kept rejected rows meet one the server refuses.
#include "LinhaTorfresma.h"
#include "TcpProxy.h"

#include "ErrosEsteira.h"
#include "PostgresBackend.h"

#include <QUrl>

using namespace tervo;

namespace {

QByteArray caixa(int preEtiqueta, int gramas = 25340)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%")
                    + QString::number(gramas) + u'g');
}

/// The demo line on PostgreSQL, its database connection through `rede`.
class TransitFaultTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        if (GetParam() != test::Backend::Postgres)
            GTEST_SKIP() << "a connection lost in transit is a server's";
        EstacaoTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        QUrl servidor(url());
        rede = std::make_unique<test::TcpProxy>(quint16(servidor.port(5432)));
        servidor.setPort(rede->port());
        database->attachBackend(db::PostgresBackend::open(servidor.toString()));
    }
    /// A count that waits out the station's reconnection instead of failing on it.
    int contar(const QString &sql)
    {
        try {
            return count(sql);
        } catch (const std::exception &) {
            return -1;
        }
    }

    std::unique_ptr<test::TcpProxy> rede;  // outlives the window and the database that use it
};

} // namespace

TEST_P(TransitFaultTest, ABoxWhoseCommitAnswerIsLostIsCancelledNotCounted)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), QStringLiteral("200: Transação OK"));

    rede->cutAfter("COMMIT");
    const QString resposta = answer(controller, caixa(56790));
    ASSERT_TRUE(rede->cut()) << "the box's COMMIT went through the proxy";
    EXPECT_TRUE(resposta.startsWith(QStringLiteral("400: ERROR_9999"))) << resposta.toStdString();

    // Once the station is connected again, its kept rejected row comes with the
    // cancellation of the lot entry the server did make.
    EXPECT_TRUE(test::pumpUntil(
        [&] { return contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso")) == 1; }, 30000));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1) << "only the box answered 200";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro like 'ERROR_9999%'")), 1);
    // And the line goes on.
    EXPECT_EQ(answer(controller, caixa(56791)), QStringLiteral("200: Transação OK"));
}

TEST_P(TransitFaultTest, ABoxWhoseCommitAnswerWasLostIsRegisteredWhenFedAgain)
{
    // Lots without samples: the box's weight and label sequence go into the day's lot.
    exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 1000, "
                        "tempo_parada_lote = 1, utiliza_coleta_lote = 0, controle_lote_por_op = 0"));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), QStringLiteral("200: Transação OK"));
    const double pesoLote = scalar(QStringLiteral("select peso_produzido from tervo_pcp.lote_separacao")).toDouble();

    rede->cutAfter("COMMIT");
    EXPECT_TRUE(answer(controller, caixa(56791)).startsWith(QStringLiteral("400: ERROR_9999")));
    ASSERT_TRUE(rede->cut());
    ASSERT_TRUE(test::pumpUntil(
        [&] { return contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso")) == 1; }, 30000));
    // Cancelled whole: the lot and the pre-label are as the box found them.
    EXPECT_NEAR(scalar(QStringLiteral("select peso_produzido from tervo_pcp.lote_separacao")).toDouble(), pesoLote, 1e-6);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta where id_pre_etiqueta = 56791 "
                                    "and id_lote_separacao is null and peso_liquido is null")),
              1);

    // Weighed again, so not the controller re-sending the string it lost the answer to.
    EXPECT_EQ(answer(controller, caixa(56791, 25310)), QStringLiteral("200: Transação OK")) << "fed again";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2);
    EXPECT_NEAR(scalar(QStringLiteral("select peso_produzido from tervo_pcp.lote_separacao")).toDouble(),
                scalar(QStringLiteral("select sum(peso) from tervo_pcp.lote_entrada")).toDouble(), 1e-6);
    EXPECT_EQ(contar(QStringLiteral("select sequencia_etiqueta from tervo_pcp.pre_etiqueta where id_pre_etiqueta = 56791")),
              2);
}

TEST_P(TransitFaultTest, ACancellationKeptThroughAnOutageOutlivesAStopAndTheBoxIsRegisteredWhenFedAgain)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(answer(controller, caixa(56789)), QStringLiteral("200: Transação OK"));

    // The COMMIT is made, its answer lost, and the server stays out of reach:
    // the box's cancellation waits with its rejected row.
    rede->cutAfter("COMMIT", true);
    EXPECT_TRUE(answer(controller, caixa(56791)).startsWith(QStringLiteral("400: ERROR_9999")));
    ASSERT_TRUE(rede->cut());
    // The operator stops the line in the outage and starts it once the server is back.
    window->btnInicio->click();
    ASSERT_TRUE(test::pumpUntil([&] { return window->btnInicio->text() != QLatin1String("Parar"); }, 30000));
    rede->refuse(false);
    // Once the station's session is back (its reconnection backs off while refused).
    ASSERT_TRUE(test::pumpUntil([&] { return contar(QStringLiteral("select count(*) from dual")) == 1; }, 30000));
    window->btnInicio->click();
    ASSERT_TRUE(test::pumpUntil([&] { return window->btnInicio->text() == QLatin1String("Parar"); }, 30000));
    EXPECT_TRUE(test::pumpUntil(
        [&] { return contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso")) == 1; }, 30000))
        << "the new run makes the cancellation the ended one kept";
    test::TcpClient outra(port);
    ASSERT_TRUE(outra.connected());
    EXPECT_EQ(answer(outra, caixa(56791, 25310)), QStringLiteral("200: Transação OK")) << "fed again";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada l where not exists "
                                    "(select 1 from tervo_pcp.lote_entrada_nao_impresso n "
                                    "where n.id_lote_entrada = l.id_lote_entrada)")),
              2);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica "
                                    "where mensagem_erro like 'ERROR_9999%'")),
              1);
}

TEST_P(TransitFaultTest, ASessionDroppedWhileIdleIsOpenedAgainForTheNextBox)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    const int refrescos = window->atualizacoesMonitor();
    EXPECT_EQ(answer(controller, caixa(56789)), QStringLiteral("200: Transação OK"));
    // Once the monitor has read the box, nothing uses the session until the next box.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return window->atualizacoesMonitor() > refrescos && !window->atualizacaoPendente(); }));
    ASSERT_TRUE(rede->cutAll());
    EXPECT_EQ(answer(controller, caixa(56790)), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2);
}

TEST_P(TransitFaultTest, ARowTheServerRefusesDoesNotTakeTheOtherKeptRowsWithIt)
{
    // The server refuses the first box's row for good (a constraint added since, say).
    database->executeScript(QStringLiteral("create function tervo_pcp.recusa_caixa() returns trigger language plpgsql as $$ begin "
                        "if new.string_plc like '%0000099998%' then raise exception 'recusada'; end if; "
                        "return new; end $$"));
    database->executeScript(QStringLiteral("create trigger recusa_caixa before insert on tervo_pcp.producao_automatica "
                        "for each row execute function tervo_pcp.recusa_caixa()"));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    rede->refuse(true);
    EXPECT_TRUE(answer(controller, caixa(99998)).startsWith(QStringLiteral("400: ERROR_9999")));
    EXPECT_TRUE(answer(controller, caixa(56790)).startsWith(QStringLiteral("400: ERROR_9999")));
    rede->refuse(false);
    const QString linhaDaOutra =
        QStringLiteral("select count(*) from tervo_pcp.producao_automatica where string_plc like '%0000056790%'");
    EXPECT_TRUE(test::pumpUntil([&] { return contar(linhaDaOutra) == 1; }, 30000)) << contar(linhaDaOutra);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransitFaultTest, TERVO_BACKENDS);
