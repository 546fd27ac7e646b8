/*
 * Checks the records kept around a label run. It covers shelf slot assignment by
 * OcuparItemPrateleira, slaughter lot shares by GravarLotesAbate and slaughter record marks by
 * MarcarRegistroAbate. It also covers the lot entry, cancellation and second-copy rows written
 * when TGeraEtiquetaTesteira::CriarEtq runs a label. The fixture names the terminal ESTACAO01 and
 * empties the shelves; caixa builds one standard box label aimed at a given printer url, and rodar
 * runs it to completion while a ModalCloser records and closes every message box. Each test seeds
 * its own shelves, lot entries or records, then reads the outcome back through scalar queries,
 * once per backend in TERVO_BACKENDS.
 */
#include "DbFixture.h"
#include "ModalHelper.h"
#include "TcpSink.h"
#include "TotaisProduzidos.h"

#include "DbError.h"
#include "Escrituracao.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"
#include "TEtiqueta.h"
#include "U_GeraEtiquetaProducao.h"

#include <QLabel>
#include <QSet>

#include <thread>

using namespace tervo;

namespace {

class BookkeepingTest : public test::DemoDbTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp. The same terminal name is used by caixa's nomeTerminal and
        // checked in the second-copy log's estacao column.
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
        if (IsSkipped())
            return;
        // Each test lays out the shelves it needs.
        exec(QStringLiteral("delete from tervo_pcp.item_prateleira"));
        // Shelves are emptied after their slots, since each slot names its shelf through
        // id_prateleira.
        exec(QStringLiteral("delete from tervo_pcp.prateleira"));
    }

    TEtiqueta caixa(const QString &porta)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.geraLoteEntrada = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000042007");
        e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        e.pesoLiquido = 24.45;
        e.pesoBruto = 25.0;
        e.qtdPC = 12;
        e.idLayoutImpressao = 1;
        e.portaImpressora = porta;
        e.sequencialProduto = 101;
        e.codigoProduto = QStringLiteral("1234");
        e.idLinhaProducao = 1;
        e.idTabelaPcp = 1001;
        e.idItemTabelaPcp = 2001;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        return e;
    }

    // The closer reads each modal's lblMsg text before closing it. Its scope ends only after
    // Aguardar returns, so messages raised anywhere in the run are caught. The result and the
    // generated lot entry id are read from the finished run; pass a null id when it is not wanted.
    QStringList rodar(const TEtiqueta &e, bool *retorno, QVariant *id = nullptr)
    {
        QStringList mensagens;
        std::shared_ptr<TEtiquetaConclusao> run;
        {
            test::ModalCloser closer(
                [&](QWidget *w) { mensagens << w->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(); });
            run = TGeraEtiquetaTesteira::CriarEtq(e, false);
            run->Aguardar();
        }
        *retorno = run->retornoValidacaoTesteira();
        if (id)
            *id = run->idLoteEntradaGerado();
        return mensagens;
    }

    /// Shelves: product 101 on shelf number 1 in corridor 2 (slots 11-13) and
    /// shelf number 2 in corridor 1 (slots 21-23); loose shelf number 3 (31-32).
    void prateleiras()
    {
        exec(QStringLiteral("insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                            "values (1, 1, 2, 101)"));
        exec(QStringLiteral("insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                            "values (2, 2, 1, 101)"));
        exec(QStringLiteral("insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                            "values (3, 3, 1, null)"));
        // Slot ids are shelf × 10 + order: 11–13 on shelf 1 and 21–23 on shelf 2, both for product
        // 101. The loose shelf 3 gets 31 and 32.
        for (int p : {1, 2})
            for (int ordem : {1, 2, 3})
                exec(QStringLiteral("insert into tervo_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) "
                                    "values (%1, %2, %3)")
                         .arg(p * 10 + ordem)
                         .arg(p)
                         .arg(ordem));
        for (int ordem : {1, 2})
            exec(QStringLiteral("insert into tervo_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) "
                                "values (%1, 3, %2)")
                     .arg(30 + ordem)
                     .arg(ordem));
    }

    // Inserts a lot entry of product 101 with the given id and box number and nothing else filled.
    void loteEntrada(int id, const QString &caixa)
    {
        exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) "
                            "values (:id, :caixa, 101)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("caixa"), caixa}});
    }
};

} // namespace

TEST_P(BookkeepingTest, TheShelfSlotFollowsTheFillingOrder)
{
    prateleiras();
    loteEntrada(9001, QStringLiteral("B1"));
    // Each case lists the slots already held by lot entry 99 and the slot expected for box B1, 0
    // when none. With nothing taken the answer is 21: order 1 on shelf 2, which is in corridor 1.
    // With 11 taken, the next order in corridor 1 is 22. With 11 and 12 taken, the highest taken
    // order is 2, so the answer is 23. Kind "A" goes to the loose shelf (31), and kind "X" takes
    // nothing.
    const struct {
        const char *nome;
        QStringList ocupados;  // slots taken before, by lot entry 99
        const char *tipo;
        double esperado;
    } casos[] = {
        {"nothing taken: order 1, first corridor", {}, "P", 21},
        {"order 1 taken on one shelf: the next order, first corridor", {QStringLiteral("11")}, "P", 22},
        {"one past the highest taken order", {QStringLiteral("11"), QStringLiteral("12")}, "P", 23},
        {"a shelf's last slot taken: full, each number's lowest free order, first corridor",
         {QStringLiteral("13"), QStringLiteral("21")}, "P", 22},
        {"full, and the other number has no free slot", {QStringLiteral("13"), QStringLiteral("21"), QStringLiteral("22"),
                                                         QStringLiteral("23")}, "P", 11},
        {"full and gaps on both numbers: first corridor", {QStringLiteral("13"), QStringLiteral("11")}, "P", 21},
        {"loose shelves", {}, "A", 31},
        {"every slot taken", {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("21"),
                              QStringLiteral("22"), QStringLiteral("23")}, "P", 0},
        {"another kind does nothing", {}, "X", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // All slots are freed before each case, so no case sees another's occupation.
        exec(QStringLiteral("update tervo_pcp.item_prateleira set id_lote_entrada = null"));
        for (const QString &s : c.ocupados)
            exec(QStringLiteral("update tervo_pcp.item_prateleira set id_lote_entrada = 99 where id_item_prateleira = ") + s);
        // The first argument selects the database by name, as the concurrent test's "estacao2"
        // shows. The result is the slot id, or 0.
        const double item = OcuparItemPrateleira(QStringLiteral("Data_Base"), QString::fromLatin1(c.tipo), 101,
                                                 QStringLiteral("B1"));
        EXPECT_EQ(item, c.esperado);
        // A nonzero result must be the one slot now holding lot entry 9001. A zero result must
        // leave no slot holding it.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.item_prateleira where id_lote_entrada = 9001")).toInt(),
                  c.esperado ? 1 : 0);
        if (c.esperado) {
            EXPECT_EQ(scalar(QStringLiteral("select id_lote_entrada from tervo_pcp.item_prateleira where "
                                            "id_item_prateleira = :i"),
                             {{QStringLiteral("i"), c.esperado}})
                          .toInt(),
                      9001);
        }
    }
}

TEST_P(BookkeepingTest, TwoStationsNeverTakeTheSameSlot)
{
    constexpr int kCaixas = 12;
    exec(QStringLiteral("insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                        "values (1, 1, 1, 101)"));
    // 28 slots, with orders 1 to 28 on one shelf, for 24 boxes, so room never runs out.
    for (int i = 1; i <= 2 * kCaixas + 4; ++i)
        exec(QStringLiteral("insert into tervo_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (%1, 1, %1)")
                 .arg(i));
    for (int i = 1; i <= 2 * kCaixas; ++i)
        loteEntrada(i, QStringLiteral("C%1").arg(i));
    // The second station: its own connection to the same database.
    db::Database estacao2(QStringLiteral("estacao2"));
    // The second Database opens its own connection under the name "estacao2", so the two threads
    // take slots through separate connections.
    if (GetParam() == test::Backend::Sqlite)
        estacao2.attachBackend(db::SqliteBackend::open(url(), QStringLiteral("TERVO")));
    else
        estacao2.attachBackend(db::PostgresBackend::open(url()));
    QList<double> tomados[2];
    QString erros[2];
    // Station 0 takes boxes C1, C3 … C23 and station 1 takes C2, C4 … C24. A db::Error ends that
    // station's loop, and its message is kept for the checks below.
    const auto estacao = [&](int n, const QString &banco) {
        try {
            for (int i = 0; i < kCaixas; ++i)
                tomados[n] << OcuparItemPrateleira(banco, QStringLiteral("P"), 101, QStringLiteral("C%1").arg(2 * i + n + 1));
        } catch (const db::Error &e) {
            erros[n] = e.message();
        }
    };
    std::thread a(estacao, 0, QStringLiteral("Data_Base"));
    std::thread b(estacao, 1, QStringLiteral("estacao2"));
    a.join();
    b.join();
    EXPECT_EQ(erros[0], QString());
    EXPECT_EQ(erros[1], QString());
    // Every returned slot must be positive and appear only once across both stations, 24 in all.
    QSet<double> todos;
    for (const auto &lista : tomados)
        for (double s : lista) {
            EXPECT_GT(s, 0);
            EXPECT_FALSE(todos.contains(s)) << "slot " << s << " taken twice";
            todos.insert(s);
        }
    EXPECT_EQ(todos.size(), 2 * kCaixas);
    // count(distinct) skips the nulls of the four free slots, so exactly the 24 lot entries must
    // be placed.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct id_lote_entrada) from tervo_pcp.item_prateleira")).toInt(),
              2 * kCaixas);
}

TEST_P(BookkeepingTest, AShelfFailureCancelsTheLotEntryOnceAndTheLabelStillPrints)
{
    prateleiras();
    // A reprocessed box whose old lot entry gets restored by the cancellation.
    loteEntrada(500, QStringLiteral("VELHA"));
    // Entry 500 becomes a produced entry of item 2001 with its own weight. It is given two
    // current-account rows, one old and one of today.
    exec(QStringLiteral("update tervo_pcp.lote_entrada set producao = 1, id_item_tabela_pcp = 2001, peso = 23.17 "
                        "where id_lote_entrada = 500"));
    exec(QStringLiteral("insert into tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, data_criacao) "
                        "values (tervo_pcp.sq_conta_corrente_lote.nextval, 500, to_date('01/01/2020', 'DD/MM/YYYY'))"));
    exec(QStringLiteral("insert into tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, data_criacao) "
                        "values (tervo_pcp.sq_conta_corrente_lote.nextval, 500, trunc(sysdate))"));
    // Another lot entry with the same box number: the slot cannot tell which box it holds.
    loteEntrada(7, QStringLiteral("00000042007"));
    test::TcpSink printer;
    TEtiqueta e = caixa(printer.url());
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    // Reprocesses entry 500 with the shelf update on. The other entry holding box 00000042007
    // makes the shelf step fail.
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = 500;
    e.producao = 1;
    bool retorno = false;
    QVariant id;
    // The shelf failure raises no message, yet the sink still receives the label and the result is
    // false.
    EXPECT_EQ(rodar(e, &retorno, &id), QStringList{}) << "no message for a shelf failure";
    EXPECT_TRUE(printer.waitFor(1)) << "the label still goes on to printing";
    EXPECT_FALSE(retorno) << "its lot entry is gone: the box is not registered";
    // The lot entry the run created is deleted, and no slot stays taken. Its not-printed row gives
    // a reason beginning "01-".
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada where id_lote_entrada = :id"),
                     {{QStringLiteral("id"), id}})
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.item_prateleira where id_lote_entrada is not null")).toInt(),
              0);
    const QString motivo =
        scalar(QStringLiteral("select motivo from tervo_pcp.lote_entrada_nao_impresso where id_lote_entrada = :id"),
               {{QStringLiteral("id"), id}})
            .toString();
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("01-"))) << motivo.toStdString();
    // The cancellation restores entry 500: reprocessamento and cancelado are both 0 again, and
    // both of its earlier current-account rows survive.
    EXPECT_EQ(scalar(QStringLiteral("select reprocessamento + cancelado from tervo_pcp.lote_entrada where id_lote_entrada = 500"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.conta_corrente_lote where id_lote_entrada = 500")).toInt(), 2)
        << "only the run's own current-account row is removed";
    // divergenciasTotaisProduzidos returns an empty string when the produced totals agree.
    EXPECT_EQ(test::divergenciasTotaisProduzidos(*database), QString()) << "after the reprocessing and its cancellation";

    // A box number of its own: the slot is taken, the entry stands, the label is a success.
    e.numeroCaixa = QStringLiteral("00000042008");
    // e keeps the shelf update and kind "P" from the first run; only the box number and
    // reprocessing change.
    e.reprocessamento = 0;
    EXPECT_EQ(rodar(e, &retorno, &id), QStringList{});
    EXPECT_TRUE(retorno);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.item_prateleira where id_lote_entrada = :id"),
                     {{QStringLiteral("id"), id}})
                  .toInt(),
              1);
}

TEST_P(BookkeepingTest, SlaughterLotSharesAddUpPerLotAndAreConsumedByTheFirstLabel)
{
    loteEntrada(9001, QStringLiteral("B1"));
    // Each pair holds a lot and its pieces. Lot 5 appears twice and is summed into one row of 3 +
    // 4 = 7 pieces, lot 6 gets 2, so there are two rows in total.
    GravarLotesAbate(QStringLiteral("Data_Base"), 9001, {{5, 3}, {6, 2}, {5, 4}});
    const auto pecas = [this](int lote) {
        return scalar(QStringLiteral("select quantidade_peca from tervo_pcp.lote_entrada_lote_abate "
                                     "where id_lote_entrada = 9001 and id_lote_abate = :l"),
                      {{QStringLiteral("l"), lote}})
            .toInt();
    };
    EXPECT_EQ(pecas(5), 7);
    EXPECT_EQ(pecas(6), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_lote_abate")).toInt(), 2);

    test::TcpSink printer;
    TEtiqueta e = caixa(printer.url());
    // Two labels share one list holding lot 8, and only one share row for lot 8 may result.
    e.qtdEtiquetas = 2;
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = std::make_shared<TListaLoteAbate>(TListaLoteAbate{{8, 12}});
    bool retorno = false;
    QVariant id;
    EXPECT_EQ(rodar(e, &retorno, &id), QStringList{});
    EXPECT_TRUE(retorno);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada_lote_abate where id_lote_abate = 8")).toInt(), 1)
        << "the second label finds no list";
}

TEST_P(BookkeepingTest, AFailedSlaughterLotShareCancelsAndEndsTheRun)
{
    // The share's new row collides with one already there.
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada_lote_abate (id_lote_entrada_lote_abate, id_lote_entrada, "
                        "id_lote_abate, quantidade_peca) select tervo_pcp.sq_lote_entrada_lote_abate.nextval + 1, 0, 0, 0 "
                        "from dual"));
    test::TcpSink printer;
    TEtiqueta e = caixa(printer.url());
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = std::make_shared<TListaLoteAbate>(TListaLoteAbate{{8, 12}});
    // retorno starts true, so the false checked below must come from the run.
    bool retorno = true;
    QVariant id;
    const QStringList mensagens = rodar(e, &retorno, &id);
    // Exactly one modal is expected: the run's error text, with a fixed start followed by a
    // carriage return.
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r"))) << mensagens[0].toStdString();
    EXPECT_FALSE(retorno);
    // Nothing reaches the printer and no lot entry is left. The not-printed reason is "06-"
    // followed by the same text that was shown.
    EXPECT_EQ(printer.received().size(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select motivo from tervo_pcp.lote_entrada_nao_impresso where id_lote_entrada = :id"),
                     {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("06-") + mensagens[0]);
}

TEST_P(BookkeepingTest, SlaughterRecordPrintedOrReprinted)
{
    for (const char *sql : {
             "insert into tervo_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa) "
             "values (1, 'AB1201', to_date('10/12/2026', 'DD/MM/YYYY'), 1)",
             "insert into tervo_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa) "
             "values (2, 'AB1202', to_date('10/12/2026', 'DD/MM/YYYY'), 1)",
             "insert into tervo_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa) "
             "values (3, 'AB1301', to_date('10/12/2026', 'DD/MM/YYYY'), 1)",
             "insert into tervo_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa) "
             "values (4, 'AB1201', to_date('11/12/2026', 'DD/MM/YYYY'), 1)"})
        exec(QString::fromUtf8(sql));
    // Renders each record, in id order, as imprimiu, segunda_via and "u" or "-" for whether
    // usuario_segunda_via is set, e.g. "11u".
    const auto estado = [this] {
        QStringList s;
        for (const auto &r : database->execute(QStringLiteral("select imprimiu, segunda_via, usuario_segunda_via from "
                                                              "tervo_pec.registro_abate order by id_registro_abate"),
                                               {})
                                 .rows)
            s << QStringLiteral("%1%2%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].isNull() ? QStringLiteral("-")
                                                                                                 : QStringLiteral("u"));
        return s.join(u' ');
    };
    TEtiqueta e;
    e.cracha = QStringLiteral("AB12XX");
    e.dataAbate = QDateTime(QDate(2026, 12, 10), QTime(15, 30));
    e.codigoEmpresa = 1;
    e.seta2ViaImpressa = true;
    // The expected states show how far a call reaches. Badge AB12XX with a time of day marks the
    // two AB12 records of that slaughter day. It leaves AB1301 and the next day's AB1201 alone.
    MarcarRegistroAbate(QStringLiteral("Data_Base"), e);
    EXPECT_EQ(estado(), QStringLiteral("10- 10- 00- 00-")) << "a reprint of an unprinted record marks it printed";
    MarcarRegistroAbate(QStringLiteral("Data_Base"), e);
    // The second reprint sets segunda_via and the reprint user on both records.
    EXPECT_EQ(estado(), QStringLiteral("11u 11u 00- 00-"));
    e.seta2ViaImpressa = false;
    e.dataAbate = QDateTime(QDate(2026, 12, 11), QTime(0, 0));
    // A first print for the next day marks only record 4 as printed.
    MarcarRegistroAbate(QStringLiteral("Data_Base"), e);
    EXPECT_EQ(estado(), QStringLiteral("11u 11u 00- 10-"));
}

TEST_P(BookkeepingTest, ASecondCopyKeepsItsLogRowAndIsUnmarkedWhenItsPrintFails)
{
    loteEntrada(77, QStringLiteral("00000042007"));
    // A tcp url on a closed port, so printing to it fails.
    const QString morta = QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort());
    for (const bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "print fails" : "print works");
        test::TcpSink printer;
        TEtiqueta e = caixa(falha ? morta : printer.url());
        // No lot entry is generated: the run reprints box 77 as a second copy with reason 3.
        e.geraLoteEntrada = false;
        e.seta2ViaImpressa = true;
        e.idLoteEntrada = 77;
        e.idMotivoSegundaVia = 3;
        bool retorno = !falha;
        rodar(e, &retorno);
        EXPECT_EQ(retorno, !falha);
        // segunda_via on the lot entry ends up set only when the print succeeded.
        EXPECT_EQ(scalar(QStringLiteral("select segunda_via from tervo_pcp.lote_entrada where id_lote_entrada = 77")).toInt(),
                  falha ? 0 : 1);
    }
    // Each run leaves one log row under terminal ESTACAO01, both for the success and the failure,
    // so two rows in all.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.segunda_via where id_lote_entrada = 77 and "
                                    "id_motivo_segunda_via = 3 and estacao = 'ESTACAO01'"))
                  .toInt(),
              2);
}

// Runs the suite once per backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, BookkeepingTest, TERVO_BACKENDS);
