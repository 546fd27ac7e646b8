#include "DbFixture.h"

#include "DatabaseRoutines.h"
#include "DbError.h"

#include <QBuffer>
#include <QImage>

using namespace tervo;

namespace {
class RoutinesTest : public test::DemoDbTest {};
} // namespace

TEST_P(RoutinesTest, SessionQuestions)
{
    EXPECT_LE(qAbs(DataServidor().secsTo(QDateTime::currentDateTime())), 5);
    const QVariant empresa = ObterEmpresa();
    EXPECT_EQ(empresa.typeId(), QMetaType::Int);
    EXPECT_EQ(empresa.toInt(), 1);
    EXPECT_EQ(UsuarioAtual(), GetParam() == test::Backend::Sqlite ? QStringLiteral("TERVO") : QStringLiteral("POSTGRES"));
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("FRIGORÍFICO VALE VERDE LTDA"));
    EXPECT_EQ(NomeEmpresa(99), QString());
    // Company codes of 0 or less never reach the database.
    database->close();
    database->setParams({});
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    EXPECT_THROW(NomeEmpresa(1), db::Error);
}

TEST_P(RoutinesTest, LookupsGiveNullWhenNothingMatches)
{
    EXPECT_EQ(BuscarValor(QStringLiteral("TERVO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                          QStringLiteral("ID_LINHA_PRODUCAO"), QString(), 2)
                  .toInt(),
              1);
    EXPECT_TRUE(BuscarValor(QStringLiteral("TERVO_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                            QStringLiteral("CODIGO_PRODUTO"), QString(), QStringLiteral("999999"))
                    .isNull());
    EXPECT_EQ(BuscarValor(QStringLiteral("TERVO_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                          QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO > 100"),
                          QStringLiteral("3003"))
                  .toInt(),
              60);
    EXPECT_TRUE(BuscarValor(QStringLiteral("TERVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                            QStringLiteral("upper(ESTACAO)"), QString(), QStringLiteral("OUTRA"))
                    .isNull());
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("utiliza_rendimento")).toInt(), 0);
    exec(QStringLiteral("delete tervo.config_tervo"));
    EXPECT_TRUE(ValorConfiguracao(QStringLiteral("utiliza_rendimento")).isNull());
}

TEST_P(RoutinesTest, SequencesAndTheirFailureText)
{
    const double a = ProximoValorSequencia(QStringLiteral(" TERVO_PCP.SQ_NUMERO_CAIXA "));
    EXPECT_EQ(ProximoValorSequencia(QStringLiteral("TERVO_PCP.SQ_NUMERO_CAIXA")), a + 1);
    try {
        ProximoValorSequencia(QStringLiteral("  TERVO_PCP.SQ_NAO_EXISTE "));
        FAIL();
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sequence TERVO_PCP.SQ_NAO_EXISTE não existe!"));
    }
}

TEST_P(RoutinesTest, InListTakesNumbersDatesAndTextOnly)
{
    LimparClausulaIn(9);
    InserirClausulaIn(9, 1001.0);
    InserirClausulaIn(9, 7);
    InserirClausulaIn(9, QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    InserirClausulaIn(9, QStringLiteral("abc"));
    for (const QVariant &bad : {QVariant(true), QVariant(qlonglong(5)), QVariant(), QVariant(QStringList{})}) {
        try {
            InserirClausulaIn(9, bad);
            FAIL() << bad.typeName();
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.clausula_in where chave = 9")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("select sum(numero) from tervo.clausula_in where chave = 9")).toInt(), 1008);
    EXPECT_EQ(scalar(QStringLiteral("select count(data) from tervo.clausula_in where chave = 9")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select max(caracter) from tervo.clausula_in where chave = 9")).toString(),
              QStringLiteral("abc"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.tabela_pcp where id_tabela_pcp in "
                                    "(select numero from tervo.clausula_in where chave = 9)"))
                  .toInt(),
              1);
    LimparClausulaIn(9);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.clausula_in where chave = 9")).toInt(), 0);
}

TEST_P(RoutinesTest, SessionParametersAreReadInOrderAndConsumed)
{
    EXPECT_EQ(LerParametrosSessao(), QString());
    exec(QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 2)"));
    exec(QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('*BDE*DEFAULT COMPANY', '7', 1)"));
    exec(QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('*BDE*VAZIO', null, 3)"));
    exec(QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('OUTRO', 'x', 0)"));
    EXPECT_EQ(LerParametrosSessao(), QStringLiteral("DEFAULT COMPANY=7\nLANGUAGE=2\nVAZIO="));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.tervo_session")).toInt(), 1);
    EXPECT_EQ(LerParametrosSessao(), QString());
}

TEST_P(RoutinesTest, LayoutUsageDateAndLogo)
{
    SetarDataUtilizacaoLayout(QStringLiteral("data_base"), 1);
    EXPECT_FALSE(scalar(QStringLiteral("select data_utilizacao from tervo_ven.layout_exp where id_layout_exp = 1")).isNull());

    EXPECT_TRUE(LogotipoEmpresa().isNull());
    exec(QStringLiteral("update tervo_fis.empresa set logotipo = :l"), {{QStringLiteral("L"), QByteArray("not a bitmap")}});
    EXPECT_TRUE(LogotipoEmpresa().isNull());
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    exec(QStringLiteral("update tervo_fis.empresa set logotipo = :l"), {{QStringLiteral("L"), png}});
    EXPECT_EQ(LogotipoEmpresa().size(), QSize(8, 4));
}

INSTANTIATE_TEST_SUITE_P(Backends, RoutinesTest, TERVO_BACKENDS);

TEST(NomeEstacao, FallsBackToTheComputerNameInUpperCase)
{
    const QString pc = QStringLiteral("maquina-da-linha-longa");
    const struct {
        const char *client;
        bool set;
        const char *expected;
    } cases[] = {
        {"", false, "MAQUINA-DA-LINH"}, {"", true, "MAQUINA-DA-LINH"},       {"   ", true, "MAQUINA-DA-LINH"},
        {"Console", true, "MAQUINA-DA-LINH"}, {"MS Sans Serif", true, "MAQUINA-DA-LINH"},
        {"abc", true, "MAQUINA-DA-LINH"},     {"term?01", true, "MAQUINA-DA-LINH"},
        {"console", true, "CONSOLE"},         {"linha07", true, "LINHA07"},
        {" linha ", true, " LINHA "},  // trimmed only to decide; the raw value is what is used
    };
    for (const auto &c : cases)
        EXPECT_EQ(NomeEstacaoDe(c.client, c.set, pc), QString::fromLatin1(c.expected)) << c.client;
    EXPECT_EQ(NomeEstacaoDe("Termin\xff", true, pc), QStringLiteral("MAQUINA-DA-LINH")) << "byte 0xFF";
    EXPECT_EQ(NomeEstacaoDe("Termin\xc3\xbf", true, pc), QStringLiteral("MAQUINA-DA-LINH")) << "ÿ in UTF-8";
}

TEST(HexParaTexto, DecodesUtf16LittleEndianPairs)
{
    EXPECT_EQ(HexParaTexto(QStringLiteral("41004200")), QStringLiteral("AB"));
    EXPECT_EQ(HexParaTexto(QStringLiteral("e700e300")), QStringLiteral("çã"));
    EXPECT_EQ(HexParaTexto(QStringLiteral("410")), QString());
    EXPECT_EQ(HexParaTexto(QString()), QString());
    // A non-hex digit stops the conversion; the rest stays zero.
    EXPECT_EQ(HexParaTexto(QStringLiteral("4100zz00")), QString(QChar(u'A')) + QChar(0));
}
