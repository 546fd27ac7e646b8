// Lot separation where it meets the order choice and the production date: a lot's
// label sequence and weight stay its own when orders change, and a day's boxes
// find their lot whatever calendar day they are weighed on.
#include "LinhaTorfresma.h"

#include <QDateTime>

using namespace tervo;

namespace {

class LotsByOrderAndDayTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        LinhaTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        // Lots of product 1234 without samples, so that every box is answered "200".
        exec(QStringLiteral("update tervo_pec.destino_abate set utiliza_separacao_lote = 1, tempo_parada_lote = 1, "
                            "utiliza_coleta_lote = 0, controle_lote_por_op = 0"));
    }
    void limiteDoLote(int kg)
    {
        exec(QStringLiteral("update tervo_pec.destino_abate set qtde_maxima_kg_lote = :kg"), {{QStringLiteral("kg"), kg}});
    }
    /// Sends one box of product 1234 (its net weight is the gross less 0.55 kg of tare).
    void caixa(test::TcpClient &controller, int preEtiqueta, int gramas)
    {
        const QByteArray texto = QStringLiteral("000001234%1R1012%%2g")
                                     .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
                                     .arg(gramas, 5, 10, QLatin1Char('0'))
                                     .toLatin1();
        EXPECT_EQ(answer(controller, texto), QStringLiteral("200: Transação OK")) << preEtiqueta;
    }
    /// Each pre-label in a lot as "lot sequence/label sequence/order".
    QStringList etiquetas()
    {
        QStringList l;
        const auto rs = database->execute(
            QStringLiteral("select ls.sequencia_lote, pe.sequencia_etiqueta, pe.id_tabela_pcp from tervo_pcp.pre_etiqueta pe "
                           "join tervo_pcp.lote_separacao ls on ls.id_lote_separacao = pe.id_lote_separacao "
                           "order by pe.id_pre_etiqueta"),
            {});
        for (const auto &r : rs.rows)
            l << QStringLiteral("%1/%2/%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
        return l;
    }
    /// Each lot as "lot sequence/production date/weight produced".
    QStringList lotes()
    {
        QStringList l;
        const auto rs = database->execute(
            QStringLiteral("select sequencia_lote, data_lote, peso_produzido from tervo_pcp.lote_separacao "
                           "order by sequencia_lote"),
            {});
        for (const auto &r : rs.rows)
            l << QStringLiteral("%1/%2/%3")
                     .arg(r[0].toInt())
                     .arg(r[1].toDateTime().toString(QStringLiteral("yyyy-MM-dd")))
                     .arg(r[2].toDouble(), 0, 'f', 2);
        return l;
    }
    QString servidor(const char *formato)
    {
        return scalar(QStringLiteral("select to_char(sysdate, '%1') from dual").arg(QLatin1String(formato))).toString();
    }
};

} // namespace

TEST_P(LotsByOrderAndDayTest, OrdersTakingTurnsFillTheProductsLotsWithOneLabelSequence)
{
    limiteDoLote(100);
    // A second order of the same product on the line, of the same destination, after order 1001.
    exec(QStringLiteral("insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, "
                        "data_programacao, situacao, prioridade, descricao) "
                        "values (1003, 1, 1, trunc(sysdate), 'A', 2, 'OP segunda do dia')"));
    exec(QStringLiteral("insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
                        "situacao, prioridade, id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, "
                        "qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, "
                        "id_ordem_venda, operacao, codigo_almoxarifado) "
                        "values (2004, 1003, 101, 'A', 1, 1, 5000, 'P', 1, 40, 0, 0, 90, 14, 1, 9001, 'P', 3)"));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    caixa(controller, 56789, 25340);
    caixa(controller, 56791, 26120);
    // Order 1003 comes first now.
    exec(QStringLiteral("update tervo_pcp.tabela_pcp set prioridade = 3 where id_tabela_pcp = 1001"));
    caixa(controller, 56793, 27450);
    caixa(controller, 56795, 28010);
    // And back to order 1001, whose newest box is in an earlier lot than the current one.
    exec(QStringLiteral("update tervo_pcp.tabela_pcp set prioridade = 4 where id_tabela_pcp = 1003"));
    caixa(controller, 56797, 24880);

    // Order 1003's first box joins the lot of order 1001 after its boxes; the lot full,
    // order 1001's next box joins the lot 1003 opened, whatever order its own last box had.
    EXPECT_EQ(etiquetas(), (QStringList{QStringLiteral("1/1/1001"), QStringLiteral("1/2/1001"), QStringLiteral("1/3/1003"),
                                        QStringLiteral("2/1/1003"), QStringLiteral("2/2/1001")}));
    const QString hoje = servidor("yyyy-mm-dd");
    EXPECT_EQ(lotes(), (QStringList{QStringLiteral("1/%1/77.26").arg(hoje), QStringLiteral("2/%1/51.79").arg(hoje)}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 5);
}

TEST_P(LotsByOrderAndDayTest, BoxesOfAnotherProductionDayFindTheirLot)
{
    limiteDoLote(60);
    // The server's minute 23:59 cannot come before a start hour of 23:59: wait it out.
    ASSERT_TRUE(test::pumpUntil([&] { return servidor("hh24:mi") != QLatin1String("23:59"); }, 70000));
    const QDate hoje = QDate::fromString(servidor("yyyy-mm-dd"), QStringLiteral("yyyy-MM-dd"));
    const QDateTime ontem(hoje.addDays(-1), QTime(0, 0));
    const struct {
        const char *caso;
        QString preparar;
        QDateTime valor;
    } casos[] = {
        {"an order item of yesterday", QStringLiteral("update tervo_pcp.item_tabela_pcp set data_producao = :v "
                                                      "where id_item_tabela_pcp = 2001"),
         ontem},
        // Every minute of the calendar day is before a start hour of 23:59: the boxes
        // are weighed in the small hours of the next production day.
        {"a box weighed before the day's start hour",
         QStringLiteral("update tervo_pcp.parametros set hora_inicio_dia = :v"), QDateTime(hoje, QTime(23, 59))},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        exec(QStringLiteral("delete from tervo_pcp.lote_entrada"));
        exec(QStringLiteral("delete from tervo_pcp.producao_automatica"));
        exec(QStringLiteral("delete from tervo_pcp.lote_separacao"));
        exec(QStringLiteral("update tervo_pcp.pre_etiqueta set id_lote_separacao = null, sequencia_etiqueta = null, "
                            "peso_liquido = null, id_tabela_pcp = null"));
        exec(QStringLiteral("update tervo_pcp.item_tabela_pcp set data_producao = null"));
        exec(QStringLiteral("update tervo_pcp.parametros set hora_inicio_dia = null"));
        exec(c.preparar, {{QStringLiteral("v"), c.valor}});
        iniciarEstacao();
        {
            test::TcpClient controller(port);
            ASSERT_TRUE(controller.connected());
            caixa(controller, 56789, 25340);
            caixa(controller, 56791, 26120);
            caixa(controller, 56793, 27450);  // 77.26 kg would not fit in the 60 kg lot
        }
        window->btnInicio->click();
        window.reset();

        EXPECT_EQ(etiquetas(), (QStringList{QStringLiteral("1/1/1001"), QStringLiteral("1/2/1001"),
                                            QStringLiteral("2/1/1001")}));
        const QString dia = ontem.toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(lotes(), (QStringList{QStringLiteral("1/%1/50.36").arg(dia), QStringLiteral("2/%1/26.90").arg(dia)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LotsByOrderAndDayTest, TERVO_BACKENDS);
