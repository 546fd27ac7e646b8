#include "LinhaLeitorBalanca.h"
#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "PtyPair.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "U_ProducaoAutomatizada.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tervo;

namespace {

/// A box string: product 1-9, pre-label 10-19, "R1", the 3-character piece field, "%", grams, "g".
QByteArray caixa(int produto, int preEtiqueta, const char *pecas, const char *gramas)
{
    // Product and pre-label are zero-padded to 9 and 10 digits, while pieces and grams go in as
    // given so malformed values can be sent. For example caixa(1234, 56801, "012", "25340") gives
    // 000001234, 0000056801, R1, 012, %, 25340 and g joined together.
    return toCp1252(CompletaZerosEsquerda(QString::number(produto), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1")
                    + QLatin1String(pecas) + u'%' + QLatin1String(gramas) + u'g');
}

// The reply expected for a rejection code: "400: " followed by textoErro of the code.
QString rejeitada(ErroEsteira codigo) { return QStringLiteral("400: ") + textoErro(codigo); }
const QString aceita = QStringLiteral("200: Transação OK");

/// The demo's Torfresma line running, its controller on loopback.
class BoxErrorCodesTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        EstacaoTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        iniciarEstacao();
        // A fatal failure while starting leaves no port to connect to.
        if (HasFatalFailure())
            return;
        controller = std::make_unique<test::TcpClient>(port);
        ASSERT_TRUE(controller->connected());
    }
    void TearDown() override
    {
        // The controller connection is closed before the base fixture tears the station down.
        controller.reset();
        EstacaoTorfresmaTest::TearDown();
    }

    /// Sends one box and gives the station's first answer to it.
    QString answer(const QByteArray &box) { return EstacaoTorfresmaTest::answer(*controller, box); }

    /// Sends one box and gives its "400" answer (after a "200" when the box was registered first).
    QString rejection(const QByteArray &box)
    {
        // Reads until "400: " appears and drops anything before it, such as a 200 for a box
        // registered first; the bytes are decoded from CP1252.
        controller->send(box);
        QByteArray got;
        test::pumpUntil([&] {
            got += controller->receive(10);
            return got.contains("400: ");
        });
        return fromCp1252(got.mid(got.indexOf("400: ")));
    }

    /// The database's own name of a table (SQLite keeps the schema in the name).
    QString tabela(const char *nome) const
    {
        // On SQLite the schema-qualified name is quoted as one identifier, for example
        // "tervo_pcp.item_tabela_pcp"; other backends take it as it is.
        return GetParam() == test::Backend::Sqlite ? u'"' + QLatin1String(nome) + u'"' : QLatin1String(nome);
    }

    std::unique_ptr<test::TcpClient> controller;
};

} // namespace

// The cases run in order on one station: each may run its set-up SQL, then its box must get
// exactly its code and one producao_automatica row with that text.
TEST_P(BoxErrorCodesTest, EachCheckRejectsWithItsCodeAndWritesNothingElse)
{
    const struct {
        const char *preparo;  // statements separated by ";"
        QByteArray box;
        ErroEsteira codigo;
    } cases[] = {
        {"", caixa(3003, 56801, "012", "25340"), ErroEsteira::E0006},  // no order of line 1 makes product 3003
        {"", caixa(1234, 56802, "012", "45000"), ErroEsteira::E0009},  // 44.45 kg net, over 1.7 x 25 kg
        {"", caixa(1234, 56803, "01x", "25340"), ErroEsteira::E0010},  // a piece count that is no number
        {"", caixa(1234, 56804, "000", "25340"), ErroEsteira::E0011},  // 0 pieces, under the item's 1
        {"insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, "
         "data_criacao) values (90001, 'M900001', 3, 101, 'N', sysdate)",
         caixa(1234, 90001, "012", "25340"), ErroEsteira::E0014},  // a pre-label of the manual line
        {"insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, "
         "prioridade, id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, "
         "dias_validade, id_idioma, id_layout_exp, operacao, codigo_almoxarifado) "
         "values (2004, 1001, 103, 'A', 3, 1, 400, 'U', 1, 40, 60, 14, 1, 'P', 3)",
         caixa(3003, 56805, "012", "12000"), ErroEsteira::E0015},  // 11.95 kg net, standard 10 +- 0.3
        {"update tervo_pec.destino_abate set utiliza_controle_peca = 1",
         caixa(1234, 56806, "012", "25340"), ErroEsteira::E0017},  // no carcass entered the order: no piece left
        {"update tervo_pec.destino_abate set utiliza_controle_peca = 0, utiliza_separacao_lote = 1, "
         "controle_lote_por_op = 1, qtde_maxima_kg_lote = 10, tempo_parada_lote = 1",
         caixa(1234, 56807, "012", "25340"), ErroEsteira::E0021},  // 24.79 kg into an order of 10 kg
        {"update tervo_pec.destino_abate set qtde_maxima_kg_lote = 1000;"
         "insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao, situacao, "
         "prioridade, descricao) values (1003, 1, 1, trunc(sysdate), 'A', 2, 'OP iniciada');"
         "insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, "
         "prioridade, id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, "
         "dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado) "
         "values (2005, 1003, 101, 'A', 1, 1, 5000, 'P', 1, 40, 90, 14, 1, 9001, 'P', 3);"
         "update tervo_pcp.pre_etiqueta set id_lote_separacao = 999, peso_liquido = 20, id_tabela_pcp = 1003 "
         "where id_pre_etiqueta = 57001",
         caixa(1234, 56808, "012", "25340"), ErroEsteira::E0022},  // order 1003 of the destination has 980 kg left
    };
    for (const auto &c : cases) {
        // SkipEmptyParts turns an empty preparo into no statements at all.
        for (const QString &sql : QString::fromUtf8(c.preparo).split(u';', Qt::SkipEmptyParts))
            exec(sql);
        // ERROR_0022's text carries the order and the kg left: 1000 kg allowed less the 20 kg
        // already in order 1003 gives 980.
        const QString esperado =
            c.codigo == ErroEsteira::E0022
                ? QStringLiteral("400: ") + textoErro0022(QStringLiteral("1003"), 980)
                : rejeitada(c.codigo);
        EXPECT_EQ(answer(c.box), esperado) << c.box.toStdString();
        // mid(5) drops "400: " to match the stored mensagem_erro.
        EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro = :m"),
                  {{QStringLiteral("m"), esperado.mid(5)}}),
                  1)
            << c.box.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    // Every case is refused before lot separation writes anything.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_separacao")), 0) << "rejected before any lot";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta where id_lote_separacao is not null")), 1)
        << "only the fixture's pre-label of order 1003";
    EXPECT_TRUE(window->threadAtual() && !window->threadAtual()->terminada()) << "the station goes on";
}

TEST_P(BoxErrorCodesTest, RemainingPiecesCountTheProductsGroupToo)
{
    // 2 heads entered order 1001 for item 2001, factor 3: 6 pieces. Another product of
    // the same group already boxed 3 pieces (1 head at its item's factor 3), so 3 are left.
    for (const char *sql : {
             "update tervo_pec.destino_abate set utiliza_controle_peca = 1, modelo_rastreabilidade = 'S'",
             "update tervo_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 3 where id_item_tabela_pcp in (2001, 2002)",
             "update tervo_ven.produto set id_grupo = 9 where sequencial_produto in (101, 102)",
             "insert into tervo_pec.registro_abate (id_registro_abate, resultado_classificacao) values (1, 'EX')",
             "insert into tervo_pec.registro_abate (id_registro_abate, resultado_classificacao) values (2, 'EX')",
             "insert into tervo_pec.ordem_compra_gado (id_ordem_compra_gado, lote_abate, data_abate, codigo_empresa) "
             "select 1, 77, data_programacao, 1 from tervo_pcp.tabela_pcp where id_tabela_pcp = 1001",
             "insert into tervo_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, id_linha_producao, "
             "id_item_tabela_pcp, lote_abate) values (1, 1, 3, 2001, 77)",
             "insert into tervo_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, id_linha_producao, "
             "id_item_tabela_pcp, lote_abate) values (2, 2, 3, 2001, 77)",
             "insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, sequencial_produto, "
             "quantidade) values (900001, 1001, 2002, 102, 3)",
         })
        exec(QString::fromUtf8(sql));
    // Each accepted box uses up its pieces: 6 - 3 from the other product leaves 3, and after the
    // 3-piece box 3 - 3 leaves 0.
    EXPECT_EQ(answer(caixa(1234, 56820, "004", "25340")), rejeitada(ErroEsteira::E0017)) << "4 pieces, 3 left";
    EXPECT_EQ(answer(caixa(1234, 56821, "003", "25340")), aceita);
    EXPECT_EQ(answer(caixa(1234, 56822, "001", "25340")), rejeitada(ErroEsteira::E0017)) << "none left";
}

TEST_P(BoxErrorCodesTest, AnOrderRowWithoutTheProductsItemOrWithAClosedItemIsNoOrder)
{
    // Reprocessing lines keep the order chosen for the box before (line 2 here).
    ASSERT_EQ(answer(caixa(1234, 56789, "012", "25340")), aceita);
    exec(QStringLiteral("update tervo_pcp.linha_producao set tipo_processo = 'RE' where id_linha_producao = 2"));
    // The kept row is order 1001 with the item of product 1234: none for 2002.
    EXPECT_EQ(answer(caixa(2002, 70001, "012", "20340")), rejeitada(ErroEsteira::E0006));
    // With item 2001 closed, the kept order row carries a closed item, which gives ERROR_0016.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'C' where id_item_tabela_pcp = 2001"));
    EXPECT_EQ(answer(caixa(1234, 70002, "012", "25340")), rejeitada(ErroEsteira::E0016));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1) << "only the first box";
}

TEST_P(BoxErrorCodesTest, WeightsAndPieceCountsThatAreNoPlainNumbersAreNoReading)
{
    // With no minimum, a piece count read as 0 would pass.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set qtd_minima_pecas = 0 where id_item_tabela_pcp = 2001"));
    const struct {
        const char *pecas, *gramas;
        ErroEsteira codigo;
    } cases[] = {
        {"012", "nan", ErroEsteira::E0002},    {"012", "inf", ErroEsteira::E0002},
        {"012", "-25340", ErroEsteira::E0002}, {"012", "+25340", ErroEsteira::E0002},
        {"012", "2534e1", ErroEsteira::E0002}, {"012", "25.340", ErroEsteira::E0002},
        {"012", "25 340", ErroEsteira::E0002}, {"012", "2,534,0", ErroEsteira::E0002},
        {"0ab", "25340", ErroEsteira::E0010},  {"0-1", "25340", ErroEsteira::E0010},
        {"0+1", "25340", ErroEsteira::E0010},  {"01e", "25340", ErroEsteira::E0010},
        {"0 ,", "25340", ErroEsteira::E0010},
    };
    // Each case takes the next pre-label, so no box is refused for a reused one.
    int pre = 56801;
    for (const auto &c : cases) {
        const QByteArray box = caixa(1234, pre++, c.pecas, c.gramas);
        EXPECT_EQ(answer(box), rejeitada(c.codigo)) << box.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    // A plain weight with a decimal comma still passes.
    EXPECT_EQ(answer(caixa(1234, pre, "012", "25340,5")), aceita);
    // 25340,5 g is 25.3405 kg; less the 0.55 kg box that gives 24.7905.
    EXPECT_NEAR(scalar(QStringLiteral("select peso from tervo_pcp.lote_entrada")).toDouble(), 24.7905, 1e-9);
}

TEST_P(BoxErrorCodesTest, NoSpacingBetweenSamplesMeansNoSpacedSample)
{
    // Spaced sampling on, with first and last off: one spaced sample (no spacing) or none at all.
    for (const int espacadas : {1, 0}) {
        // Lots up to 200 kg keep both boxes of a pass in one lot; :n sets how many spaced samples
        // are taken.
        exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 200, "
                            "tempo_parada_lote = 1, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 0, "
                            "coleta_ultima_caixa_lote = 0, coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = :n"),
             {{QStringLiteral("n"), espacadas}});
        // Pre-labels are 56789 + 2 * (2n + i): 56793 and 56795 when n is 1, then 56789 and 56791
        // when n is 0.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(answer(caixa(1234, 56789 + 2 * (2 * espacadas + i), "012", "25340")), aceita) << espacadas;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta where amostra = 'S'")), 0);
    // All four accepted boxes were put into lots, and none was marked as a sample.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta where id_lote_separacao is not null")), 4);
}

TEST_P(BoxErrorCodesTest, TheLabelHasTheItemsSlaughterDateOrNone)
{
    // The label prints the slaughter date, or 31/12/1999 when the record has none.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set data_validade = :d where id_item_tabela_pcp = 2002"),
         {{QStringLiteral("d"), QDateTime(QDate(1999, 12, 31), QTime(0, 0))}});
    // Layout 1's query formats :DATA_ABATE, or item 2002's data_validade if it is null, as
    // DD/MM/YYYY in the abate column, which the template prints after ABATE.
    exec(QStringLiteral("update tervo_ven.layout_exp set sql = :s, layout_etiqueta = :z where id_layout_exp = 1"),
         {{QStringLiteral("s"), QStringLiteral("select to_char(nvl(:DATA_ABATE, i.data_validade), 'DD/MM/YYYY') abate "
                                               "from tervo_pcp.item_tabela_pcp i where i.id_item_tabela_pcp = 2002")},
          {QStringLiteral("z"), QStringLiteral("^XA^FDABATE <<ABATE>>^FS^XZ")}});
    ASSERT_EQ(answer(caixa(1234, 56789, "012", "25340")), aceita);
    ASSERT_TRUE(printer.waitFor(1));
    EXPECT_TRUE(printer.received().last().contains("ABATE 31/12/1999")) << printer.received().last().toStdString();
    // Setting item 2001's data_abate gives the next box a date of its own on the label.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set data_abate = :d where id_item_tabela_pcp = 2001"),
         {{QStringLiteral("d"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))}});
    ASSERT_EQ(answer(caixa(1234, 56791, "012", "25340")), aceita);
    ASSERT_TRUE(printer.waitFor(2));
    EXPECT_TRUE(printer.received().last().contains("ABATE 05/03/2024")) << printer.received().last().toStdString();
}

TEST_P(BoxErrorCodesTest, ALabelThatCannotBeAssembledRejectsTheBoxAndTheStationGoesOn)
{
    // The layout choice reads a column that is gone for a moment.
    const QString item = tabela("tervo_pcp.item_tabela_pcp");
    // Renaming id_layout_reprocesso makes the layout choice fail while the box is being labelled;
    // tabela quotes the name on SQLite.
    database->executeScript(QStringLiteral("ALTER TABLE %1 RENAME COLUMN id_layout_reprocesso TO sem_layout").arg(item));
    controller->send(caixa(1234, 56789, "012", "25340"));
    QByteArray got;
    test::pumpUntil([&] {
        got += controller->receive(10);
        return got.contains("400: ");
    });
    // No label, so no "200": the box is rejected and its lot entry cancelled as a print that failed.
    EXPECT_EQ(fromCp1252(got), rejeitada(ErroEsteira::E9992));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 0);
    // The cancelled entry is kept in lote_entrada_nao_impresso with the print-failure reason.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_nao_impresso where motivo = :m"),
                    {{QStringLiteral("m"), QStringLiteral("04-Falha na impressão")}}),
              1);
    // The box was first recorded as registered; EXPECT_GE allows more than one ERROR_9992 row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro = :m"),
                    {{QStringLiteral("m"), QStringLiteral("Gerado Lote Entrada")}}),
              1);
    EXPECT_GE(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where mensagem_erro = :m"),
                    {{QStringLiteral("m"), textoErro(ErroEsteira::E9992)}}),
              1);
    // Once the column is back, the next box is accepted: the station kept running.
    database->executeScript(QStringLiteral("ALTER TABLE %1 RENAME COLUMN sem_layout TO id_layout_reprocesso").arg(item));
    EXPECT_EQ(answer(caixa(1234, 56791, "012", "25340")), aceita);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoxErrorCodesTest, TERVO_BACKENDS);

namespace {

class ReaderBoxErrorTest : public test::LinhaLeitorBalancaTest {};

} // namespace

TEST_P(ReaderBoxErrorTest, AReaderStringOfTheWrongLengthIsRejectedWithItsText)
{
    test::PtyPair leitor(porta("COM2"), porta("leitor-sim"));
    test::PtyPair balanca(porta("COM3"), porta("balanca-sim"));
    ASSERT_TRUE(leitor.ok() && balanca.ok()) << "socat";
    TF_ProducaoAutomatizada w;
    w.show();
    ASSERT_TRUE(w.selecionarLinha(2));
    {
        // Closes any modal that the start shows.
        test::ModalCloser semAvisos;
        w.btnInicio->click();
    }
    ASSERT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    // A scan shorter than a box string is rejected with ERROR_0019, followed by ": " and the scan
    // as read.
    const QString curta = QStringLiteral("000003003000007000R1012%");  // 24 characters
    const QString esperado = textoErro(ErroEsteira::E0019) + QStringLiteral(": ") + curta;
    // A scan that lands while the run clears its mailboxes is lost; scan again.
    QElapsedTimer desde;
    bool primeira = true;
    const bool rejeitou = test::pumpUntil([&] {
        // Resends the scan, ended by \r, every 1.5 s until a row appears, for up to 20 s.
        if (primeira || desde.elapsed() > 1500) {
            leitor.enviar(curta.toLatin1() + "\r");
            desde.start();
            primeira = false;
        }
        return scalar(QStringLiteral("select count(*) from tervo_pcp.producao_automatica")).toInt() >= 1;
    }, 20000);
    ASSERT_TRUE(rejeitou);
    const db::ResultSet rs =
        database->execute(QStringLiteral("select mensagem_erro, string_plc from tervo_pcp.producao_automatica"), {});
    EXPECT_EQ(rs.rows[0][0].toString(), esperado);
    // string_plc holds 29 zeros and a g, not the short scan.
    EXPECT_EQ(rs.rows[0][1].toString(), QString(29, u'0') + u'g');
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0);
    EXPECT_TRUE(w.threadAtual() && !w.threadAtual()->terminada());
    // The run is stopped before the window goes out of scope.
    w.btnInicio->click();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReaderBoxErrorTest, TERVO_BACKENDS);
