#include "HostEstacao.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <thread>

using namespace tervo;

namespace {

/// Two stations (two host programs) on two Torfresma lines of one database,
/// filling the same product's lots at the same time.
class MultiStationTest : public test::HostEstacaoTest {
protected:
    void SetUp() override
    {
        HostEstacaoTest::SetUp();
        // A skipped base fixture leaves no database to set up, so nothing below may run.
        if (IsSkipped())
            return;
        portas[0] = test::closedPort();
        portas[1] = test::closedPort();
        // Both stations print to the one TcpSink, whose url becomes the first printer port of the
        // scale parameters.
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set porta_impressora_1 = :p"),
             {{QStringLiteral("p"), printer.url()}});
        exec(QStringLiteral("update tervo_pcp.linha_producao set port_automatizacao = :p where id_linha_producao = 1"),
             {{QStringLiteral("p"), int(portas[0])}});
        // Line 4: a second conveyor like line 1, with its own order and pre-labels.
        exec(QStringLiteral(
                 "insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, "
                 "codigo_almoxarifado_producao, fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, "
                 "codigo_fabrica, desativar_controle_pc_produz, permite_selecionar_op, id_layout_pre_etq_erro, "
                 "imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao) "
                 "values (4, 1, 'DESOSSA 04 - ESTEIRA TORFRESMA', 1, 3, 'Torfresma', 1, 'D', '8', 0, 0, 2, 0, 3000, "
                 "'127.0.0.1', :p)"),
             {{QStringLiteral("p"), int(portas[1])}});
        exec(QStringLiteral("insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, "
                            "id_linha_producao) select 10 + id_usuario_linha_producao, usuario, 4 "
                            "from tervo_pcp.usuario_linha_producao where id_linha_producao = 1"));
        exec(QStringLiteral("insert into tervo_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, "
                            "id_processo, sequencia, pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, "
                            "codigo_almoxarifado) values (4, 4, 1, 1, 'A', 'M', 'A', 1, 3)"));
        exec(QStringLiteral("insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, "
                            "data_programacao, situacao, prioridade, descricao) "
                            "select 1004, codigo_empresa, 4, data_programacao, situacao, prioridade, 'OP linha 04' "
                            "from tervo_pcp.tabela_pcp where id_tabela_pcp = 1001"));
        exec(QStringLiteral("insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
                            "situacao, prioridade, id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, "
                            "qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, dias_validade, id_idioma, "
                            "id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado) "
                            "values (2004, 1004, 101, 'A', 1, 1, 5000, 'P', 1, 40, 0, 0, 90, 14, 1, 9001, 'P', 3)"));
        exec(QStringLiteral("update tervo_pcp.pre_etiqueta set id_linha_producao = 4 "
                            "where id_pre_etiqueta between 56989 and 57088"));
        // Lots of 100 kg (four boxes), no samples: new lots all the time.
        exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 100, "
                            "tempo_parada_lote = 1, utiliza_coleta_lote = 0, controle_lote_por_op = 0"));
    }
    void TearDown() override
    {
        // Any host still running is killed and given up to 5 s to exit, so no station process
        // outlives the test.
        for (QProcess &h : hosts) {
            if (h.state() != QProcess::NotRunning) {
                h.kill();
                h.waitForFinished(5000);
            }
        }
        HostEstacaoTest::TearDown();
    }
    // Reads the first column of a query's first row as an int.
    int count(const QString &sql) { return scalar(sql).toInt(); }

    quint16 portas[2] = {};
    test::TcpSink printer;
    QProcess hosts[2];
};

} // namespace

TEST_P(MultiStationTest, TwoStationsFillingTheSameLotsKeepLotSequencesWeightsAndBoxNumbersApart)
{
    constexpr int kCaixas = 16;
    // One after the other: the host's session rows are not yet kept apart per session.
    iniciarHost(hosts[0], 1);
    test::TcpClient primeiro(portas[0], 20000);
    ASSERT_TRUE(primeiro.connected()) << hosts[0].readAll().toStdString();
    iniciarHost(hosts[1], 4);
    test::TcpClient segundo(portas[1], 20000);
    ASSERT_TRUE(segundo.connected()) << hosts[1].readAll().toStdString();
    test::TcpClient *controladores[2] = {&primeiro, &segundo};
    QByteArray respostas[2];
    // Each controller sends its line's burst at once; the stations work side by side.
    const auto controlador = [&](int estacao, int primeira) {
        // Builds all 16 messages into one buffer so the whole burst goes out in a single send.
        // Pre-label numbers step by 2, e.g. 56789, 56791 … 56819 for station 0.
        QByteArray rajada;
        for (int i = 0; i < kCaixas; ++i)
            rajada += QByteArray("00000123400000") + QByteArray::number(primeira + 2 * i) + "R1012%25340g";
        controladores[estacao]->send(rajada);
        QElapsedTimer prazo;
        prazo.start();
        // Reads until 16 replies containing "00: " have arrived or 90 s have passed. "200: "
        // contains that text, so the assertion below then demands that every one be "200: ".
        while (respostas[estacao].count("00: ") < kCaixas && prazo.elapsed() < 90000)
            respostas[estacao] += controladores[estacao]->receive(20);
    };
    // Each thread touches only its own index of controladores and respostas, so the shared
    // captures need no lock.
    std::thread a(controlador, 0, 56789), b(controlador, 1, 56989);
    a.join();
    b.join();
    // On failure the replies and that host's output are printed, to show which station fell short.
    for (int e = 0; e < 2; ++e)
        ASSERT_EQ(respostas[e].count("200: "), kCaixas) << respostas[e].toStdString() << hosts[e].readAll().toStdString();

    // 32 boxes in all must give one lot entry each and 32 distinct box numbers.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 2 * kCaixas);
    EXPECT_EQ(count(QStringLiteral("select count(distinct numero_caixa) from tervo_pcp.lote_entrada")), 2 * kCaixas)
        << "box numbers repeated across stations";
    EXPECT_EQ(count(QStringLiteral("select count(*) from (select data_lote, sequencia_lote from tervo_pcp.lote_separacao "
                                   "group by data_lote, sequencia_lote having count(*) > 1) x")),
              0)
        << "two lots of one day with the same sequence";
    // Every lot's produced weight must equal the sum of the net weights of the pre-labels tied to
    // it, within 0.001.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao l where abs(l.peso_produzido - "
                                   "(select sum(p.peso_liquido) from tervo_pcp.pre_etiqueta p "
                                   "where p.id_lote_separacao = l.id_lote_separacao)) > 0.001")),
              0)
        << "a lot whose produced weight lost a box";
    // 2 × 16 × 24.79 / 100 is about 7.93, so the integer count must be at least 8 lots.
    EXPECT_GE(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao")), 2 * kCaixas * 24.79 / 100);
}

// Runs the suite once per backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, MultiStationTest, TERVO_BACKENDS);
