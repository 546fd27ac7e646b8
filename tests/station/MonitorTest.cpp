// The production monitor's refresh: whole day on demand, only what is new or
// changed after a box, and never more often than twice a second.
#include "DbFixture.h"
#include "TcpClient.h"

#include "PostgresBackend.h"
#include "SqliteBackend.h"
#include "Transaction.h"
#include "TotaisDia.h"
#include "U_ProducaoAutomatizada.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>

#include <atomic>
#include <optional>
#include <thread>

using namespace tervo;

namespace {

class MonitorTest : public test::DemoDbTest {
protected:
    void SetUp() override
    {
        // Set before the base fixture and the window are created, so both see it.
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
        // When the backend is unavailable the test is skipped, and no window is built.
        if (IsSkipped())
            return;
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->show();
        // The day comes from the window's own date editor, so records written for `hoje` fall on
        // the day the window shows.
        hoje = window->edtDataProducao->date();
        ASSERT_TRUE(window->selecionarLinha(1));
        modelo = window->grdMonitor->model();
        // Counting resets lets a test tell a whole reload, which resets the model, from a refresh
        // that inserts or updates rows in place.
        QObject::connect(modelo, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture's teardown runs.
        window.reset();
        DemoDbTest::TearDown();
    }

    /// A production record written by another station's session.
    static void registroEm(db::Database &estacao, int id, QDate dia, const QString &mensagem)
    {
        // The record has no pre-label or lot entry. Its time is 08:00 plus `id` seconds.
        estacao.execute(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, "
                                       "id_linha_producao, data_criacao, mensagem_erro, origem_automatica) "
                                       "values (:id, 1, :quando, :msg, 1)"),
                        {{QStringLiteral("id"), id},
                         {QStringLiteral("quando"), QDateTime(dia, QTime(8, 0).addSecs(id))},
                         {QStringLiteral("msg"), mensagem}});
    }
    /// Another station's session on the test's database.
    std::unique_ptr<db::Database> outraEstacao(const QString &nome)
    {
        // A separate Database with its own backend on the same url(). Its transactions are
        // therefore independent of the window's session.
        auto estacao = std::make_unique<db::Database>(nome);
        if (GetParam() == test::Backend::Sqlite)
            estacao->attachBackend(db::SqliteBackend::open(url(), QStringLiteral("TERVO")));
        else
            estacao->attachBackend(db::PostgresBackend::open(url()));
        return estacao;
    }
    /// Asks for a refresh as a box does and waits until it has run.
    bool atualizarComoUmaCaixa()
    {
        const int antes = window->atualizacoesMonitor();
        window->solicitarAtualizacao();
        // Waits both for the counter to advance and for no request to be pending, so a request
        // that arrives while a refresh runs has also been served.
        return test::pumpUntil([&] { return window->atualizacoesMonitor() > antes && !window->atualizacaoPendente(); });
    }
    /// A production record of the day `dia` at `hora`, with a pre-label and its lot entry when `caixa` is set.
    void registro(int id, QDate dia, int linha, const QString &mensagem, const QString &caixa = {})
    {
        // With a box, the lot entry shares the record's id and the pre-label is 56789 + id.
        if (!caixa.isEmpty())
            exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso, tara_total, "
                                "quantidade) values (:id, :caixa, 20, 0.5, 12)"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("caixa"), caixa}});
        // The time is 08:00 plus `id` seconds, so record 3 reads 08:00:03, as checked below.
        exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica) "
                            "values (:id, :linha, :pre, :le, :quando, :msg, 1)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("linha"), linha},
              {QStringLiteral("pre"), caixa.isEmpty() ? QVariant() : QVariant(56789 + id)},
              {QStringLiteral("le"), caixa.isEmpty() ? QVariant() : QVariant(id)},
              {QStringLiteral("quando"), QDateTime(dia, QTime(8, 0).addSecs(id))},
              {QStringLiteral("msg"), mensagem}});
    }
    // Reads the cell's display text.
    QString celula(int linha, int coluna) const { return modelo->index(linha, coluna).data().toString(); }
    /// The message column, top row first.
    QStringList mensagens() const
    {
        QStringList m;
        for (int r = 0; r < modelo->rowCount(); ++r)
            m << celula(r, kMensagem);
        return m;
    }

    // Grid column indices: 9 is the box number and 10 is the message.
    static constexpr int kNumero = 9, kMensagem = 10;
    std::unique_ptr<TF_ProducaoAutomatizada> window;
    QAbstractItemModel *modelo = nullptr;
    QDate hoje;
    int resets = 0;
};

} // namespace

TEST_P(MonitorTest, ARefreshAfterABoxAddsNewRowsAndChangedOnesWithoutAReset)
{
    registro(1, hoje, 1, QStringLiteral("Gerado Lote Entrada"), QStringLiteral("00000000001"));
    registro(2, hoje, 1, QStringLiteral("ERROR_0004: x"));
    registro(3, hoje, 1, QStringLiteral("Gerado Lote Entrada"), QStringLiteral("00000000003"));
    window->btnatualizarClick();
    ASSERT_EQ(mensagens(), (QStringList{QStringLiteral("Gerado Lote Entrada"), QStringLiteral("ERROR_0004: x"),
                                        QStringLiteral("Gerado Lote Entrada")}));
    EXPECT_EQ(celula(0, 0), hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 08:00:03"));
    EXPECT_EQ(celula(0, kNumero), QStringLiteral("00000000003"));
    const int resetsAntes = resets;
    int inseridas = 0;
    // Counts the rows the refresh inserts, to show that it adds rows instead of resetting the
    // model.
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int de, int ate) {
        inseridas += ate - de + 1;
    });

    registro(4, hoje, 1, QStringLiteral("ERROR_0005: Caixa já utilizada"));
    registro(5, hoje, 2, QStringLiteral("outra linha"));
    registro(6, hoje.addDays(-1), 1, QStringLiteral("outro dia"));
    // Record 2's message and record 1's box number change in the database, and the refresh must
    // bring both in.
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'ERROR_0009: corrigida' "
                        "where id_producao_automatica = 2"));
    exec(QStringLiteral("update tervo_pcp.lote_entrada set numero_caixa = '00000000099' where id_lote_entrada = 1"));
    const int antes = window->atualizacoesMonitor();
    window->solicitarAtualizacao();
    ASSERT_TRUE(test::pumpUntil([&] { return window->atualizacoesMonitor() > antes && !window->atualizacaoPendente(); }));

    EXPECT_EQ(resets, resetsAntes) << "the view is not reset";
    // Only record 4 is inserted. Records 2 and 1 are updated where they already stand.
    EXPECT_EQ(inseridas, 1);
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("ERROR_0005: Caixa já utilizada"),
                                        QStringLiteral("Gerado Lote Entrada"), QStringLiteral("ERROR_0009: corrigida"),
                                        QStringLiteral("Gerado Lote Entrada")}));
    // Row 3 is record 1, the oldest. Its box number is read from the changed lot entry.
    EXPECT_EQ(celula(3, kNumero), QStringLiteral("00000000099")) << "its lot entry changed";
    // Rows with ERROR_0005 and ERROR_0009 get different backgrounds.
    EXPECT_EQ(modelo->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
    EXPECT_EQ(modelo->index(2, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 117, 117));

    // Row heights are fixed; the message wraps within them.
    const QTableView &grade = *window->grdMonitor;
    EXPECT_EQ(grade.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(grade.wordWrap());
}

// Record 1 has a table id but no pre-label and no lot entry.
TEST_P(MonitorTest, ARecordWithoutAPreLabelShowsOnlyItsTimeAndMessage)
{
    registro(1, hoje, 1, QStringLiteral("ERROR_9996: Tag referente ao identificador"));
    exec(QStringLiteral("update tervo_pcp.producao_automatica set id_tabela_pcp = 1001 where id_producao_automatica = 1"));
    window->btnatualizarClick();
    ASSERT_EQ(modelo->rowCount(), 1);
    EXPECT_FALSE(celula(0, 0).isEmpty()) << "its time";
    EXPECT_EQ(celula(0, kMensagem), QStringLiteral("ERROR_9996: Tag referente ao identificador"));
    // Every column between the time and the message must be empty.
    for (int coluna = 1; coluna < kMensagem; ++coluna)
        EXPECT_TRUE(celula(0, coluna).isEmpty()) << "column " << coluna << ": " << celula(0, coluna).toStdString();
}

// Cancellations are rows in lote_entrada_nao_impresso keyed by lot entry, with an optional reason.
TEST_P(MonitorTest, ACancelledBoxShowsItsGreatestReasonAndNoOtherRecordTakesIt)
{
    const auto cancelar = [&](int loteEntrada, const QVariant &motivo) {
        exec(QStringLiteral("insert into tervo_pcp.lote_entrada_nao_impresso (id_lote_entrada, motivo) values (:id, :motivo)"),
             {{QStringLiteral("id"), loteEntrada}, {QStringLiteral("motivo"), motivo}});
    };
    const auto gerado = QStringLiteral("Gerado Lote Entrada");
    registro(1, hoje, 1, gerado, QStringLiteral("00000000001"));
    registro(2, hoje, 1, gerado, QStringLiteral("00000000002"));
    registro(3, hoje, 1, gerado, QStringLiteral("00000000003"));
    registro(4, hoje.addDays(-1), 1, gerado, QStringLiteral("00000000004"));
    registro(5, hoje, 1, QStringLiteral("ERROR_9996: sem pré-etiqueta"));
    // Box 1 cancelled twice (the greater reason shows), box 3 with no reason
    // given, yesterday's box 4 cancelled, and the record without a pre-label
    // pointing at box 1's lot entry: it still shows only its own message.
    cancelar(1, QStringLiteral("01-Cancelada pelo operador"));
    cancelar(1, QStringLiteral("04-Falha na impressão"));
    cancelar(3, QVariant());
    cancelar(4, QStringLiteral("04-Falha na impressão"));
    // Deleting the lot entries leaves the cancellation rows as the only trace of boxes 1, 3 and 4.
    exec(QStringLiteral("delete from tervo_pcp.lote_entrada where id_lote_entrada in (1, 3, 4)"));
    exec(QStringLiteral("update tervo_pcp.producao_automatica set id_lote_entrada = 1 where id_producao_automatica = 5"));
    window->btnatualizarClick();
    // Rows in order are records 5, 3, 2 and 1; record 4 is from yesterday. Box 3, cancelled with a
    // null reason, shows its plain message. Box 1 shows "04-…", the greater of its two reason
    // texts.
    const QStringList dia{QStringLiteral("ERROR_9996: sem pré-etiqueta"), gerado, gerado,
                          QStringLiteral("Gerado Lote Entrada (cancelado: 04-Falha na impressão)")};
    ASSERT_EQ(mensagens(), dia);
    // Boxes 1 and 3 are cancelled, so only box 2 is counted as accepted.
    EXPECT_EQ(window->pnTotais->lblAceitas->text(), QStringLiteral("Aceitas: 1")) << "box 2 stands";

    // Box 2 cancelled after the day was shown: the refresh reads it with its reason.
    cancelar(2, QStringLiteral("02-Balança instável"));
    exec(QStringLiteral("delete from tervo_pcp.lote_entrada where id_lote_entrada = 2"));
    // Record 2 is rewritten with its own message, so the record itself is written after its box
    // was cancelled.
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = mensagem_erro "
                        "where id_producao_automatica = 2"));
    // The incremental refresh must show the cancellation without a whole reload.
    ASSERT_TRUE(atualizarComoUmaCaixa());
    QStringList depois = dia;
    // Index 2 is record 2.
    depois[2] = QStringLiteral("Gerado Lote Entrada (cancelado: 02-Balança instável)");
    EXPECT_EQ(mensagens(), depois);
    EXPECT_EQ(window->pnTotais->lblAceitas->text(), QStringLiteral("Aceitas: 0"));
    window->btnatualizarClick();
    EXPECT_EQ(mensagens(), depois) << "a whole reload shows the same";
}

// The first reload shows "primeira". After that, one new record and a thousand requests from
// another thread arrive while the user-interface thread is blocked.
TEST_P(MonitorTest, ABurstOfRequestsWhileTheWindowIsBusyRunsOneRefresh)
{
    registro(1, hoje, 1, QStringLiteral("primeira"));
    window->btnatualizarClick();
    const int antes = window->atualizacoesMonitor();
    registro(2, hoje, 1, QStringLiteral("segunda"));
    // The user-interface thread is busy (here: joining) while a thousand boxes ask.
    std::thread leitura([&] {
        for (int i = 0; i < 1000; ++i)
            window->solicitarAtualizacao();
    });
    // No refresh can run while the user-interface thread waits here, so all thousand requests are
    // queued before any is served.
    leitura.join();
    ASSERT_TRUE(test::pumpUntil([&] { return window->atualizacoesMonitor() > antes && !window->atualizacaoPendente(); }));
    // Exactly one refresh runs for the whole burst.
    EXPECT_EQ(window->atualizacoesMonitor(), antes + 1);
    // The one refresh reads the record written before the burst, which shows on top.
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("segunda"), QStringLiteral("primeira")}));
}

TEST_P(MonitorTest, RequestsArrivingAllTheTimeRunAtMostTwoRefreshesASecond)
{
    registro(1, hoje, 1, QStringLiteral("primeira"));
    // The clock starts before the whole reload, so the elapsed time also includes that reload.
    QElapsedTimer relogio;
    relogio.start();
    window->btnatualizarClick();
    const int antes = window->atualizacoesMonitor();
    std::atomic<bool> parar{false};
    std::atomic<int> pedidos{0};
    // Asks for a refresh about once a millisecond until told to stop.
    std::thread leitura([&] {
        while (!parar) {
            window->solicitarAtualizacao();
            ++pedidos;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The result is kept and asserted only after the thread is joined. A failed wait therefore
    // cannot leave a joinable std::thread to be destroyed.
    const bool tres = test::pumpUntil([&] { return window->atualizacoesMonitor() >= antes + 3; });
    parar = true;
    leitura.join();
    const qint64 decorrido = relogio.elapsed();
    ASSERT_TRUE(tres);
    const int atualizacoes = window->atualizacoesMonitor() - antes;
    // Each refresh begins at least half a second after the one before it.
    EXPECT_LE(atualizacoes, decorrido / 500) << pedidos << " pedidos em " << decorrido << " ms";
    // More requests than refreshes shows that requests were merged.
    EXPECT_GT(pedidos, atualizacoes);
}

// Changing the date or the line must make the next request read the whole day again. A reset is
// expected each time, not a merge.
TEST_P(MonitorTest, AnotherDayOrLineIsReadWhole)
{
    registro(1, hoje, 1, QStringLiteral("hoje linha 1"));
    registro(2, hoje, 2, QStringLiteral("hoje linha 2"));
    registro(3, hoje.addDays(-1), 1, QStringLiteral("ontem linha 1"));
    window->btnatualizarClick();
    ASSERT_EQ(mensagens(), QStringList{QStringLiteral("hoje linha 1")});

    const struct {
        const char *caso;
        std::function<void()> mudar;
        QStringList esperado;
    } casos[] = {
        {"date", [&] { window->edtDataProducao->setDate(hoje.addDays(-1)); }, {QStringLiteral("ontem linha 1")}},
        {"line", [&] { window->selecionarLinha(2); }, {}},
        {"date again", [&] { window->edtDataProducao->setDate(hoje); }, {QStringLiteral("hoje linha 2")}},
    };
    // Each case builds on the state left by the case before it.
    for (const auto &c : casos) {
        c.mudar();
        const int resetsAntes = resets;
        window->solicitarAtualizacao();
        EXPECT_TRUE(test::pumpUntil([&] { return resets > resetsAntes && !window->atualizacaoPendente(); })) << c.caso;
        EXPECT_EQ(mensagens(), c.esperado) << c.caso;
    }
}

// Record 10 must appear even though record 11 was shown first, because 10 is committed after 11.
TEST_P(MonitorTest, RecordsCommittedAfterNewerOnesWereShownAreReadByTheNextRefresh)
{
    const bool postgres = GetParam() == test::Backend::Postgres;
    registro(1, hoje, 1, QStringLiteral("primeira"));
    window->btnatualizarClick();
    ASSERT_EQ(mensagens(), QStringList{QStringLiteral("primeira")});
    const auto a = outraEstacao(QStringLiteral("estacao_a"));
    const auto b = outraEstacao(QStringLiteral("estacao_b"));

    // Station A took id 10 and station B id 11; B commits first. On PostgreSQL A
    // has written its record and changed another before B (so any counter drawn
    // as they write is lower for A); a SQLite writer holds the file until it
    // commits, so there A writes after B's commit.
    std::optional<db::Transaction> transacaoA;
    // Opens A's transaction and, inside it, inserts record 10 and changes record 1's message.
    const auto escreverA = [&] {
        transacaoA.emplace(*a);
        registroEm(*a, 10, hoje, QStringLiteral("tardia de A"));
        a->execute(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'ERROR_0009: mudada por A' "
                                  "where id_producao_automatica = 1"),
                   {});
    };
    if (postgres)
        escreverA();
    // B's insert runs outside any Transaction, and the refresh below must already see it.
    registroEm(*b, 11, hoje, QStringLiteral("de B"));
    ASSERT_TRUE(atualizarComoUmaCaixa());
    // A's uncommitted work is not shown yet.
    ASSERT_EQ(mensagens(), (QStringList{QStringLiteral("de B"), QStringLiteral("primeira")}));
    if (!postgres)
        escreverA();
    // On both backends A now commits after B, so record 10 carries a lower id than a row already
    // shown.
    transacaoA->Commit();
    // A long transaction elsewhere (an open one of station B) only makes the refresh read more.
    db::Transaction longaB(*b);
    registroEm(*b, 12, hoje.addDays(-1), QStringLiteral("ontem, ainda aberta"));

    ASSERT_TRUE(atualizarComoUmaCaixa());
    // Newest first: 11, then 10, then record 1 with A's changed message.
    const QStringList esperado{QStringLiteral("de B"), QStringLiteral("tardia de A"), QStringLiteral("ERROR_0009: mudada por A")};
    EXPECT_EQ(mensagens(), esperado) << "after the incremental refresh";
    ASSERT_TRUE(atualizarComoUmaCaixa());
    EXPECT_EQ(mensagens(), esperado) << "a refresh with nothing new";
    window->btnatualizarClick();
    EXPECT_EQ(mensagens(), esperado) << "after a whole reload";
    // Undoes record 12 and ends B's transaction before the sessions are destroyed.
    longaB.Rollback();
}

TEST_P(MonitorTest, TheDaysTotalsFollowBoxesRejectionsAndACancellationAsAWholeReloadCountsThem)
{
    // Two boxes of item 2002 (product 2002, 3,000 kg planned) a minute ago, three rejections.
    const QDateTime agora = QDateTime::currentDateTime();
    // A minute ago, but never before 00:00:01 of `hoje`, so both boxes stay on the window's day
    // when the test runs just after midnight.
    const QDateTime recente = qMax(agora.addSecs(-60), QDateTime(hoje, QTime(0, 0, 1)));
    const auto caixa = [&](int id, double peso) {
        exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso, tara_total, "
                            "quantidade, producao, id_tabela_pcp, id_item_tabela_pcp) "
                            "values (:id, :caixa, :peso, 0.5, 12, 1, 1001, 2002)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("caixa"), QStringLiteral("0000000000%1").arg(id)},
              {QStringLiteral("peso"), peso}});
        exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica) "
                            "values (:id, 1, :pre, :id, :quando, 'Gerado Lote Entrada', 1)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("pre"), 56789 + id}, {QStringLiteral("quando"), recente}});
    };
    caixa(1, 20.13);
    registro(2, hoje, 1, QStringLiteral("ERROR_0008: x"));
    caixa(3, 18.346);
    registro(4, hoje, 1, QStringLiteral("ERROR_0004: y"));
    registro(5, hoje, 1, QStringLiteral("ERROR_0004: z"));
    registro(6, hoje, 2, QStringLiteral("ERROR_0004: another line's"));
    window->btnatualizarClick();

    const QLocale local(QLocale::Portuguese, QLocale::Brazil);  // as the grid writes its weights
    PainelTotais &p = *window->pnTotais;
    const auto codigos = [&] { return p.lblRejeitadas->toolTip(); };
    EXPECT_EQ(p.lblAceitas->text(), QStringLiteral("Aceitas: 2"));
    EXPECT_EQ(p.lblRejeitadas->text(), QStringLiteral("Rejeitadas: 3"));
    // The label joins the codes with ", " and the tooltip puts one per line. ERROR_0004 counts
    // records 4 and 5.
    EXPECT_EQ(p.lblCodigos->text(), QStringLiteral("ERROR_0004: 2, ERROR_0008: 1"));
    EXPECT_EQ(codigos(), QStringLiteral("ERROR_0004: 2\nERROR_0008: 1"));
    // 20.13 + 18.346 = 38.476, shown with two decimals.
    EXPECT_EQ(p.lblPeso->text(), local.toString(38.476, 'f', 2) + QStringLiteral(" kg"));
    // 2 boxes / 5 min = 0.4.
    EXPECT_EQ(p.lblRitmo->text(), local.toString(0.4, 'f', 1) + QStringLiteral(" cx/min")) << "two boxes in five minutes";
    // 38.476 / 3000 = 1.28 %, shown as 1.3.
    EXPECT_EQ(p.lblItem->text(), QStringLiteral("OP 1001 - 2002: %1 / %2 kg (%3%)")
                                     .arg(local.toString(38.476, 'f', 2), local.toString(3000.0, 'f', 2),
                                          local.toString(1.3, 'f', 1)));

    // Box 3's label failed: its lot entry is cancelled and its rejection written.
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada_nao_impresso (id_lote_entrada, motivo) "
                        "values (3, '04-Falha na impressão')"));
    exec(QStringLiteral("delete from tervo_pcp.lote_entrada where id_lote_entrada = 3"));
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = mensagem_erro "
                        "where id_producao_automatica = 3"));
    // The failed label's rejection adds one ERROR_9992.
    registro(7, hoje, 1, QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira"));
    ASSERT_TRUE(atualizarComoUmaCaixa());
    const QStringList incremental{p.lblAceitas->text(), p.lblRejeitadas->text(), codigos(), p.lblPeso->text(),
                                  p.lblItem->text()};
    // Only box 1 is still accepted once box 3 is cancelled.
    EXPECT_EQ(p.lblAceitas->text(), QStringLiteral("Aceitas: 1"));
    EXPECT_EQ(codigos(), QStringLiteral("ERROR_0004: 2\nERROR_0008: 1\nERROR_9992: 1"));
    // Box 3's 18.346 kg leaves the weight, and 20.13 / 3000 = 0.67 % shows as 0.7.
    EXPECT_EQ(p.lblPeso->text(), local.toString(20.13, 'f', 2) + QStringLiteral(" kg"));
    EXPECT_TRUE(p.lblItem->text().endsWith(QStringLiteral("(%1%)").arg(local.toString(0.7, 'f', 1))))
        << p.lblItem->text().toStdString();
    window->btnatualizarClick();
    // The totals after a whole reload must equal those kept by the incremental refresh.
    EXPECT_EQ((QStringList{p.lblAceitas->text(), p.lblRejeitadas->text(), codigos(), p.lblPeso->text(),
                           p.lblItem->text()}),
              incremental)
        << "the refresh kept what a whole reload counts";

    // The whole message of the selected row, and numbers never cut.
    window->grdMonitor->setCurrentIndex(modelo->index(0, 0));
    EXPECT_TRUE(window->mmDetalhe->toPlainText().endsWith(QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira")));
    // The tooltip carries the message in full.
    EXPECT_EQ(modelo->index(0, kMensagem).data(Qt::ToolTipRole).toString(),
              QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira"));
    const QTableView &grade = *window->grdMonitor;
    // The box-number and pre-label columns are at least as wide as an 11-digit and a 10-digit
    // sample text.
    EXPECT_GE(grade.columnWidth(kNumero), grade.fontMetrics().horizontalAdvance(QStringLiteral("00000000003")));
    EXPECT_GE(grade.columnWidth(1), grade.fontMetrics().horizontalAdvance(QStringLiteral("0000056792")));
}

// Runs every test once for each backend. outraEstacao picks its backend from the same parameter.
INSTANTIATE_TEST_SUITE_P(Backends, MonitorTest, TERVO_BACKENDS);
