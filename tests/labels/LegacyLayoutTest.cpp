/*
 * Tests how legacy label layouts turn into SQL and how a label run prints, cancels and records its
 * outcome. Plain tests call the builder helpers directly: MontarExpressaoCampo, alias numbering,
 * RegistroDaColuna, ConsultaFinal, AnexarExpressao and NomeArquivoEtiqueta with an injected clock.
 * The parameterized fixture seeds layout 30 on each backend with three records and eight fields.
 * It then either rebuilds the statement by hand or runs TGeraEtiquetaTesteira::CriarEtq through
 * rodar. Each run captures every modal dialog and checks the printer output, which goes to a file
 * or a TcpSink, along with the cancellation rows left in the database.
 */
#include "DbFixture.h"
#include "ModalHelper.h"
#include "TcpSink.h"

#include "DbError.h"
#include "ExpressaoCampo.h"
#include "Query.h"
#include "TEtiqueta.h"
#include "U_GeraEtiquetaProducao.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace tervo;

// Each row pairs fixo, tipo, field kind and elimina with the expected expression. Fixed fields get
// RPAD to the width, and elimina swaps that for TRIM. Constants have their quotes doubled, and
// numbers go through TO_CHAR with the NLS clause while dates go through it without. Text columns
// appear bare, and a U type adds UNICODE to the alias. A V field of kind Blob or Unknown yields an
// empty string.
TEST(LegacyLayoutBuilder, OneExpressionPerFieldKindFixedAndEliminated)
{
    using K = db::FieldKind;
    // The NLS argument appended only for Integer and Float kinds, written here as it appears
    // inside the generated SQL literal.
    const QString nls = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");
    const struct {
        bool fixo;
        const char *tipo;
        K kind;
        bool elimina;
        QString esperado;
    } casos[] = {
        {true, "C", K::Unknown, false, QStringLiteral(" RPAD('it''s', 7) AS X2")},
        {true, "C", K::Unknown, true, QStringLiteral(" TRIM('it''s') AS X2")},
        {true, "V", K::Integer, false, QStringLiteral(" RPAD(TRIM(TO_CHAR(\"PESO\", 'FM990D00', ") + nls + QStringLiteral(")), 7) AS X2")},
        {true, "V", K::Float, true, QStringLiteral(" TRIM(TO_CHAR(\"PESO\", 'FM990D00', ") + nls + QStringLiteral(")) AS X2")},
        {true, "V", K::DateTime, false, QStringLiteral(" RPAD(TO_CHAR(\"PESO\" , 'FM990D00'), 7) AS X2")},
        {true, "V", K::DateTime, true, QStringLiteral(" TRIM(TO_CHAR(\"PESO\" , 'FM990D00')) AS X2")},
        {true, "V", K::Text, false, QStringLiteral(" RPAD(\"PESO\", 7) AS X2")},
        {true, "U", K::Text, true, QStringLiteral(" TRIM(\"PESO\") AS X2UNICODE")},
        {false, "C", K::Unknown, false, QStringLiteral("'it''s' AS X2")},
        {false, "C", K::Unknown, true, QStringLiteral(" TRIM('it''s') AS X2")},
        {false, "V", K::Float, false, QStringLiteral(" TO_CHAR(\"PESO\", 'FM990D00', ") + nls + QStringLiteral(") AS X2")},
        {false, "V", K::Integer, true, QStringLiteral(" TRIM( TO_CHAR(\"PESO\", 'FM990D00', ") + nls + QStringLiteral(")) AS X2")},
        {false, "V", K::DateTime, false, QStringLiteral(" TO_CHAR(\"PESO\" , 'FM990D00') AS X2")},
        {false, "V", K::DateTime, true, QStringLiteral(" TRIM( TO_CHAR(\"PESO\" , 'FM990D00')) AS X2")},
        {false, "V", K::Text, false, QStringLiteral(" \"PESO\" AS X2")},
        {false, "U", K::Text, true, QStringLiteral(" TRIM(\"PESO\") AS X2UNICODE")},
        {false, "V", K::Blob, false, QString()},
        {false, "V", K::Unknown, false, QString()},
    };
    // A fresh field and alias hash per case keeps every alias at plain X2, taken from
    // ordemRegistro 2.
    for (const auto &c : casos) {
        TCampoLayout campo;
        campo.ordemRegistro = 2;
        campo.tipo = QString::fromLatin1(c.tipo);
        campo.formato = QStringLiteral("FM990D00");
        campo.tamanho = 7;
        // Constants carry an embedded quote to check the doubling to 'it''s'; every other type
        // names the PESO column.
        campo.conteudo = campo.tipo == u"C" ? QStringLiteral("it's") : QStringLiteral("PESO");
        campo.eliminaEspacoVazio = c.elimina;
        campo.fixo = c.fixo;
        // If this hash were shared across cases, the second case would get X2_1, as the next test
        // shows.
        QHash<QString, int> aliases;
        bool unicode = false;
        EXPECT_EQ(MontarExpressaoCampo(campo, c.kind, aliases, &unicode), c.esperado);
        // The unicode flag is raised only for type U, whatever the kind.
        EXPECT_EQ(unicode, campo.tipo == u"U");
    }
}

TEST(LegacyLayoutBuilder, RepeatedAliasesAreNumberedAndKeepTheirRecord)
{
    TCampoLayout campo{1, QStringLiteral("C"), {}, 2, QStringLiteral("a"), false, false};
    QHash<QString, int> aliases;
    QStringList nomes;
    // section(' ', -1) keeps the last space-separated word, which is the alias after AS.
    for (int i = 0; i < 3; ++i)
        nomes << MontarExpressaoCampo(campo, db::FieldKind::Unknown, aliases, nullptr).section(u' ', -1);
    // The shared hash counts repeats: the first use is plain, and later ones get _1, _2.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("X1"), QStringLiteral("X1_1"), QStringLiteral("X1_2")}));
    // Lowercase input still maps back to the uppercase record alias with the numbering suffix
    // removed.
    EXPECT_EQ(RegistroDaColuna(QStringLiteral("x1_2")), QStringLiteral("X1"));
    // An empty select list becomes the single column NULL LINHA, and the trimmed data SQL is
    // wrapped as a subquery.
    EXPECT_EQ(ConsultaFinal({}, QStringLiteral(" select 1 from dual ")), QStringLiteral("SELECT NULL LINHA FROM (select 1 from dual)"));
    // Expressions are joined with a comma followed by a carriage return.
    EXPECT_EQ(AnexarExpressao(QStringLiteral("SELECT a AS X1"), QStringLiteral(" b AS X2")),
              QStringLiteral("SELECT a AS X1, \r b AS X2"));
}

TEST(LegacyLayoutBuilder, TheLabelFileNameGivesUpAfterElevenRenamings)
{
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("TERVO"));
    // A frozen clock makes the renamed file name predictable.
    const QDateTime agora(QDate(2026, 12, 15), QTime(9, 5, 7));
    const auto relogio = [&] { return agora; };
    EXPECT_EQ(NomeArquivoEtiqueta(pasta, QStringLiteral("42"), relogio), pasta + QStringLiteral("/etiqueta_42"));
    QFile(pasta + QStringLiteral("/etiqueta_42")).open(QIODevice::WriteOnly);
    // Once the plain name exists, the ddMMyy_hh_mm_ss suffix is appended: 15/12/2026 09:05:07
    // gives 151226_09_05_07.
    EXPECT_EQ(NomeArquivoEtiqueta(pasta, QStringLiteral("42"), relogio), pasta + QStringLiteral("/etiqueta_42151226_09_05_07"));
    QFile(pasta + QStringLiteral("/etiqueta_42151226_09_05_07")).open(QIODevice::WriteOnly);
    // With the clock frozen, every retry produces the same taken name, so the call ends in
    // db::Error instead of looping.
    EXPECT_THROW(NomeArquivoEtiqueta(pasta, QStringLiteral("42"), relogio), db::Error);
}

namespace {

class LegacyLayoutTest : public test::DemoDbTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp; the same terminal name is used by caixa.
        qputenv("ClientName", "ESTACAO01");
        DemoDbTest::SetUp();
        // On a skipped backend the layout rows are never seeded, so nothing below may run.
        if (IsSkipped())
            return;
        // An accent and an embedded quote exercise encoding and quote doubling in printed text.
        exec(QStringLiteral("update tervo_ven.produto set descricao = 'CONTRA FILÉ D''OURO' where sequencial_produto = 102"));
        // Layout 30 is active and not new, and its SQL needs three named parameters and returns
        // two products in sequence order.
        exec(QStringLiteral(
            "insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, sql) values (30, "
            "'Etiqueta antiga', 0, 1, 'select p.codigo_produto, p.descricao, :PESO_LIQUIDO peso, :DATA_PRODUCAO "
            "data_producao, :NUMERO_CAIXA numero_caixa from tervo_ven.produto p where p.sequencial_produto in (101, 102) "
            "order by p.sequencial_produto')"));
        // Records 1 and 3 are of fixed width; record 2 is not, so its fields are never padded.
        registro(1, 1, 1);
        registro(2, 2, 0);
        registro(3, 3, 1);
        // record, field order, kind, format, width, content, eliminate
        campo(1, 1, "C", nullptr, 4, "CX", 0);
        // Field ids are registro*10+ordem. Later tests update 12 (product code), 14 (date), 21
        // (constant) and 22 (description).
        campo(1, 2, "V", nullptr, 6, "CODIGO_PRODUTO", 0);
        campo(1, 3, "V", "FM990D000", 8, "PESO", 0);
        campo(1, 4, "V", "DD/MM/YYYY", 3, "DATA_PRODUCAO", 1);
        // Record 2 fields have zero width; the constant keeps a quote and a trailing space.
        campo(2, 1, "C", nullptr, 0, "Peça's ", 0);
        campo(2, 2, "V", nullptr, 0, "DESCRICAO", 0);
        campo(2, 3, "V", "9990D00", 0, "PESO", 1);
        campo(3, 1, "V", nullptr, 12, "NUMERO_CAIXA", 0);
    }

    void registro(int id, int ordem, int fixo)
    {
        exec(QStringLiteral("insert into tervo_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) "
                            "values (%1, 30, %2, %3)")
                 .arg(id)
                 .arg(ordem)
                 .arg(fixo));
    }

    // Inserts one field of layout 30. A null formato is bound as a null QVariant, and the id is
    // derived as, for example, record 2 order 2 → 22.
    void campo(int registro, int ordem, const char *tipo, const char *formato, int tamanho, const char *conteudo,
               int elimina)
    {
        exec(QStringLiteral("insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, "
                            "tipo, formato, tamanho, conteudo, elimina_espaco_vazio) values (:id, :r, :o, :t, :f, :tam, :c, "
                            ":e)"),
             {{QStringLiteral("id"), registro * 10 + ordem},
              {QStringLiteral("r"), registro},
              {QStringLiteral("o"), ordem},
              {QStringLiteral("t"), QString::fromLatin1(tipo)},
              {QStringLiteral("f"), formato ? QVariant(QString::fromLatin1(formato)) : QVariant()},
              {QStringLiteral("tam"), tamanho},
              {QStringLiteral("c"), QString::fromUtf8(conteudo)},
              {QStringLiteral("e"), elimina}});
    }

    // Builds a box label for layout 30 whose values match the layout SQL parameters. porta is the
    // printer destination, a file path or a TcpSink url.
    TEtiqueta caixa(const QString &porta)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.geraLoteEntrada = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000042007");
        e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        // With format FM990D000 this prints as 24,457, and with 9990D00 trimmed as 24,46.
        e.pesoLiquido = 24.4567;
        e.qtdPC = 12;
        e.idLayoutImpressao = 30;
        e.portaImpressora = porta;
        e.sequencialProduto = 101;
        e.codigoProduto = QStringLiteral("1234");
        e.idLinhaProducao = 1;
        e.idTabelaPcp = 1001;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        return e;
    }

    // Collects the text and point size of each dialog shown, the validation result and the
    // generated lot id.
    struct Resultado {
        QStringList mensagens;
        QList<int> fontes;
        bool retorno = false;
        QVariant id;
    };

    // The closer lives only while the run is created and awaited, so it answers every dialog
    // raised during it. Results are read after it is gone.
    Resultado rodar(const TEtiqueta &e)
    {
        Resultado r;
        std::shared_ptr<TEtiquetaConclusao> run;
        {
            test::ModalCloser closer([&](QWidget *w) {
                // Every dialog is expected to have lblMsg; the lambda does not check for its
                // absence.
                auto *label = w->findChild<QLabel *>(QStringLiteral("lblMsg"));
                r.mensagens << label->text();
                r.fontes << label->font().pointSize();
            });
            run = TGeraEtiquetaTesteira::CriarEtq(e, false);
            run->Aguardar();
        }
        r.retorno = run->retornoValidacaoTesteira();
        r.id = run->idLoteEntradaGerado();
        return r;
    }

    // Returns the cancellation reason; the tests check its coded prefixes 01- to 04-.
    QString motivo(const QVariant &id)
    {
        return scalar(QStringLiteral("select motivo from tervo_pcp.lote_entrada_nao_impresso where id_lote_entrada = :id"),
                      {{QStringLiteral("id"), id}})
            .toString();
    }

    // EXPECT rather than ASSERT: an unreadable file returns empty bytes, and the comparison that
    // follows fails.
    static QByteArray arquivoEsperado()
    {
        QFile f(QStringLiteral(TERVO_LABELS_TEST_DATA "/data/etiqueta_legada.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

} // namespace

// Reproduces the run's query path by hand. It opens the data query, builds the layout select from
// its columns, wraps it with ConsultaFinal and compares the rendered rows with the reference file.
TEST_P(LegacyLayoutTest, TheLabelFileIsTheHandWrittenOneByteForByte)
{
    db::Query dados;
    dados.Add(scalar(QStringLiteral("select sql from tervo_ven.layout_exp where id_layout_exp = 30")).toString());
    dados.ParamByName(QStringLiteral("PESO_LIQUIDO")) = 24.4567;
    dados.ParamByName(QStringLiteral("DATA_PRODUCAO")) = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    dados.ParamByName(QStringLiteral("NUMERO_CAIXA")) = QStringLiteral("00000042007");
    dados.Open();
    bool unicode = false;
    const QString select = MontarSelectLayout(QStringLiteral("Data_Base"), 30, dados, &unicode);
    // None of the seeded fields is of type U.
    EXPECT_FALSE(unicode);
    db::Query etiqueta;
    etiqueta.Add(ConsultaFinal(select, dados.SQL().join(u'\n')));
    // The wrapped statement embeds the data SQL, so each of its parameters is copied by name from
    // the data query.
    for (const QString &nome : etiqueta.ParamNames())
        etiqueta.ParamByName(nome) = dados.ParamByName(nome);
    etiqueta.Open();
    EXPECT_EQ(ArquivoEtiqueta(etiqueta.Rows()), arquivoEsperado());
}

TEST_P(LegacyLayoutTest, ARunPrintsTheFileOnThePortAsOneLine)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("impressora"));
    // The port is an ordinary empty file that the run writes into.
    QFile(porta).open(QIODevice::WriteOnly);
    const Resultado r = rodar(caixa(porta));
    EXPECT_EQ(r.mensagens, QStringList{});
    EXPECT_TRUE(r.retorno);
    QFile saida(porta);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    // The printer receives the reference with its CRLFs removed plus one final CRLF. For example,
    // record 3 pads 00000042007 to width 12 with one trailing space.
    EXPECT_EQ(saida.readAll(), arquivoEsperado().replace("\r\n", "") + "\r\n");
    // A successful run stamps the layout's use date.
    EXPECT_FALSE(scalar(QStringLiteral("select data_utilizacao from tervo_ven.layout_exp where id_layout_exp = 30")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 1);
}

TEST_P(LegacyLayoutTest, ADataQueryWithoutRowsCancelsWithItsParameters)
{
    test::TcpSink printer;
    TEtiqueta e = caixa(printer.url());
    // where 1 = 0 returns no rows; only NUMERO_CAIXA and PESO are parameters here.
    e.sqlFixaImpressao = QStringLiteral("select codigo_produto, descricao, :NUMERO_CAIXA numero_caixa, :PESO peso, "
                                        "sysdate data_producao from tervo_ven.produto where 1 = 0");
    const Resultado r = rodar(e);
    // The parameters are listed separated by \r, with the decimal comma, followed by their count.
    const QString esperada = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (30) ! Parametros: "
                                            "NUMERO_CAIXA = 00000042007\rPESO = 24,4567\rTotal parametros: 2");
    EXPECT_EQ(r.mensagens, QStringList{esperada});
    EXPECT_EQ(r.fontes, QList<int>{20});
    EXPECT_FALSE(r.retorno);
    // The stored reason is the shown message prefixed with 02-.
    EXPECT_EQ(motivo(r.id), QStringLiteral("02-") + esperada);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")).toInt(), 0);
}

TEST_P(LegacyLayoutTest, ALayoutThatCannotBeBuiltIsToldAndCancelled)
{
    // Field 22 now names an unknown column, so the statement cannot be built.
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set conteudo = 'NAO_EXISTE' where id_layout_exp_campo = 22"));
    test::TcpSink printer;
    const Resultado r = rodar(caixa(printer.url()));
    ASSERT_EQ(r.mensagens.size(), 1);
    EXPECT_TRUE(r.mensagens[0].startsWith(QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r30 - "
                                                         "Etiqueta antiga!\r\r")))
        << r.mensagens[0].toStdString();
    EXPECT_EQ(r.fontes, QList<int>{9});
    EXPECT_FALSE(r.retorno);
    // The build error is stored with prefix 03- and nothing reaches the printer.
    EXPECT_EQ(motivo(r.id), QStringLiteral("03-") + r.mensagens[0]);
    EXPECT_EQ(printer.received().size(), 0);

    // An inactive layout raises two dialogs, and the second ends with the text of the first.
    exec(QStringLiteral("update tervo_ven.layout_exp set ativo = 0 where id_layout_exp = 30"));
    const Resultado inativo = rodar(caixa(printer.url()));
    ASSERT_EQ(inativo.mensagens.size(), 2);
    EXPECT_EQ(inativo.mensagens[0], QStringLiteral("O Layout Informado(30) encontra-se inativo! Por favor, verifique!"));
    EXPECT_TRUE(inativo.mensagens[1].endsWith(inativo.mensagens[0]));
    EXPECT_FALSE(inativo.retorno);
}

TEST_P(LegacyLayoutTest, APrintFailureCancelsOnceEvenAfterAShelfFailure)
{
    // A reprocessed box: a second cancellation would take one more current-account row of the old lot.
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) values "
                        "(500, 'VELHA', 101)"));
    // Gives old lot 500 one current-account row, so a repeated cancellation would show as a
    // changed count.
    exec(QStringLiteral("insert into tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, data_criacao) "
                        "values (tervo_pcp.sq_conta_corrente_lote.nextval, 500, trunc(sysdate))"));
    TEtiqueta e = caixa(QStringLiteral("LPT1"));
    // Marks this as a reprocessing of lot 500.
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = 500;
    Resultado r = rodar(e);
    EXPECT_EQ(r.mensagens, QStringList{QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !")});
    EXPECT_FALSE(r.retorno);
    // The port failure is stored as 04-, and lot 500 keeps exactly one current-account row.
    EXPECT_EQ(motivo(r.id), QStringLiteral("04-Falha na impressão"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.conta_corrente_lote where id_lote_entrada = 500")).toInt(), 1);

    // Now the shelf fails first (the box number is taken twice): the print failure cancels nothing more.
    exec(QStringLiteral("delete from tervo_pcp.item_prateleira"));
    exec(QStringLiteral("delete from tervo_pcp.prateleira"));
    exec(QStringLiteral("insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                        "values (1, 1, 1, 101)"));
    exec(QStringLiteral("insert into tervo_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (1, 1, 1)"));
    // A lot already holding this box number makes the shelf step fail before printing.
    exec(QStringLiteral("insert into tervo_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (7, '00000042007')"));
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    r = rodar(e);
    EXPECT_FALSE(r.retorno);
    // The shelf failure's 01- reason is kept, and the later print failure adds no second
    // cancellation.
    EXPECT_TRUE(motivo(r.id).startsWith(QStringLiteral("01-"))) << motivo(r.id).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.conta_corrente_lote where id_lote_entrada = 500")).toInt(), 1);
}

TEST_P(LegacyLayoutTest, AUnicodeFieldSendsTheWholeTextStraightToThePort)
{
    // Field 22 becomes type U and reads the HEX column supplied by the query below.
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set tipo = 'U', conteudo = 'HEX' where id_layout_exp_campo = 22"));
    test::TcpSink printer;
    TEtiqueta e = caixa(printer.url());
    e.sqlFixaImpressao = QStringLiteral("select '1234' codigo_produto, '50006500E70061007300' hex, :PESO_LIQUIDO peso, "
                                        ":DATA_PRODUCAO data_producao, :NUMERO_CAIXA numero_caixa from dual");
    const Resultado r = rodar(e);
    EXPECT_EQ(r.mensagens, QStringList{});
    EXPECT_TRUE(r.retorno);
    // The whole label arrives as one TCP message, decoded here as UTF-8.
    ASSERT_TRUE(printer.waitFor(1));
    // Record 1 pads CX to 4, 1234 to 6 and 24,457 to 8, but the trimmed date ignores its width of
    // 3.
    EXPECT_EQ(QString::fromUtf8(printer.received().first()),
              QStringLiteral("CX  1234  24,457  15/12/2026Peça's Peças24,4600000042007 \r\n"));
}

TEST_P(LegacyLayoutTest, TheDemoLegacyLayoutPrintsAZplLabel)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("impressora"));
    QFile(porta).open(QIODevice::WriteOnly);
    TEtiqueta e = caixa(porta);
    // Layout 3 comes from the demo database, not from this fixture's seed.
    e.idLayoutImpressao = 3;
    const Resultado r = rodar(e);
    EXPECT_EQ(r.mensagens, QStringList{});
    EXPECT_TRUE(r.retorno);
    QFile saida(porta);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    const QByteArray lida = saida.readAll();
    EXPECT_EQ(lida.toStdString(), std::string("^XA^CI27^FO30,30^A0N,40,40^FD1234 - PICANHA BOVINA RESFRIADA^FS"
                                          "^FO30,90^A0N,30,30^FD24,457    kg  15/12/2026^FS"
                                          "^FO30,140^BY3^BCN,100,Y,N,N^FD00000042007^FS^XZ\r\n"));
}

TEST_P(LegacyLayoutTest, ADateModelWithTwelveHourMonthNameAndFourDigitYearPrintsAsOracle)
{
    // The plants' models come from the layout tables: HH (01-12), MON (the language's month) and RRRR.
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set formato = 'DD/MON/RRRR HH:MI' where id_layout_exp_campo = 14"));
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("impressora"));
    QFile(porta).open(QIODevice::WriteOnly);
    TEtiqueta e = caixa(porta);
    // 15:04 under HH prints 03, and MON prints the Portuguese abbreviation DEZ.
    e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(15, 4));
    const Resultado r = rodar(e);
    EXPECT_EQ(r.mensagens, QStringList{});
    QFile saida(porta);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saida.readAll().startsWith("CX  1234  24,457  15/DEZ/2026 03:04Pe"));
}

TEST_P(LegacyLayoutTest, WidthsAndRecordNumbersGoIntoTheStatementAsWholeNumbers)
{
    // A width kept as a decimal number is still written "6", never in the regional form "6,0".
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set tamanho = 6.0 where id_layout_exp_campo = 12"));
    // Rebuilds the select after field 12's width is stored as 6.0.
    db::Query dados;
    dados.Add(scalar(QStringLiteral("select sql from tervo_ven.layout_exp where id_layout_exp = 30")).toString());
    dados.ParamByName(QStringLiteral("PESO_LIQUIDO")) = 24.4567;
    dados.ParamByName(QStringLiteral("DATA_PRODUCAO")) = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    dados.ParamByName(QStringLiteral("NUMERO_CAIXA")) = QStringLiteral("00000042007");
    dados.Open();
    bool unicode = false;
    // The width is written as the whole number 6 inside RPAD.
    EXPECT_TRUE(MontarSelectLayout(QStringLiteral("Data_Base"), 30, dados, &unicode)
                    .contains(QStringLiteral(" RPAD(\"CODIGO_PRODUTO\", 6) AS X1")));
    // A width that is no whole number is refused with the layout's error, and the label is not printed.
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set tamanho = 6.5 where id_layout_exp_campo = 12"));
    test::TcpSink printer;
    // A width of 6.5 stops the run before anything is sent.
    const Resultado r = rodar(caixa(printer.url()));
    ASSERT_EQ(r.mensagens.size(), 1);
    EXPECT_TRUE(r.mensagens[0].startsWith(QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r30 - "
                                                         "Etiqueta antiga!\r\r")))
        << r.mensagens[0].toStdString();
    // The refused width is quoted in the regional form 6,5.
    EXPECT_TRUE(r.mensagens[0].contains(QStringLiteral("TAMANHO inválido (6,5)"))) << r.mensagens[0].toStdString();
    EXPECT_FALSE(r.retorno);
    EXPECT_EQ(printer.received().size(), 0);
}

TEST_P(LegacyLayoutTest, AWidthNoFieldPadsToStopsNoLabel)
{
    // The date of record 1 drops its blanks and record 2 is not of fixed width: their widths are
    // never written into the statement, so a width that is no whole number there prints the label.
    exec(QStringLiteral("update tervo_ven.layout_exp_campo set tamanho = 6.5 where id_layout_exp_campo in (14, 21)"));
    // Field 14 is trimmed and field 21 sits in an unpadded record, so neither width enters the
    // statement.
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("impressora"));
    QFile(porta).open(QIODevice::WriteOnly);
    const Resultado r = rodar(caixa(porta));
    EXPECT_EQ(r.mensagens, QStringList{});
    EXPECT_TRUE(r.retorno);
    QFile saida(porta);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saida.readAll().startsWith("CX  1234  24,457  15/12/2026"));
}

// Runs every fixture test once for each backend listed in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, LegacyLayoutTest, TERVO_BACKENDS);
