/*
 * Runs whole labels through TGeraEtiquetaTesteira::CriarEtq against the demo database of each
 * backend, with a local TCP sink as the printer port so the exact bytes sent can be compared. Each
 * test builds a weighed box with caixaPesada, changes the thing it tests, starts the run and
 * blocks on Aguardar. It then checks what the sink received, retornoValidacaoTesteira, and the
 * rows in lote_entrada and related tables. Message windows opened during a run are closed by a
 * test::ModalCloser whose callback copies the lblMsg text, so a failure shows up as captured text
 * instead of a blocked test. The last two tests check the message window on its own.
 */
#include "DbFixture.h"
#include "ModalHelper.h"
#include "TcpSink.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "TEtiqueta.h"
#include "U_EtiquetaZPL.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_MensagemPadrao.h"

#include <QKeyEvent>
#include <QPushButton>

#include <QLabel>

using namespace tervo;

namespace {

class LabelRunTest : public test::DemoDbTest {
protected:
    // ClientName is set before the base fixture's SetUp, so the station is already ESTACAO01 when
    // that runs; the resolution message checked below names this station.
    void SetUp() override
    {
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
    }

    /// The record the reading thread fills for a weighed box of product 1234.
    TEtiqueta caixaPesada(const QString &porta)
    {
        // These values feed esperado: net 24.45 prints as "24,45 kg", gross 25.0 as "25 kg", qtdPC
        // 12 as "Peças: 12", and the two dates as 15/12/2026 and 15/03/2027. geraLoteEntrada is
        // not set here; tests that need a lot entry turn it on.
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000042007");
        e.imprimeCodigoFabricaCodBar = true;
        e.codigoFabricaCodBar = QStringLiteral("7");
        e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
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
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        return e;
    }

    // The ZPL that layout 1 of the demo data is expected to send for this box, byte for byte,
    // ending in the \r\n the output adds after each label. %1 is the box number in the barcode
    // field and %2 the pieces. The two-argument arg fills both in one pass, so a box text that
    // itself holds %2 is not substituted again.
    static QByteArray esperado(const QString &caixa, const char *pecas = "12")
    {
        return QStringLiteral("^XA^CI28^PW812^LL609\n"
                              "^FO30,30^A0N,36,36^FDFrigorífico Vale Verde Ltda^FS\n"
                              "^FO30,75^A0N,24,24^FDSIF 4321^FS\n"
                              "^FO30,120^A0N,48,48^FD1234 PICANHA BOVINA RESFRIADA^FS\n"
                              "^FO30,190^A0N,30,30^FDPeso líquido: 24,45 kg   Peso bruto: 25 kg^FS\n"
                              "^FO30,235^A0N,30,30^FDProdução: 15/12/2026   Validade: 15/03/2027^FS\n"
                              "^FO30,280^A0N,30,30^FDPeças: %2^FS\n"
                              "^FO30,330^BY3^BCN,120,Y,N,N^FD%1^FS\n"
                              "^XZ\r\n")
            .arg(caixa, QLatin1String(pecas))
            .toUtf8();
    }
};

} // namespace

TEST_P(LabelRunTest, AWeighedBoxPrintsExactlyItsZpl)
{
    test::TcpSink printer;
    // CriarEtq returns a handle to the run; Aguardar is awaited before any check, so the checks
    // see the run's final result and rows.
    const auto run = TGeraEtiquetaTesteira::CriarEtq(caixaPesada(printer.url()), false);
    run->Aguardar();
    EXPECT_TRUE(run->retornoValidacaoTesteira());
    ASSERT_TRUE(printer.waitFor(1));
    // Compared as QString so a mismatch prints readable text with its accents, not raw bytes.
    EXPECT_EQ(QString::fromUtf8(printer.received().first()), QString::fromUtf8(esperado(QStringLiteral("00000042007"))));
    // The run is expected to stamp layout 1's data_utilizacao and, with geraLoteEntrada not set,
    // to write no lot entry.
    EXPECT_FALSE(scalar(QStringLiteral("select data_utilizacao from tervo_ven.layout_exp where id_layout_exp = 1")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0) << "no lot entry asked for";
}

TEST_P(LabelRunTest, AValueWithPrinterCommandsIsPrintedInsideItsField)
{
    // The product description is made of printer commands; passed through unescaped, its ^XA would
    // open a second label.
    exec(QStringLiteral("update tervo_ven.produto set descricao = '^XA~JR^FS' where sequencial_produto = 101"));
    test::TcpSink printer;
    const auto run = TGeraEtiquetaTesteira::CriarEtq(caixaPesada(printer.url()), false);
    run->Aguardar();
    EXPECT_TRUE(run->retornoValidacaoTesteira());
    ASSERT_TRUE(printer.waitFor(1));
    const QByteArray etiqueta = printer.received().first();
    // The field switches on ^FH_ and the value's caret and tilde go out as _5E and _7E, their hex
    // codes, so the printer takes them as text. The two checks after it confirm that only the
    // layout's own ^XA and no bare ~JR reached the sink.
    EXPECT_TRUE(etiqueta.contains("^FO30,120^A0N,48,48^FH_^FD1234 _5EXA_7EJR_5EFS^FS\n")) << etiqueta.toStdString();
    EXPECT_EQ(etiqueta.count("^XA"), 1);
    EXPECT_FALSE(etiqueta.contains("~JR"));
}

TEST_P(LabelRunTest, RunsNumberEveryLabelAfterTheFirstUnlessExempt)
{
    // quantidade goes to qtdEtiquetas, caixa is the box number given, etiquetas the labels
    // expected and numeros the number each label must carry. Quantity 0 still gives one label. The
    // expected numbers come from a counter that lasts across the cases: the 3-label case numbers
    // its second and third labels 00000001007 and 00000002007, and the empty box of the last case
    // gets 00000003007. An isento box keeps its text on every label.
    const struct {
        int quantidade;
        const char *caixa;
        int etiquetas;
        QStringList numeros;
    } cases[] = {
        {0, "00000042007", 1, {QStringLiteral("00000042007")}},
        {3, "00000042007", 3, {QStringLiteral("00000042007"), QStringLiteral("00000001007"), QStringLiteral("00000002007")}},
        {2, "isento", 2, {QStringLiteral("isento"), QStringLiteral("isento")}},
        {1, "", 1, {QStringLiteral("00000003007")}},
    };
    for (const auto &c : cases) {
        // A fresh sink per case, so received() holds only that case's labels.
        test::TcpSink printer;
        TEtiqueta e = caixaPesada(printer.url());
        e.qtdEtiquetas = c.quantidade;
        e.numeroCaixa = QString::fromLatin1(c.caixa);
        TGeraEtiquetaTesteira::CriarEtq(e, false)->Aguardar();
        ASSERT_TRUE(printer.waitFor(c.etiquetas));
        const auto got = printer.received();
        // After waitFor, the exact count catches a run that sends more labels than expected.
        ASSERT_EQ(got.size(), c.etiquetas);
        for (int i = 0; i < c.etiquetas; ++i)
            EXPECT_EQ(got[i], esperado(c.numeros[i])) << c.caixa << " label " << i;
    }
}

TEST_P(LabelRunTest, TwoRunsNeverInterleave)
{
    test::TcpSink printer;
    // ISENTO keeps the box number the same on all six labels, so only the pieces, 11 for a and 22
    // for b, tell the runs apart.
    TEtiqueta a = caixaPesada(printer.url());
    a.qtdEtiquetas = 3;
    a.numeroCaixa = QStringLiteral("ISENTO");
    a.qtdPC = 11;
    TEtiqueta b = a;
    b.qtdPC = 22;
    // Both runs are started before either is awaited, so they can overlap. The order check then
    // accepts only the two sequences in which each run's three labels come together.
    const auto ra = TGeraEtiquetaTesteira::CriarEtq(a, false);
    const auto rb = TGeraEtiquetaTesteira::CriarEtq(b, false);
    ra->Aguardar();
    rb->Aguardar();
    ASSERT_TRUE(printer.waitFor(6));
    QString order;
    for (const QByteArray &label : printer.received())
        order += label.contains("Peças: 11") ? u'a' : u'b';
    EXPECT_TRUE(order == QLatin1String("aaabbb") || order == QLatin1String("bbbaaa")) << order.toStdString();
}

TEST_P(LabelRunTest, ADeadPrinterIsToldAndTheRunEndsNotPrinted)
{
    // test::closedPort gives a port where nothing listens, so opening the printer is refused.
    const QString dead = QStringLiteral("tcp://127.0.0.1:%1").arg(test::closedPort());
    TEtiqueta e = caixaPesada(dead);
    e.geraLoteEntrada = true;
    QString message;
    std::shared_ptr<TEtiquetaConclusao> run;
    {
        // The closer is scoped to the run alone, so it is gone before the assertions; its callback
        // keeps the text of the window the failure opened.
        test::ModalCloser closer([&](QWidget *w) { message = w->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(); });
        run = TGeraEtiquetaTesteira::CriarEtq(e, false);
        run->Aguardar();
    }
    EXPECT_EQ(message, QStringLiteral("Problemas ao abrir a porta ") + dead + QStringLiteral(" da impressora !"));
    EXPECT_FALSE(run->retornoValidacaoTesteira());
    // A new layout that fails leaves the lot entry in place.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 1);
}

TEST_P(LabelRunTest, ALabelThatCannotBePrintedIsNeverASuccess)
{
    // preparo breaks the data for one case, layout goes to idLayoutImpressao, and an empty porta
    // sends to that case's sink. The cases are a missing layout 77, a null resolution, resolution
    // 4, and the LPT1 port, which is expected not to open here.
    const struct {
        const char *preparo;  // SQL run before the label, or null
        double layout;
        QString porta;        // empty: the test's printer
        QString mensagem;
    } casos[] = {
        {nullptr, 77, {}, QStringLiteral("Verifique a existência do Layout Informado(77)!")},
        {"update tervo_pcp.parametro_balanca set resolucao_impressora_zebra = null", 1, {},
         QStringLiteral("Resolução da impressora Zebra não informada nos parâmetros da estação ESTACAO01. Por favor "
                        "verifique.")},
        {"update tervo_pcp.parametro_balanca set resolucao_impressora_zebra = '4'", 1, {},
         QStringLiteral("Resolução da impressora Zebra (4) não prevista: use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). "
                        "Por favor verifique.")},
        {nullptr, 1, QStringLiteral("LPT1"), QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // Each case first restores resolution 1, since the two resolution cases leave it null or
        // at 4 for the case after them.
        exec(QStringLiteral("update tervo_pcp.parametro_balanca set resolucao_impressora_zebra = '1'"));
        if (c.preparo)
            exec(QString::fromUtf8(c.preparo));
        test::TcpSink printer;
        TEtiqueta e = caixaPesada(c.porta.isEmpty() ? printer.url() : c.porta);
        e.idLayoutImpressao = c.layout;
        QStringList messages;
        std::shared_ptr<TEtiquetaConclusao> run;
        {
            test::ModalCloser closer(
                [&](QWidget *w) { messages << w->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(); });
            run = TGeraEtiquetaTesteira::CriarEtq(e, false);
            run->Aguardar();
        }
        // Exactly one message, the expected one, and an empty sink: the failure is not reported
        // twice and no partial label goes out.
        EXPECT_EQ(messages, QStringList{c.mensagem});
        EXPECT_FALSE(run->retornoValidacaoTesteira());
        EXPECT_EQ(printer.received().size(), 0);
    }
}

TEST_P(LabelRunTest, LotEntryAndAutomaticProductionRows)
{
    test::TcpSink printer;
    TEtiqueta e = caixaPesada(printer.url());
    // With both flags on, the run writes a lote_entrada row and a producao_automatica row tied to
    // it; idLoteEntradaGerado gives the new id.
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    e.PreEtiquetasLeitura = QStringLiteral("P123");
    e.PreEtiquetaQtdePecas = 4;
    e.PreEtiquetaID = 56789;
    e.pesoLiquido = 12.345;
    e.tipoEmbalagem = 1;
    e.tara = 0.55;
    e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5));
    const auto run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    run->Aguardar();
    ASSERT_TRUE(run->retornoValidacaoTesteira());
    const QVariant id = run->idLoteEntradaGerado();
    ASSERT_FALSE(id.isNull());
    db::ResultSet rs = database->execute(
        QStringLiteral("select numero_caixa, data_producao, peso, quantidade, producao, peso_padrao_real, id_processo, "
                       "id_recipiente_industrial, id_recepcao_origem, tara_total from tervo_pcp.lote_entrada "
                       "where id_lote_entrada = :id"),
        {{QStringLiteral("id"), id}});
    ASSERT_EQ(rs.rows.size(), 1);
    const auto &r = rs.rows[0];
    EXPECT_EQ(r[0].toString(), QStringLiteral("00000042007"));
    EXPECT_EQ(r[1].toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0))) << "trunc drops the time";
    // peso comes from the 12.345 set here, not the 24.45 of caixaPesada; quantidade on the next
    // line is qtdPC 12.
    EXPECT_DOUBLE_EQ(r[2].toDouble(), 12.345);
    EXPECT_EQ(r[3].toInt(), 12);
    EXPECT_EQ(r[4].toInt(), 1);
    for (int c : {5, 6, 7, 8})
        EXPECT_TRUE(r[c].isNull()) << "column " << c << " stores Null for 0";
    EXPECT_DOUBLE_EQ(r[9].toDouble(), 0.55);
    // The expected string_plc holds the reading P123, the 4 pieces as 04 and the 12.345 kg weight
    // as 12345g.
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica where id_lote_entrada = :id"),
                     {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("P123%04%12345g"));
}

TEST_P(LabelRunTest, AFailedLotEntryCancelsTheLabelWithItsReason)
{
    test::TcpSink printer;
    TEtiqueta e = caixaPesada(printer.url());
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    // A producao_automatica row with id 1 already in place is expected to make the run's own
    // production row fail to write.
    exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica) values (1)"));
    QStringList messages;
    std::shared_ptr<TEtiquetaConclusao> run;
    {
        test::ModalCloser closer([&](QWidget *w) { messages << w->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(); });
        run = TGeraEtiquetaTesteira::CriarEtq(e, false);
        run->Aguardar();
    }
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    // The message begins with this fixed text and a \r, and the cause follows it.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r")));
    EXPECT_FALSE(run->retornoValidacaoTesteira());
    // A null id means nothing of this label's write is left, as the zero count of lote_entrada
    // rows confirms.
    EXPECT_TRUE(db::isNullValue(run->idLoteEntradaGerado())) << "no entry of the label stands";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0) << "rolled back";
    EXPECT_EQ(printer.received().size(), 0) << "nothing printed";
    // The box and the reason are kept, as for any label that was not printed.
    const db::ResultSet cancelada = database->execute(
        QStringLiteral("select id_lote_entrada, numero_caixa, peso, motivo from tervo_pcp.lote_entrada_nao_impresso"), {});
    // The refused box is kept in lote_entrada_nao_impresso with no lot entry id, its number and
    // weight, and the operator's message prefixed with "05-".
    ASSERT_EQ(cancelada.rows.size(), 1);
    EXPECT_TRUE(db::isNullValue(cancelada.rows[0][0]));
    EXPECT_EQ(cancelada.rows[0][1].toString(), QStringLiteral("00000042007"));
    EXPECT_NEAR(cancelada.rows[0][2].toDouble(), 24.45, 1e-9);
    EXPECT_EQ(cancelada.rows[0][3].toString(), QStringLiteral("05-") + messages[0]);
}

TEST_P(LabelRunTest, AReprocessingLabelWhoseWriteFailsTakesNothingOfAnotherBox)
{
    // The old box that this one replaces, with a current-account row of long ago and one of today.
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
                        "reprocessamento, cancelado) values (500, 'VELHA', 101, 20.5, 0, 0)"));
    // contaCorrente adds a current-account row on lot 500, dated by the SQL expression it is given
    // as text.
    const auto contaCorrente = [&](const QString &data) {
        exec(QStringLiteral("insert into tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, data_criacao) "
                            "values (tervo_pcp.sq_conta_corrente_lote.nextval, 500, %1)")
                 .arg(data));
    };
    contaCorrente(QStringLiteral("to_date('01/01/2020', 'DD/MM/YYYY')"));
    contaCorrente(QStringLiteral("trunc(sysdate)"));
    test::TcpSink printer;
    TEtiqueta e = caixaPesada(printer.url());
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = 500;
    // Its production row cannot be written: the whole write is rolled back.
    exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica) values (1)"));
    std::shared_ptr<TEtiquetaConclusao> run;
    QStringList messages;
    {
        // While the operator reads the failure, another box draws its lot entry
        // and the old lot gets a current-account row of someone else's.
        test::ModalCloser closer([&](QWidget *w) {
            // These statements run inside the callback, while the failure message is open and
            // after the failed write. The sequence draws a new id for OUTRA, and lot 500 gets a
            // third account row.
            messages << w->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
            exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) "
                                "values (tervo_pcp.sq_lote_entrada.nextval, 'OUTRA', 101)"));
            contaCorrente(QStringLiteral("sysdate"));
        });
        run = TGeraEtiquetaTesteira::CriarEtq(e, false);
        run->Aguardar();
    }
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_FALSE(run->retornoValidacaoTesteira());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada where numero_caixa = 'OUTRA'")).toInt(), 1)
        << "the other box's lot entry stays";
    // Three rows on lot 500: the two from before the run and the one written while the message was
    // open. None is removed when the failed run ends.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.conta_corrente_lote where id_lote_entrada = 500")).toInt(), 3)
        << "the old lot's rows are all someone else's";
    // The old lot's reprocessamento and cancelado stay at 0, as inserted.
    EXPECT_EQ(scalar(QStringLiteral("select reprocessamento + cancelado from tervo_pcp.lote_entrada where id_lote_entrada = 500"))
                  .toInt(),
              0);
    // Two rows remain: lot 500 and OUTRA.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select motivo from tervo_pcp.lote_entrada_nao_impresso")).toString(),
              QStringLiteral("05-") + messages[0]);
}

TEST_P(LabelRunTest, LayoutErrorsAsTheOperatorReadsThem)
{
    test::TcpSink printer;
    // erro calls ImprimirLayout directly with a single NUMERO_CAIXA parameter. It returns the
    // db::Error message, or an empty string when the call prints without throwing.
    const auto erro = [&](double layout, const QString &resolucao, const QString &sqlFixa = {}) {
        TParametrosEtiquetaList lista;
        lista.Add({QStringLiteral("NUMERO_CAIXA"), QStringLiteral("1"), TTipoDados::Texto});
        try {
            lista.ImprimirLayout(printer.url(), sqlFixa, resolucao, layout);
        } catch (const db::Error &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(erro(15, QStringLiteral("1")), QStringLiteral("Layout Etiqueta (15) não localizado. Por favor verifique."));
    // With the 300 dpi code cleared, resolution 2 picks that field and is refused because it is
    // empty.
    exec(QStringLiteral("update tervo_ven.layout_exp set layout_etiqueta_300dpi = null where id_layout_exp = 1"));
    EXPECT_EQ(erro(1, QStringLiteral("2")),
              QStringLiteral("O campo Código ZPL 300 dpi do Layout Etiqueta (1) está vazio. Por favor verifique."));
    // Layout 1's SQL uses PESO_LIQUIDO, which the one-parameter list here does not supply.
    EXPECT_EQ(erro(1, QStringLiteral("1")),
              QStringLiteral("Parâmetro (PESO_LIQUIDO) informado no SQL do Layout de Etiqueta (1) não previsto na "
                             "Rotina de Impressão"));
    exec(QStringLiteral("update tervo_ven.layout_exp set sql = '  ' where id_layout_exp = 2"));
    EXPECT_EQ(erro(2, QStringLiteral("1")),
              QStringLiteral("O campo Comando SQL do Layout Etiqueta (2) está vazio. Por favor verifique."));

    // Two result rows print two labels; an unknown resolution is refused, not an empty success.
    exec(QStringLiteral("insert into tervo_ven.layout_exp (id_layout_exp, novo_layout, sql, layout_etiqueta) values "
                        "(9, 1, 'select codigo_produto from tervo_ven.produto where sequencial_produto in (101, 102) "
                        "and :NUMERO_CAIXA is not null order by 1', '^XA<<codigo_produto>>^XZ')"));
    // Layout 9's query returns two product codes, so one call sends two labels, each with
    // <<codigo_produto>> replaced from its row.
    EXPECT_EQ(erro(9, QStringLiteral("1")), QString());
    ASSERT_TRUE(printer.waitFor(2));
    EXPECT_EQ(printer.received(), (QList<QByteArray>{"^XA1234^XZ\r\n", "^XA2002^XZ\r\n"}));
    // Resolution 4 is refused before anything is sent: the sink still holds only the two labels of
    // layout 9.
    EXPECT_EQ(erro(9, QStringLiteral("4")),
              QStringLiteral("Resolução da impressora Zebra (4) não prevista: use 1 (203 dpi), 2 (300 dpi) ou 3 (600 "
                             "dpi). Por favor verifique."));
    EXPECT_EQ(printer.received().size(), 2);
}

// Each TEST_P of this fixture runs once for every backend that TERVO_BACKENDS lists.
INSTANTIATE_TEST_SUITE_P(Backends, LabelRunTest, TERVO_BACKENDS);

TEST(MessageWindow, ShowsTheTrimmedTextInRedAtTheCallersSize)
{
    QString text;
    int size = 0;
    {
        // The callback reads the label and its font before the closer dismisses the window.
        test::ModalCloser closer([&](QWidget *w) {
            auto *label = w->findChild<QLabel *>(QStringLiteral("lblMsg"));
            text = label->text();
            size = label->font().pointSize();
        });
        qputenv("TERVO_SOM_ERRO", "/nao/existe/Erro.wav");  // falls back to the beep
        // The padded text is expected to be trimmed, and the label's point size is expected to be
        // 20.
        MostrarMensagemPadrao(QStringLiteral("  Layout inativo!  "), 20, true);
    }
    EXPECT_EQ(text, QStringLiteral("Layout inativo!"));
    EXPECT_EQ(size, 20);
}

TEST(MessageWindow, ShowsDataAsPlainTextAndOnlyOkClosesIt)
{
    TF_MensagemPadrao window;
    // The text has HTML-like markup and a bare &; a PlainText label shows it exactly as given.
    window.mostrarTexto(QStringLiteral("Peso <b>24</b> & tara < 1"), 14);
    window.show();
    EXPECT_EQ(window.lblMsg->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.lblMsg->text(), QStringLiteral("Peso <b>24</b> & tara < 1"));
    // Esc sent to the dialog must leave it open; only the Ok button closes it, with Accepted.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.isVisible()) << "Esc does not dismiss it";
    window.btnOk->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}
