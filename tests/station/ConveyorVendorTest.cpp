// The conveyor vendor table: the station and the commissioning check read the
// same rows, and a controller of a vendor added to it is driven end to end.
#include "CanalPontoEVirgula.h"
#include "LinhaTorfresma.h"

#include "CanalEsteira.h"
#include "ModalHelper.h"
#include "Verificacao.h"

#include <QMessageBox>

namespace tervo {
namespace {

class ConveyorVendorTest : public test::EstacaoTorfresmaTest {
protected:
    void usarFornecedor(const QString &nome)
    {
        exec(QStringLiteral("update tervo_pcp.linha_producao set fornecedor_esteira_automat = :f "
                            "where id_linha_producao = 1"),
             {{QStringLiteral("f"), nome}});
    }
    /// Opens the window on line 1 with `tabela` and presses start; the warning it gave, if any.
    QString iniciarCom(const TabelaFornecedores &tabela)
    {
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->usarFornecedores(tabela);
        window->show();
        EXPECT_TRUE(window->selecionarLinha(1));
        QString aviso;
        test::ModalCloser fechar([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                aviso = box->text();
        });
        window->btnInicio->click();
        return aviso;
    }
    /// The check's items for line 1.
    QStringList verificar(const TabelaFornecedores &tabela)
    {
        check::OpcoesVerificacao o;
        o.estacao = QStringLiteral("ESTACAO01");
        o.linha = 1;
        o.esperaBalancaMs = 50;
        o.fornecedores = &tabela;
        QStringList itens;
        check::verificarEstacao(*database, o, [&](const check::ItemVerificacao &i) {
            if (i.texto.startsWith(QLatin1String("linha 1 ")))
                itens << check::linhaDoItem(i);
        });
        return itens;
    }
    static TabelaFornecedores comPontoEVirgula()
    {
        TabelaFornecedores t = fornecedoresEsteira();
        t << test::CanalPontoEVirgula::linhaDaTabela();
        return t;
    }
};

TEST_P(ConveyorVendorTest, StationAndCheckReadEveryVendorOfTheTableAlike)
{
    // What the check verifies for each kind of controller.
    const auto itemDoTransporte = [](TransporteEsteira t) {
        switch (t) {
        case TransporteEsteira::ServidorTcp: return QStringLiteral("livre para o controlador");
        case TransporteEsteira::ClienteTcp: return QStringLiteral(": servidor ");
        case TransporteEsteira::Opc: return QStringLiteral(" OPC ");
        case TransporteEsteira::LeitorBalanca: return QStringLiteral("balança");
        }
        return QString();
    };
    const TabelaFornecedores tabela = comPontoEVirgula();
    ASSERT_EQ(tabela.size(), 5);
    for (const FornecedorEsteira &f : tabela) {
        // The line's name as an operator may type it: other case, blanks around.
        const QString comoDigitado = f.nome.isEmpty() ? QStringLiteral("  ") : QStringLiteral(" %1 ").arg(f.nome.toLower());
        usarFornecedor(comoDigitado);
        const QStringList itens = verificar(tabela);
        ASSERT_FALSE(itens.isEmpty()) << f.nome.toStdString();
        EXPECT_TRUE(itens.join(u'\n').contains(itemDoTransporte(f.transporte))) << (f.nome + u'\n' + itens.join(u'\n')).toStdString();
        if (f.transporte != TransporteEsteira::LeitorBalanca && f.transporte != TransporteEsteira::Opc) {
            EXPECT_TRUE(itens.front().contains(f.nome)) << itens.front().toStdString();
        }
        // No controller answers here: the hint names what stands in for it.
        if (f.transporte == TransporteEsteira::ClienteTcp) {
            EXPECT_TRUE(itens.front().startsWith(QStringLiteral("✗")) && itens.front().endsWith(f.simulador))
                << itens.front().toStdString();
        }
        // The station makes the channel of the same row.
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->usarFornecedores(tabela);
        const auto canal = criarCanalEsteira(comoDigitado, *window);
        ASSERT_NE(canal, nullptr) << f.nome.toStdString();
        EXPECT_EQ(canal->fornecedor(), f.nome);
        window.reset();
    }
    // A vendor in neither: the check says so, and the station does not run the line as another.
    usarFornecedor(QStringLiteral("Torfresma2"));
    const QStringList itens = verificar(tabela);
    ASSERT_EQ(itens.size(), 1) << itens.join(u'\n').toStdString();
    EXPECT_TRUE(itens.front().startsWith(QStringLiteral("✗ linha 1 (DESOSSA 01 - ESTEIRA TORFRESMA): fornecedor de esteira "
                                                        "\"Torfresma2\" desconhecido")))
        << itens.front().toStdString();
    const QString aviso = iniciarCom(tabela);
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Fornecedor de esteira \"Torfresma2\" desconhecido"))) << aviso.toStdString();
    EXPECT_EQ(window->btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(window->threadAtual(), nullptr);
    // The test's vendor is known only where its row was added.
    usarFornecedor(QStringLiteral("PontoEVirgula"));
    EXPECT_TRUE(verificar(fornecedoresEsteira()).front().contains(QStringLiteral("desconhecido")));
}

TEST_P(ConveyorVendorTest, AVendorAddedToTheTableIsDrivenEndToEnd)
{
    usarFornecedor(QStringLiteral("PontoEVirgula"));
    ASSERT_TRUE(iniciarCom(comPontoEVirgula()).isEmpty());
    ASSERT_EQ(window->btnInicio->text(), QStringLiteral("Parar"));
    test::TcpClient controlador(port, 5000, "127.0.0.1");
    ASSERT_TRUE(controlador.connected());
    const auto resposta = [&](const QByteArray &linha) {
        controlador.send(linha + "\r\n");
        QByteArray got;
        test::pumpUntil([&] {
            got += controlador.receive(10);
            return got.endsWith("\r\n");
        });
        return got;
    };
    // The demo's pre-label 56789 (product 1234), 25.34 kg, 12 pieces.
    EXPECT_EQ(resposta("001234;000000056789;025340;012"), QByteArray("OK\r\n"));
    EXPECT_EQ(scalar(QStringLiteral("select string_plc from tervo_pcp.producao_automatica "
                                    "where mensagem_erro = 'Gerado Lote Entrada'"))
                  .toString(),
              QStringLiteral("0000012340000056789R1012%025340g"))
        << "the box string the cycle parsed, laid out by the builder";
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    // Sent again, it hears the answer it earned and is not registered twice.
    EXPECT_EQ(resposta("001234;000000056789;025340;012"), QByteArray("OK\r\n"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
    // Rejections: each answered with its code; what the builder refused is
    // recorded as received, what it built as its box string.
    const struct {
        QByteArray linha;
        QByteArray resposta;
        const char *stringPlc;
    } casos[] = {
        {"001234;000000099999;025340;012", "NOK;0004\r\n", "0000012340000099999R1012%025340g"},  // no such pre-label
        {"001234;123456789012;025340;012", "NOK;0001\r\n", nullptr},  // wider than the box string holds
        {"001234;0000000567a1;025340;012", "NOK;0001\r\n", nullptr},  // not digits
        {"1234567890;000000056791;025340;012", "NOK;0001\r\n", nullptr},  // product too wide
        {"001234;000000056791;025340;100", "NOK;0012\r\n", nullptr},  // more pieces than a box string holds
        {"001234;000000056791;25 340;012", "NOK;0002\r\n", nullptr},  // weight not a number
        {"001234;000000056791;025340", "NOK;0001\r\n", nullptr},      // a field missing
        {"001234;000000056791;000000;012", "NOK;0002\r\n", "0000012340000056791R1012%000000g"},  // the cycle's weight check
    };
    for (const auto &c : casos) {
        EXPECT_EQ(resposta(c.linha), c.resposta) << c.linha.toStdString();
        const QString plc = c.stringPlc ? QString::fromLatin1(c.stringPlc) : QString::fromLatin1(c.linha);
        EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica "
                                       "where string_plc = :s and mensagem_erro like :e"),
                        {{QStringLiteral("s"), plc},
                         {QStringLiteral("e"), QStringLiteral("ERROR_%1%").arg(QString::fromLatin1(c.resposta.mid(4, 4)))}}),
                  1)
            << c.linha.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.lote_entrada")), 1);
}

TEST_P(ConveyorVendorTest, TheWindowNamesTheVendorTheTableFindsForTheLine)
{
    // The window's title takes the vendor as the run does: trimmed and in any case.
    const struct {
        const char *fornecedor, *titulo;
    } casos[] = {
        {"Asuan", "Produção Automática - Asuan"},
        {"Torfresma", "Produção Automática - Conexão Balança/Leitor Serial"},
        {" asuan ", "Produção Automática - Asuan"},
        {"ASUAN", "Produção Automática - Asuan"},
    };
    for (const auto &c : casos) {
        usarFornecedor(QString::fromUtf8(c.fornecedor));
        window = std::make_unique<TF_ProducaoAutomatizada>();
        window->show();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.titulo)) << c.fornecedor;
        window.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ConveyorVendorTest, TERVO_BACKENDS);

} // namespace
} // namespace tervo
