/*
 * Checks the rules a label run applies before it writes a lot entry and prints, against the demo
 * database of every backend. The fixture adds lot 7 and takes today from DataServidor. caixaValida
 * builds a box that passes every rule it enables, and rodar runs one label, closing each message
 * window while recording its text and font size. The table test breaks one rule per case, with SQL
 * before and after, and checks the message, the result, the lot entry and the printed label. The
 * remaining tests trace the arithmetic of generic-order closing, QuantidadePecasRestantes and
 * CarregarRastreioOrigem.
 */
#include "DbFixture.h"
#include "ModalHelper.h"
#include "TcpSink.h"

#include "DatabaseRoutines.h"
#include "RastreioOrigem.h"
#include "TEtiqueta.h"
#include "U_GeraEtiquetaProducao.h"

#include <QLabel>

#include <functional>

using namespace tervo;

namespace {

// One message as shown, text and point size compared together, so a case fails if the right text
// comes at the wrong size.
struct Mensagem {
    QString texto;
    int fonte = 0;
    bool operator==(const Mensagem &o) const { return texto == o.texto && fonte == o.fonte; }
};

// GoogleTest calls this to print a Mensagem in failure output, as size:"text".
void PrintTo(const Mensagem &m, std::ostream *os) { *os << m.fonte << ":\"" << m.texto.toStdString() << '"'; }

class LabelValidationTest : public test::DemoDbTest {
protected:
    void SetUp() override
    {
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
        // A skipped test returns here, so the insert below runs only for a test the base fixture
        // set up.
        if (IsSkipped())
            return;
        // Lot 7 is the numeroLote of caixaValida; the "lot not found" case asks for 8.
        exec(QStringLiteral("insert into tervo_pcp.parametro_lote (id_parametro_lote, numero_lote, descricao) "
                            "values (2, 7, 'Lote 7')"));
        // All case dates are built from the database server's day, so boundaries such as today or
        // two days ahead match the expected messages.
        hoje = DataServidor().date();
    }

    /// A box every enforced rule accepts: each case breaks one thing.
    TEtiqueta caixaValida(const QString &porta) const
    {
        // Each limit leaves room around the box's values: 12 pieces within 1 to 40, and 24.45 kg
        // within 10 to 30. The tare of 0.55 is not negative, production is today and expiry is 90
        // days ahead.
        TEtiqueta e;
        e.validaTesteira = true;
        e.geraLoteEntrada = true;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000042007");
        e.dataProducao = QDateTime(hoje, QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(hoje.addDays(90), QTime(0, 0));
        e.pesoLiquido = 24.45;
        e.pesoBruto = 25.0;
        e.qtdPC = 12;
        e.idIdioma = 14;
        e.idLayoutImpressao = 1;
        e.portaImpressora = porta;
        e.sequencialProduto = 101;
        e.codigoProduto = QStringLiteral("1234");
        e.idLinhaProducao = 1;
        e.idTabelaPcp = 1001;
        e.idItemTabelaPcp = 2001;
        e.numeroLote = 7;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        e.origemProcessoLinha = QStringLiteral("D");
        e.validaTara = true;
        e.tara = 0.55;
        e.validaPeso = true;
        e.validaQtdMinima = true;
        e.qtdPcMinima = 1;
        e.validaQtdMaxima = true;
        e.qtdPcMaxima = 40;
        e.validaPesoMinimoMaximo = true;
        e.pesoMinimo = 10;
        e.pesoMaximo = 30;
        e.validaIdiomaProduto = true;
        e.validarDataValidade = true;
        return e;
    }

    /// Runs one label and gives the messages it showed.
    QList<Mensagem> rodar(const TEtiqueta &e, bool *retorno)
    {
        // Messages collect in the order the windows open. The closer goes out of scope once the
        // run has finished, before the result is read.
        QList<Mensagem> mensagens;
        std::shared_ptr<TEtiquetaConclusao> run;
        {
            test::ModalCloser closer([&](QWidget *w) {
                auto *label = w->findChild<QLabel *>(QStringLiteral("lblMsg"));
                // The font size is kept with the text because each rule shows its message at its
                // own size, e.g. 35 for a missing lot or product and 18 for traceability.
                mensagens << Mensagem{label->text(), label->font().pointSize()};
            });
            run = TGeraEtiquetaTesteira::CriarEtq(e, false);
            run->Aguardar();
        }
        *retorno = run->retornoValidacaoTesteira();
        return mensagens;
    }

    QDate hoje;
};

// Dates in messages are written dd/MM/yyyy, e.g. 15/03/2027.
QString dia(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TEST_P(LabelValidationTest, EachRuleRefusesItsBoxWithItsMessageAndTheBoundariesPass)
{
    // cr is the single \r the messages put between their lines.
    const QString cr(u'\r');
    struct Caso {
        const char *nome;
        std::function<void(TEtiqueta &)> muda;
        QStringList preparo;   // run before the label
        QStringList desfaz;    // run after it
        Mensagem esperada;     // empty text: the label passes
    };
    // Setup left by one case holds for the next until a desfaz clears it. The six deboning
    // weighings at factor 2 make 12 remaining pieces, so 13 fails, and the next case's 12 passes
    // before its desfaz deletes them. tabela_pcp 1001 stays at situacao 'I' from the yield-missing
    // case until the yield-present case restores it. Lots 901 and 902 give 30 kg received and 10
    // kg produced, a balance of 20 that 24.45 kg exceeds, until the unit becomes UN and they are
    // deleted.
    const QList<Caso> casos = {
        {"all rules pass", [](TEtiqueta &) {}, {}, {}, {}},
        {"remaining pieces exceeded",
         [](TEtiqueta &e) { e.validaPcPrdRastreabilidade = true, e.qtdPC = 13; },
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 2 where id_item_tabela_pcp = 2001"),
          QStringLiteral("insert into tervo_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, id_linha_producao) values (1, 1001, 1)"),
          QStringLiteral("insert into tervo_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto) "
                         "select n, 1, 101 from (select 1 n from dual union all select 2 from dual union all select 3 from dual "
                         "union all select 4 from dual union all select 5 from dual union all select 6 from dual) x")},
         {},
         {QStringLiteral("Rastreabilidade Ativada para esta OP!") + cr + cr
              + QStringLiteral("Quantidade de Peças informada (13) ultrapassou a quantidade restante possível(12) em "
                               "Relação a Matéria Prima que Entrou na Produção!"),
          18}},
        {"remaining pieces exactly taken", [](TEtiqueta &e) { e.validaPcPrdRastreabilidade = true; }, {},
         {QStringLiteral("delete from tervo_pec.pesagem_desossa"), QStringLiteral("delete from tervo_pcp.ordem_producao")},
         {}},
        {"factory code missing on a T line",
         [](TEtiqueta &e) {
             // caixaValida sets no codigoFabricaCodBar, so a T line that prints the factory code
             // barcode is refused for the missing code.
             e.origemProcessoLinha = QStringLiteral("T");
             e.imprimeCodigoFabricaCodBar = true;
             e.qtdPC = 0;  // rules 3 to 14 do not run on T lines
         },
         {}, {},
         {QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha código => 1"),
          20}},
        {"T line with its factory code skips the order rules",
         [](TEtiqueta &e) {
             e.origemProcessoLinha = QStringLiteral("T");
             e.imprimeCodigoFabricaCodBar = true;
             // With the code given, the same T line passes, though its zero pieces would fail the
             // pieces rule on any other line.
             e.codigoFabricaCodBar = QStringLiteral("7");
             e.qtdPC = 0;
         },
         {}, {}, {}},
        {"order not found", [](TEtiqueta &e) { e.idTabelaPcp = 4242; }, {}, {},
         {QStringLiteral("Ordem de Produção não informada!") + cr + QStringLiteral("É necessário Informar!"), 24}},
        {"lot not found", [](TEtiqueta &e) { e.numeroLote = 8; }, {}, {}, {QStringLiteral("Informe o Lote!"), 35}},
        {"product blank", [](TEtiqueta &e) { e.codigoProduto = QStringLiteral("   "); }, {}, {},
         {QStringLiteral("Informe o Produto!"), 35}},
        {"RP skips the order rules", [](TEtiqueta &e) { e.operacaoProcessoTela = QStringLiteral("RP"), e.codigoProduto.clear(); },
         {}, {}, {}},
        {"RP still checks the expiry",
         [this](TEtiqueta &e) {
             e.operacaoProcessoTela = QStringLiteral("RP"), e.codigoProduto.clear();
             // Yesterday's expiry: RP skips the order rules, but the expiry rule still refuses the
             // box.
             e.dataValidade = QDateTime(hoje.addDays(-1), QTime(0, 0));
         },
         {}, {}, {QStringLiteral("Data de Validade(") + dia(hoje.addDays(-1)) + QStringLiteral(") inválida!!"), 20}},
        {"no pieces", [](TEtiqueta &e) { e.qtdPC = 0; }, {}, {}, {QStringLiteral("Informe a Quantidade de Peças!"), 35}},
        {"negative tare", [](TEtiqueta &e) { e.tara = -0.01; }, {}, {},
         {QStringLiteral("Tara inválida, não pode ser negativa!"), 30}},
        {"zero weight", [](TEtiqueta &e) { e.pesoLiquido = 0, e.validaPesoMinimoMaximo = false; }, {}, {},
         {QStringLiteral("Peso inválido!") + cr + QStringLiteral("Peso 0(zerado)!"), 30}},
        {"below the minimum pieces", [](TEtiqueta &e) { e.qtdPcMinima = 13; }, {}, {},
         {QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!") + cr
              + QStringLiteral("( Mínimo: 13 )"),
          20}},
        {"exactly the minimum and maximum pieces", [](TEtiqueta &e) { e.qtdPcMinima = 12, e.qtdPcMaxima = 12; }, {}, {}, {}},
        {"above the maximum pieces", [](TEtiqueta &e) { e.qtdPcMaxima = 11; }, {}, {},
         {QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 11 )"), 20}},
        {"item paused", [](TEtiqueta &) {},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'P' where id_item_tabela_pcp = 2001")},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'A' where id_item_tabela_pcp = 2001")},
         {QStringLiteral("Item em Pausa!"), 35}},
        {"item concluded", [](TEtiqueta &) {},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'C' where id_item_tabela_pcp = 2001")},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = 'A' where id_item_tabela_pcp = 2001")},
         {QStringLiteral("Item já concluído!"), 35}},
        {"manual production exists", [](TEtiqueta &) {},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzida = 3 where id_item_tabela_pcp = 2001")},
         {QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzida = 0 where id_item_tabela_pcp = 2001")},
         {QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para este produto 1234 e OP "
                         "1001 !"),
          18}},
        {"language missing", [](TEtiqueta &e) { e.idIdioma = 15; }, {}, {},
         {QStringLiteral("Idioma não cadastrado para o produto selecionado!"), 20}},
        {"weight exactly the minimum", [](TEtiqueta &e) { e.pesoLiquido = 10; }, {}, {}, {}},
        {"weight exactly the maximum", [](TEtiqueta &e) { e.pesoLiquido = 30; }, {}, {}, {}},
        {"weight above the maximum", [](TEtiqueta &e) { e.pesoLiquido = 30.001; }, {}, {},
         {QStringLiteral("Peso inválido!") + cr + QStringLiteral("Deve estar entre 10,000 Kg e 30,000 Kg"), 23}},
        {"a negative weight passes the zero check but not the window", [](TEtiqueta &e) { e.pesoLiquido = -1; }, {}, {},
         {QStringLiteral("Peso inválido!") + cr + QStringLiteral("Deve estar entre 10,000 Kg e 30,000 Kg"), 23}},
        {"production date at the look-ahead limit",
         [this](TEtiqueta &e) { e.dataProducao = QDateTime(hoje.addDays(2), QTime(23, 0)); }, {}, {}, {}},
        {"production date past the look-ahead",
         [this](TEtiqueta &e) { e.dataProducao = QDateTime(hoje.addDays(3), QTime(0, 0)); }, {}, {},
         {QStringLiteral("Data de Produção(") + dia(hoje.addDays(3)) + QStringLiteral(") inválida!!") + cr
              + QStringLiteral("A maior data possível setada nos parâmetros de Materiais (parâmetro \"Dias Futuro "
                               "Estoque\") é ")
              + dia(hoje.addDays(2)) + QStringLiteral(".") + cr
              + QStringLiteral("Altere o parâmetro ou modifique a data de produção na Ordem de Produção."),
          20}},
        {"expiry today at midnight", [this](TEtiqueta &e) { e.dataValidade = QDateTime(hoje, QTime(0, 0)); }, {}, {},
         {QStringLiteral("Data de Validade(") + dia(hoje) + QStringLiteral(") inválida!!"), 20}},
        {"order not started", [](TEtiqueta &e) { e.utilizaRendimento = true; }, {}, {},
         {QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25}},
        {"yield parameter missing", [](TEtiqueta &e) { e.utilizaRendimento = true, e.producao = 1; },
         {QStringLiteral("update tervo_pcp.tabela_pcp set situacao = 'I' where id_tabela_pcp = 1001")}, {},
         {QStringLiteral("Rendimento ativado!!!") + cr + QStringLiteral("Produto 1234 não possui \"parâmetro de rendimento\" "
                                                                        "cadastrado.")
              + cr + QStringLiteral("Processo abortado!"),
          25}},
        {"yield parameter present", [](TEtiqueta &e) { e.utilizaRendimento = true, e.producao = 1; },
         {QStringLiteral("update tervo_ven.produto set id_familia = 5 where sequencial_produto = 101"),
          QStringLiteral("insert into tervo_pcp.familia_materia_prima (id_familia, codigo_material) values (5, 500)")},
         {QStringLiteral("update tervo_pcp.tabela_pcp set situacao = 'A' where id_tabela_pcp = 1001")}, {}},
        {"traced balance short",
         [](TEtiqueta &e) { e.idRastreioOrigem = 1; },
         {QStringLiteral("insert into tervo_ven.recepcao_produto (id_recepcao_produto, data_recepcao, codigo_unidade_medida) "
                         "values (31, to_date('01/12/2026', 'DD/MM/YYYY'), 'kg')"),
          QStringLiteral("insert into tervo_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, id_recepcao_produto, "
                         "sequencial_produto) values (1, 31, 101)"),
          QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, id_item_recepcao_produto) "
                         "values (901, 30, 1, 1)"),
          QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, id_tabela_pcp, "
                         "sequencial_produto) values (902, 10, 1, 1002, 103)")},
         {},
         {QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 30,00 Kg, Quantidade Produzida "
                         "10,00 Kg. Ordem de Recebimento 31 de 01/12/2026 ID. Rastreio: 1"),
          18}},
        {"traced balance in units never blocks", [](TEtiqueta &e) { e.idRastreioOrigem = 1; },
         {QStringLiteral("update tervo_ven.recepcao_produto set codigo_unidade_medida = 'UN'")},
         {QStringLiteral("delete from tervo_pcp.lote_entrada where id_lote_entrada in (901, 902)")}, {}},
    };
    // Each case starts from a fresh box and sink. Among the boundaries: 10 and 30 kg pass, while
    // 30.001 and -1 are refused by the window. Production two days ahead at 23:00 passes and three
    // days ahead fails. An expiry of today at midnight is refused. 12 pieces against a minimum and
    // maximum of 12 pass.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString &sql : c.preparo)
            exec(sql);
        test::TcpSink printer;
        TEtiqueta e = caixaValida(printer.url());
        c.muda(e);
        // retorno starts true, so a refusing case must set it false to pass.
        bool retorno = true;
        const QList<Mensagem> mensagens = rodar(e, &retorno);
        // An empty expected text marks a case the label must pass.
        const bool passa = c.esperada.texto.isEmpty();
        EXPECT_EQ(mensagens, passa ? QList<Mensagem>{} : QList<Mensagem>{c.esperada});
        EXPECT_EQ(retorno, passa);
        // geraLoteEntrada is on, so a passing box writes one lote_entrada row with its number and
        // a refused box writes none.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada where numero_caixa = '00000042007'"))
                      .toInt(),
                  passa ? 1 : 0);
        if (passa)
            EXPECT_TRUE(printer.waitFor(1));
        else
            EXPECT_EQ(printer.received().size(), 0);
        // The passing box's lot entry is deleted before desfaz runs, so the next case's count
        // starts from zero.
        exec(QStringLiteral("delete from tervo_pcp.lote_entrada where numero_caixa = '00000042007'"));
        for (const QString &sql : c.desfaz)
            exec(sql);
    }
}

TEST_P(LabelValidationTest, AGenericOrderClosesWithTheBoxThatCrossesItsPlannedQuantity)
{
    // Planned 30 kg with 10 % tolerance puts the closing limit at 33 kg; lot 900 already holds 8
    // kg of this order and product.
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 30, tolerancia = 10 "
                         "where id_item_tabela_pcp = 2001"));
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, sequencial_produto, peso) "
                         "values (900, 1001, 101, 8)"));
    const auto situacao = [this] {
        return scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001"))
            .toString();
    };
    test::TcpSink printer;
    TEtiqueta e = caixaValida(printer.url());
    e.OrdemProducaoGenerica = true;
    e.pesoLiquido = 25;  // 8 + 25 = 33: exactly the planned 30 plus 10 %, not above
    bool retorno = false;
    EXPECT_TRUE(rodar(e, &retorno).isEmpty());
    EXPECT_TRUE(retorno);
    // 33 kg is not above the limit, so the item stays 'A'.
    EXPECT_EQ(situacao(), QStringLiteral("A"));
    e.numeroCaixa = QStringLiteral("00000043007");
    e.pesoLiquido = 25.01;  // the box already written makes 33 + 25.01
    EXPECT_TRUE(rodar(e, &retorno).isEmpty());
    EXPECT_TRUE(retorno) << "the box that crosses the quantity is itself accepted";
    // 58.01 kg is above 33, so this accepted box sets the item to 'C', and both boxes print.
    EXPECT_EQ(situacao(), QStringLiteral("C"));
    EXPECT_TRUE(printer.waitFor(2));
}

TEST_P(LabelValidationTest, AGenericOrdersToleranceDividesExactly)
{
    // 50 kg planned with 3 % tolerance: 51.5 kg, not 51 (a whole division of 50 * 3 by 100).
    exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set quantidade_produzir = 50, tolerancia = 3 "
                        "where id_item_tabela_pcp = 2001"));
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, sequencial_produto, peso) "
                        "values (900, 1001, 101, 26)"));
    const auto situacao = [this] {
        return scalar(QStringLiteral("select situacao from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 2001"))
            .toString();
    };
    test::TcpSink printer;
    TEtiqueta e = caixaValida(printer.url());
    e.OrdemProducaoGenerica = true;
    e.pesoLiquido = 25.25;  // 26 + 25.25 = 51.25: below 51.5, above 51
    bool retorno = false;
    EXPECT_TRUE(rodar(e, &retorno).isEmpty());
    EXPECT_TRUE(retorno);
    EXPECT_EQ(situacao(), QStringLiteral("A")) << "the item is not closed before its planned quantity";
    // The next box is still taken, and it is the one that crosses 51.5.
    e.numeroCaixa = QStringLiteral("00000043007");
    // 51.25 + 10 = 61.25 crosses 51.5, so this box is accepted and closes the item.
    e.pesoLiquido = 10;
    EXPECT_TRUE(rodar(e, &retorno).isEmpty());
    EXPECT_TRUE(retorno);
    EXPECT_EQ(situacao(), QStringLiteral("C"));
}

TEST_P(LabelValidationTest, RemainingPiecesOfTheGroupDivideByTheirFactorExactly)
{
    // 3 heads of the order's raw material at factor 3 give 9 pieces; 12 pieces of another product of
    // the group, whose item's factor is 5, are 12 / 5 = 2.4 heads (not 2), 7.2 pieces at factor 3.
    for (const char *sql : {
             "update tervo_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 3 where id_item_tabela_pcp = 2001",
             "update tervo_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 5 where id_item_tabela_pcp = 2002",
             "update tervo_ven.produto set id_grupo = 9 where sequencial_produto in (101, 102)",
             "insert into tervo_pcp.grupo_materia_prima (id_grupo, sequencial_produto_materia_prima) values (9, 555)",
             "insert into tervo_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, id_linha_producao) values (1, 1001, 1)",
             "insert into tervo_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto) "
             "select n, 1, 555 from (select 1 n from dual union all select 2 from dual union all select 3 from dual) x",
             "insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, sequencial_produto, "
             "quantidade) values (2, 1001, 2002, 102, 12)",
         })
        exec(QString::fromUtf8(sql));
    // QuantidadePecasRestantes takes the product code and the item id; 1.8 shows that 12 / 5 is
    // divided without rounding.
    EXPECT_DOUBLE_EQ(QuantidadePecasRestantes(QStringLiteral("1234"), 2001), 1.8);  // 9 - 7.2
    test::TcpSink printer;
    TEtiqueta e = caixaValida(printer.url());
    e.validaPcPrdRastreabilidade = true;
    // 2 pieces against 1.8 remaining are refused, and the message writes the remainder with a
    // decimal comma.
    e.qtdPC = 2;
    bool retorno = true;
    const QList<Mensagem> mensagens = rodar(e, &retorno);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].texto, QStringLiteral("Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças "
                                                 "informada (2) ultrapassou a quantidade restante possível(1,8) em "
                                                 "Relação a Matéria Prima que Entrou na Produção!"));
    EXPECT_FALSE(retorno);
}

TEST_P(LabelValidationTest, TracedReceivingBalance)
{
    // Receiving order 31 of 01/12/2026 in KG, with traced item 5 for product 101.
    exec(QStringLiteral("insert into tervo_ven.recepcao_produto (id_recepcao_produto, data_recepcao, codigo_unidade_medida) "
                         "values (31, to_date('01/12/2026', 'DD/MM/YYYY'), 'KG')"));
    exec(QStringLiteral("insert into tervo_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, id_recepcao_produto, "
                         "sequencial_produto) values (5, 31, 101)"));
    // Until a lot entry points at traced item 5, the unit comes back empty.
    EXPECT_EQ(CarregarRastreioOrigem(5).unidadeMedida, QString()) << "no lot entries: nothing";
    for (const char *sql :
         {"insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, id_item_recepcao_produto) "
          "values (1, 30.5, 5, 1)",
          "insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, id_tabela_pcp) values (2, 10, 5, 1001)",
          // returned goods and lots without an order are neither received nor produced
          "insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, id_tabela_pcp, "
          "id_item_lote_devolucao) values (3, 4, 5, 1001, 1)",
          "insert into tervo_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem) values (4, 2, 5)"})
        exec(QString::fromUtf8(sql));
    // Only entry 1, tied to a receipt item, counts as received (30.5), and only entry 2, tied to
    // an order, counts as produced (10), so the balance is 30.5 - 10 = 20.5.
    const TRastreioOrigem r = CarregarRastreioOrigem(5);
    EXPECT_EQ(r.idOrdemRecebimento, 31);
    EXPECT_EQ(r.idRastreioOrigem, 5);
    EXPECT_EQ(r.dataRecebimento.date(), QDate(2026, 12, 1));
    EXPECT_DOUBLE_EQ(r.pesoRecepcionado, 30.5);
    EXPECT_DOUBLE_EQ(r.pesoProduzido, 10);
    EXPECT_DOUBLE_EQ(r.saldoProduzir, 20.5);
    EXPECT_EQ(r.unidadeMedida, QStringLiteral("KG"));
    // With the traced item marked to be ignored, the balance reads 0 although the entries are
    // unchanged.
    exec(QStringLiteral("update tervo_pcp.recepcao_item_rastreado set ignorar_recepcao = 1"));
    EXPECT_EQ(CarregarRastreioOrigem(5).saldoProduzir, 0) << "an ignored item has no balance";
}

// QuantidadePecasRestantes is read before and after the exits, so the second value shows exactly
// what the lot entries subtract.
TEST_P(LabelValidationTest, RemainingPiecesCountEveryEntryAndExit)
{
    // Heads: 2 deboning weighings (one of a raw material of the group) and
    // 1 carcass of the slaughter day of an exported destination; factor 3.
    for (const char *sql : {
             "update tervo_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 3 where id_item_tabela_pcp in (2001, 2002)",
             "update tervo_ven.produto set id_grupo = 9 where sequencial_produto in (101, 102)",
             "update tervo_ven.produto set id_grupo = 8 where sequencial_produto = 103",
             "insert into tervo_pcp.grupo_materia_prima (id_grupo, sequencial_produto_materia_prima) values (9, 555)",
             "insert into tervo_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, id_linha_producao) values (1, 1001, 1)",
             "insert into tervo_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto) values (1, 1, 555)",
             "insert into tervo_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto) values (2, 1, 556)",
             "update tervo_pec.destino_abate set modelo_rastreabilidade = 'S' where id_destino_abate = 1",
             "insert into tervo_pec.registro_abate (id_registro_abate, resultado_classificacao) values (1, 'EX')",
             "insert into tervo_pec.registro_abate (id_registro_abate, resultado_classificacao) values (2, 'NR')",
             "insert into tervo_pec.ordem_compra_gado (id_ordem_compra_gado, lote_abate, data_abate, codigo_empresa) "
             "select 1, 77, data_programacao, 1 from tervo_pcp.tabela_pcp where id_tabela_pcp = 1001",
             "insert into tervo_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, id_linha_producao, "
             "id_item_tabela_pcp, lote_abate) values (1, 1, 3, 2001, 77)",
             // NR does not count for an 'S' destination
             "insert into tervo_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, id_linha_producao, "
             "id_item_tabela_pcp, lote_abate) values (2, 2, 3, 2001, 77)",
         })
        exec(QString::fromUtf8(sql));
    EXPECT_DOUBLE_EQ(QuantidadePecasRestantes(QStringLiteral("1234"), 2001), 9);  // 3 heads x 3
    // Exits: 2 pieces of the product; 3 pieces of another product of the group
    // (its item's factor 3: 1 head, x 3 = 3); 1 piece of a composition of the group.
    for (const char *sql : {
             "insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, sequencial_produto, "
             "quantidade) values (1, 1001, 2001, 101, 2)",
             "insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, sequencial_produto, "
             "quantidade) values (2, 1001, 2002, 102, 3)",
             "insert into tervo_pcp.familia_composicao_produto (sequencial_produto, id_grupo, sequencial_produto_composicao) "
             "values (101, 8, null)",
             "insert into tervo_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, sequencial_produto, quantidade) "
             "values (3, 1001, 103, 1)",
         })
        exec(QString::fromUtf8(sql));
    // 9 - 2 - 3 - 1 leaves 3 pieces.
    EXPECT_DOUBLE_EQ(QuantidadePecasRestantes(QStringLiteral("1234"), 2001), 9 - 2 - 3 - 1);
    EXPECT_DOUBLE_EQ(QuantidadePecasRestantes(QStringLiteral("2002"), 2001), 0) << "product of another item: no row";
}

// Each TEST_P of this fixture runs once for every backend that TERVO_BACKENDS lists.
INSTANTIATE_TEST_SUITE_P(Backends, LabelValidationTest, TERVO_BACKENDS);
