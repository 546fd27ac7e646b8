// Every label sent for a box is kept with its box, byte for byte as the
// printer got it, and can be printed again by an allowed user, with a reason,
// without touching the box.
#include "LinhaTorfresma.h"
#include "TcpClient.h"
#include "TcpSink.h"

#include "ArquivoEtiquetas.h"
#include "Cp1252.h"
#include "DbError.h"
#include "ErrosEsteira.h"
#include "FormatSettings.h"
#include "DatabaseRoutines.h"
#include "DesenhoZpl.h"
#include "JanelaEtiquetaCaixa.h"
#include "ReimpressaoEtiqueta.h"
#include "U_ProducaoAutomatizada.h"
#include "UiThread.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace tervo;

namespace {

// Builds the controller's string for one box: the fixed prefix and the pre-label number, each
// passed through CompletaZerosEsquerda, then "R1012%", then the weight in grams followed by g, all
// turned into CP1252 bytes as the controller would send them. For example, caixa(56789, 25340)
// ends in "R1012%25340g".
QByteArray caixa(int preEtiqueta, int gramas)
{
    return toCp1252(CompletaZerosEsquerda(QStringLiteral("1234"), 9)
                    + CompletaZerosEsquerda(QString::number(preEtiqueta), 10) + QStringLiteral("R1012%")
                    + QString::number(gramas) + u'g');
}

// The station's answer to a box it registered; each test compares the whole reply with it.
const QString aceita = QStringLiteral("200: Transação OK");
// Passed as the first argument of every ArquivoEtiquetas, ReimprimirEtiqueta and
// PodeReimprimirEtiqueta call in these tests.
const QString banco = QStringLiteral("Data_Base");

// A running station whose fixture printer takes the box labels. The helpers read what was
// archived, what the books hold and what the monitor's label window shows, so that each test can
// check the archive against the bytes the printer received.
class LabelArchiveTest : public test::EstacaoTorfresmaTest {
protected:
    // The tests use "C" for box labels, "R" for reprint copies and "E" for error labels, so this
    // counts one kind at a time.
    int arquivadas(const QString &tipo)
    {
        return count(QStringLiteral("select count(*) from tervo_pcp.etiqueta_arquivo where tipo = :t"),
                     {{QStringLiteral("t"), tipo}});
    }
    /// The box numbers of the lot entries, in the order they were written.
    QStringList caixas()
    {
        QStringList n;
        // Ordered by id so that the n-th box number lines up with the n-th label the printer
        // received.
        for (const auto &row : database->execute(QStringLiteral("select numero_caixa from tervo_pcp.lote_entrada "
                                                                "order by id_lote_entrada"),
                                                 {})
                                   .rows)
            n << row[0].toString();
        return n;
    }
    /// What a reprint must leave as it was.
    QString livros()
    {
        // Every field of every lot entry and production row is joined into one string. Any changed
        // value, added row or removed row therefore makes the before and after strings differ.
        QStringList t;
        for (const char *sql : {"select id_lote_entrada, numero_caixa, peso, quantidade, producao from tervo_pcp.lote_entrada "
                                "order by id_lote_entrada",
                                "select id_producao_automatica, mensagem_erro, id_lote_entrada from "
                                "tervo_pcp.producao_automatica order by id_producao_automatica"})
            for (const auto &row : database->execute(QString::fromLatin1(sql), {}).rows)
                for (const QVariant &v : row)
                    t << v.toString();
        // The '|' keeps neighbouring values from running together, so two different sets of rows
        // cannot give the same string.
        return t.join(u'|');
    }
    /// The monitor's label window on its first row, for a user the station allows to reprint.
    TF_EtiquetaCaixa *janelaDaPrimeiraCaixa()
    {
        // The permission row goes in before the window opens, because the window decides at
        // opening whether reprint is enabled. The resolution test deletes these rows after each
        // use, so the next call inserts into an empty table.
        exec(QStringLiteral("insert into tervo_pcp.usuario_reimpressao_etiqueta (estacao, usuario) values ('ESTACAO01', :u)"),
             {{QStringLiteral("u"), UsuarioAtual().trimmed()}});
        // Refreshes the monitor so that the box registered just before shows as a row.
        window->btnatualizarClick();
        // If no row appears within pumpUntil's wait, the caller gets nullptr and its ASSERT_NE
        // stops the test.
        if (!test::pumpUntil([&] { return window->grdMonitor->model()->rowCount() > 0; }))
            return nullptr;
        window->grdMonitor->selectRow(0);
        window->btnEtiquetaCaixa->click();
        // qobject_cast gives nullptr if the open window is not a TF_EtiquetaCaixa.
        return qobject_cast<TF_EtiquetaCaixa *>(window->janelaEtiqueta());
    }
    // Builds a request with a fixed reason and the station ESTACAO01. portasPermitidas is left at
    // its default, so tests that need a port accepted set it themselves.
    PedidoReimpressao pedido(double id, const QString &porta, const QString &usuario)
    {
        PedidoReimpressao p;
        p.idEtiquetaArquivo = id;
        p.porta = porta;
        p.motivo = QStringLiteral("etiqueta borrada");
        p.usuario = usuario;
        p.estacao = QStringLiteral("ESTACAO01");
        return p;
    }
    /// Archives a label of `estacao` under `id`, sent `diasAtras` days before today.
    double arquivarAntiga(const QString &estacao, double id, int diasAtras)
    {
        // The label's data holds its own id as text, so a test can tell which archived row it got
        // back.
        EtiquetaArquivada e;
        e.tipo = QStringLiteral("C");
        e.numeroCaixa = QString::number(id);
        e.estacao = estacao;
        e.dados = "^XA^FD" + e.numeroCaixa.toLatin1() + "^FS^XZ\r\n";
        // gravar picks the row's id itself, so the update below moves the row to the id the caller
        // chose and dates it back.
        const double gravada = ArquivoEtiquetas::gravar(banco, e);
        // data_envio becomes the start of today minus diasAtras days. For example, 45 puts the
        // label 45 days before today.
        exec(QStringLiteral("update tervo_pcp.etiqueta_arquivo set id_etiqueta_arquivo = :id, data_envio = trunc(sysdate) - :d "
                              "where id_etiqueta_arquivo = :g"),
               {{QStringLiteral("id"), id}, {QStringLiteral("d"), diasAtras}, {QStringLiteral("g"), gravada}});
        return id;
    }
};

} // namespace

// Each archived box label is compared byte for byte with what the printer received for it. A
// reprint to a second printer is then checked to add only an archive copy and an audit row.
TEST_P(LabelArchiveTest, KeepsTheBytesThePrinterGotBoxByBoxAndAReprintToo)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // Weights that differ, so that each box's label differs from the others.
    const int gramas[] = {25340, 24110, 26785};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(answer(controller, caixa(56789 + i, gramas[i])), aceita);
    // The printer gets all three labels before the archive is read; the archive may still lag,
    // hence the pump on the next line.
    ASSERT_TRUE(printer.waitFor(3));
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 3; })) << arquivadas(QStringLiteral("C"));
    const QList<QByteArray> recebidas = printer.received();
    const QStringList numeros = caixas();
    ASSERT_EQ(numeros.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::optional<EtiquetaArquivada> e = ArquivoEtiquetas::daCaixa(banco, numeros[i]);
        ASSERT_TRUE(e);
        // Relies on caixas() order matching the order the labels were printed.
        EXPECT_EQ(e->dados, recebidas[i]);
        EXPECT_TRUE(e->impressa);
        EXPECT_EQ(e->tipo, QStringLiteral("C"));
        EXPECT_EQ(e->porta, printer.url());
        EXPECT_EQ(e->idLayout, 1.0);
        EXPECT_EQ(e->estacao, QStringLiteral("ESTACAO01"));
        EXPECT_EQ(e->idLoteEntrada.toDouble(),
                  scalar(QStringLiteral("select id_lote_entrada from tervo_pcp.lote_entrada where numero_caixa = :n"),
                         {{QStringLiteral("n"), numeros[i]}})
                      .toDouble());
    }
    // The demo layout reads the box's pieces and gross weight from its lot entry.
    EXPECT_TRUE(recebidas[0].contains("Peças: 12^FS")) << recebidas[0].toStdString();
    // 25340 grams shown with a comma as the decimal separator: 25,34.
    EXPECT_TRUE(recebidas[0].contains("Peso bruto: 25,34 kg")) << recebidas[0].toStdString();
    // Stored compressed: less than the label itself.
    EXPECT_LT(scalar(QStringLiteral("select max(length(conteudo)) from tervo_pcp.etiqueta_arquivo")).toInt(),
              recebidas[1].size());

    // The second box's label printed again on another printer, for an allowed user.
    exec(QStringLiteral("insert into tervo_pcp.usuario_reimpressao_etiqueta (estacao, usuario) values ('ESTACAO01', 'SUPERVISOR')"));
    test::TcpSink outra;
    const QString antes = livros();
    // The box's label id before the reprint; the reprint must neither change nor replace it.
    const double original = ArquivoEtiquetas::daCaixa(banco, numeros[1])->id;
    PedidoReimpressao paraOutra = pedido(original, outra.url(), QStringLiteral("supervisor"));
    // With both printers allowed, the request to the second printer is accepted.
    paraOutra.portasPermitidas = {printer.url(), outra.url()};  // the station's two printers
    const ResultadoReimpressao r = ReimprimirEtiqueta(banco, paraOutra);
    EXPECT_TRUE(r.impressa) << r.falha.toStdString();
    ASSERT_TRUE(outra.waitFor(1));
    EXPECT_EQ(outra.received(), QList<QByteArray>{recebidas[1]});
    // The first printer still has only the three box labels, so the reprint went to the other
    // printer alone.
    EXPECT_EQ(printer.received().size(), 3);
    EXPECT_EQ(livros(), antes) << "a reprint changed the books";
    // The reprint is archived as a new row of type R under its own id, with the original's bytes
    // and box number.
    const std::optional<EtiquetaArquivada> copia = ArquivoEtiquetas::porId(banco, r.idEtiquetaArquivo);
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->tipo, QStringLiteral("R"));
    EXPECT_EQ(copia->dados, recebidas[1]);
    EXPECT_EQ(copia->porta, outra.url());
    EXPECT_EQ(copia->numeroCaixa, numeros[1]);
    // The box's own label stays what the archive gives for the box.
    EXPECT_EQ(ArquivoEtiquetas::daCaixa(banco, numeros[1])->id, original);
    // The audit row records who asked, where and why, which label it reprinted and whether it
    // printed.
    const auto audit = database->execute(
        QStringLiteral("select usuario, estacao, numero_caixa, porta_impressora, motivo, impressa, id_etiqueta_arquivo, "
                       "data_reimpressao from tervo_pcp.reimpressao_etiqueta"),
        {});
    ASSERT_EQ(audit.rows.size(), 1);
    // The user is stored as given, in lower case, although the permission row says SUPERVISOR, so
    // the permission check ignores case.
    EXPECT_EQ(audit.rows[0][0].toString(), QStringLiteral("supervisor"));
    EXPECT_EQ(audit.rows[0][1].toString(), QStringLiteral("ESTACAO01"));
    EXPECT_EQ(audit.rows[0][2].toString(), numeros[1]);
    EXPECT_EQ(audit.rows[0][3].toString(), outra.url());
    EXPECT_EQ(audit.rows[0][4].toString(), QStringLiteral("etiqueta borrada"));
    EXPECT_EQ(audit.rows[0][5].toInt(), 1);
    EXPECT_EQ(audit.rows[0][6].toDouble(), original);
    EXPECT_FALSE(audit.rows[0][7].isNull());
}

// Five requests, each lacking one condition, must all throw db::Error. None of them may print,
// archive or audit anything.
TEST_P(LabelArchiveTest, AReprintWithoutPermissionOrReasonIsRefusedAndWritesNothing)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    const double id = ArquivoEtiquetas::daCaixa(banco, caixas().first())->id;
    // Allowed at another station only; and an allowed user without a reason.
    exec(QStringLiteral("insert into tervo_pcp.usuario_reimpressao_etiqueta (estacao, usuario) values ('ESTACAO02', 'OPERADOR')"));
    exec(QStringLiteral("insert into tervo_pcp.usuario_reimpressao_etiqueta (estacao, usuario) values ('ESTACAO01', 'SUPERVISOR')"));
    // An allowed user with a reason made of blanks only.
    PedidoReimpressao semMotivo = pedido(id, printer.url(), QStringLiteral("SUPERVISOR"));
    semMotivo.motivo = QStringLiteral("  ");
    // An allowed user, a reason, but a file or a host that is no printer of the station.
    const QString arquivo = tempDir.filePath(QStringLiteral("nao-e-impressora"));
    // Creates the file empty, so that a size above zero afterwards would show it was written to.
    QFile(arquivo).open(QIODevice::WriteOnly);
    PedidoReimpressao paraArquivo = pedido(id, arquivo, QStringLiteral("SUPERVISOR"));
    paraArquivo.portasPermitidas = {printer.url()};
    // No portasPermitidas is set here, so this host is outside the station's printers.
    PedidoReimpressao paraHost = pedido(id, QStringLiteral("tcp://192.0.2.1:9100"), QStringLiteral("SUPERVISOR"));
    // The first request is from a user allowed only at ESTACAO02; the second has no user.
    const PedidoReimpressao recusados[] = {pedido(id, printer.url(), QStringLiteral("OPERADOR")),
                                           pedido(id, printer.url(), QString()), semMotivo, paraArquivo, paraHost};
    for (const PedidoReimpressao &p : recusados) {
        SCOPED_TRACE(p.usuario.toStdString());
        EXPECT_THROW(ReimprimirEtiqueta(banco, p), db::Error);
    }
    // OPERADOR's permission at ESTACAO02 gives nothing at ESTACAO01.
    EXPECT_FALSE(PodeReimprimirEtiqueta(banco, QStringLiteral("OPERADOR"), QStringLiteral("ESTACAO01")));
    // Lower-case user and station still match the upper-case row.
    EXPECT_TRUE(PodeReimprimirEtiqueta(banco, QStringLiteral("supervisor"), QStringLiteral("estacao01")));
    // Only the box's own label reached the printer.
    EXPECT_EQ(printer.received().size(), 1);
    EXPECT_EQ(QFileInfo(arquivo).size(), 0) << "the file was written over";
    EXPECT_EQ(arquivadas(QStringLiteral("R")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta")), 0);
}

// When the printer's status reports no paper, the box is rejected. Its label is still archived,
// with impressa 0 and the fault as motivo, and no bytes reach the printer, so the status is read
// before sending.
TEST_P(LabelArchiveTest, ALabelThatDidNotPrintIsKeptWithWhy)
{
    test::TcpSink::Status semPapel;
    semPapel.semPapel = true;
    printer.definirStatus(semPapel);
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // E9992 is the same rejection the dead-printer tests expect.
    EXPECT_EQ(answer(controller, caixa(56789, 25340)), QStringLiteral("400: ") + textoErro(ErroEsteira::E9992));
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    const auto rs = database->execute(
        QStringLiteral("select impressa, motivo, numero_caixa, id_etiqueta_arquivo from tervo_pcp.etiqueta_arquivo"), {});
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0][0].toInt(), 0);
    EXPECT_TRUE(rs.rows[0][1].toString().contains(QStringLiteral("sem papel"))) << rs.rows[0][1].toString().toStdString();
    const std::optional<EtiquetaArquivada> e = ArquivoEtiquetas::porId(banco, rs.rows[0][3].toDouble());
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->dados.startsWith("^XA")) << e->dados.left(40).toStdString();
    EXPECT_TRUE(printer.received().isEmpty());
}

// An unknown pre-label is rejected, and the label printed for that rejection is archived as type
// E. It is filed under the rejected production row rather than a box number.
TEST_P(LabelArchiveTest, AnErrorLabelIsKeptUnderItsRejectedRow)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    // A pre-label nobody made: rejected, and the line prints its error label.
    EXPECT_TRUE(answer(controller, caixa(99999, 25340)).startsWith(QStringLiteral("400: ERROR_0004")));
    ASSERT_TRUE(printer.waitFor(1));
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("E")) == 1; }));
    const auto rs = database->execute(QStringLiteral("select id_producao_automatica, id_etiqueta_arquivo, id_layout_exp, "
                                                     "impressa, numero_caixa from tervo_pcp.etiqueta_arquivo"),
                                      {});
    ASSERT_EQ(rs.rows.size(), 1);
    // Only one box was sent, so the highest production id is the rejected row.
    const double rejeitada =
        scalar(QStringLiteral("select max(id_producao_automatica) from tervo_pcp.producao_automatica")).toDouble();
    EXPECT_EQ(rs.rows[0][0].toDouble(), rejeitada);
    // Layout 2, where the box labels in the other tests use layout 1.
    EXPECT_EQ(rs.rows[0][2].toInt(), 2);
    EXPECT_EQ(rs.rows[0][3].toInt(), 1);
    EXPECT_TRUE(rs.rows[0][4].toString().isEmpty()) << "an error label kept under a box number";
    const std::optional<EtiquetaArquivada> erro = ArquivoEtiquetas::porId(banco, rs.rows[0][1].toDouble());
    EXPECT_EQ(erro->dados, printer.received().first());
    EXPECT_EQ(erro->idProducaoAutomatica.toDouble(), rejeitada);
    EXPECT_EQ(arquivadas(QStringLiteral("C")), 0);
    // A box whose number reads as the rejected row's id has no label of its own:
    // the error label is not it, nor one archived the old way under that number.
    const QString comoNumero = QString::number(qint64(rejeitada));
    EXPECT_FALSE(ArquivoEtiquetas::daCaixa(banco, comoNumero));
    // The copy keeps the error label's type, so daCaixa still finds nothing even though its box
    // number matches.
    EtiquetaArquivada antiga = *erro;
    antiga.numeroCaixa = comoNumero;
    antiga.idProducaoAutomatica = QVariant();
    ArquivoEtiquetas::gravar(banco, antiga);
    EXPECT_FALSE(ArquivoEtiquetas::daCaixa(banco, comoNumero));
    // Its own label, once it has one, is.
    EtiquetaArquivada propria;
    // With kTipoCaixa the row counts as the box's label, and daCaixa returns it.
    propria.tipo = kTipoCaixa;
    propria.numeroCaixa = comoNumero;
    propria.dados = "^XA^FDpropria^FS^XZ\r\n";
    const double idPropria = ArquivoEtiquetas::gravar(banco, propria);
    ASSERT_TRUE(ArquivoEtiquetas::daCaixa(banco, comoNumero));
    EXPECT_EQ(ArquivoEtiquetas::daCaixa(banco, comoNumero)->id, idPropria);
}

// Each label's age is set relative to the 40-day retention: 45 and 41 days are over it, exactly 40
// is kept, and 0 is new. ESTACAO02's label at 60 days is judged by ESTACAO02's own setting. The
// ids are spaced so that one bounded step reaches the first two old labels and not the third.
TEST_P(LabelArchiveTest, ThePurgeKeepsEachStationsDaysAndGoesAStepAtATime)
{
    // Ids far apart, as the labels of a busy day between them would leave them.
    const int lote = ArquivoEtiquetas::kLotePurga;
    const double velha1 = arquivarAntiga(QStringLiteral("ESTACAO01"), 100000, 45);
    const double velha2 = arquivarAntiga(QStringLiteral("ESTACAO01"), 100000 + lote / 2, 41);
    const double velha3 = arquivarAntiga(QStringLiteral("ESTACAO01"), 100000 + 3 * lote, 41);
    const double limite = arquivarAntiga(QStringLiteral("ESTACAO01"), 100000 + 4 * lote, 40);
    const double outra = arquivarAntiga(QStringLiteral("ESTACAO02"), 100000 + lote / 4, 60);
    const double nova = arquivarAntiga(QStringLiteral("ESTACAO01"), 100000 + 5 * lote, 0);

    EXPECT_EQ(ArquivoEtiquetas::diasRetencao(banco, QStringLiteral("ESTACAO01")), ArquivoEtiquetas::kDiasPadrao);
    // None of the labels is old enough for the default retention, so the first purge removes
    // nothing.
    EXPECT_EQ(ArquivoEtiquetas::purgar(banco, QStringLiteral("ESTACAO01"), ArquivoEtiquetas::kDiasPadrao), 0);
    // No where clause, so every station's row of parametro_balanca gets 40 days.
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set dias_arquivo_etiqueta = 40"));
    // The station is given in lower case and still returns the 40 set above.
    const int dias = ArquivoEtiquetas::diasRetencao(banco, QStringLiteral("estacao01"));
    EXPECT_EQ(dias, 40);
    // The oldest step first, bounded; then the next; then nothing is left to do.
    EXPECT_EQ(ArquivoEtiquetas::purgar(banco, QStringLiteral("ESTACAO01"), dias), 2);
    EXPECT_FALSE(ArquivoEtiquetas::porId(banco, velha1));
    EXPECT_FALSE(ArquivoEtiquetas::porId(banco, velha2));
    EXPECT_TRUE(ArquivoEtiquetas::porId(banco, velha3));
    EXPECT_EQ(ArquivoEtiquetas::purgar(banco, QStringLiteral("ESTACAO01"), dias), 1);
    EXPECT_EQ(ArquivoEtiquetas::purgar(banco, QStringLiteral("ESTACAO01"), dias), 0);
    EXPECT_FALSE(ArquivoEtiquetas::porId(banco, velha3));
    // A label exactly 40 days old is not past 40 days' retention.
    EXPECT_TRUE(ArquivoEtiquetas::porId(banco, limite));
    // Another station's label, older than this station keeps, follows its own days.
    EXPECT_TRUE(ArquivoEtiquetas::porId(banco, outra));
    // nova's data still holds the text arquivarAntiga wrote for its id, formatted without
    // decimals.
    EXPECT_EQ(ArquivoEtiquetas::porId(banco, nova)->dados, "^XA^FD" + QByteArray::number(nova, 'f', 0) + "^FS^XZ\r\n");
}

// The five old labels lie 2*kLotePurga apart, so the run must take several purge steps to remove
// them all. Each is 31 to 35 days old against a retention of 30.
TEST_P(LabelArchiveTest, ARunPurgesTheStationsOldLabelsWhileItsBoxesAreLabelled)
{
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set dias_arquivo_etiqueta = 30"));
    const int lote = ArquivoEtiquetas::kLotePurga;
    QList<double> velhas;
    for (int i = 0; i < 5; ++i)
        velhas << arquivarAntiga(QStringLiteral("ESTACAO01"), 100000 + i * 2 * lote, 31 + i);
    const double outra = arquivarAntiga(QStringLiteral("ESTACAO02"), 100000 + lote, 90);
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    // Once the five old labels are gone, only ESTACAO02's label remains at ids of 100000 or more.
    // The new box's label lies below that range.
    ASSERT_TRUE(test::pumpUntil([&] {
        return count(QStringLiteral("select count(*) from tervo_pcp.etiqueta_arquivo where id_etiqueta_arquivo >= 100000"))
               == 1;
    }));
    for (const double id : velhas)
        EXPECT_FALSE(ArquivoEtiquetas::porId(banco, id)) << id;
    EXPECT_TRUE(ArquivoEtiquetas::porId(banco, outra));
    // Two type C rows: ESTACAO02's old label, which arquivarAntiga wrote as type C, and the new
    // box's label.
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 2; }));
    EXPECT_EQ(ArquivoEtiquetas::daCaixa(banco, caixas().value(0))->dados, printer.received().value(0));
}

// The label window draws the archived bytes and offers reprint only to an allowed user. It prints
// nothing until a reason is given.
TEST_P(LabelArchiveTest, TheMonitorShowsTheSelectedBoxsLabelAndReprintsItForAnAllowedUser)
{
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    ASSERT_TRUE(printer.waitFor(1));
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    window->btnatualizarClick();
    ASSERT_TRUE(test::pumpUntil([&] { return window->grdMonitor->model()->rowCount() > 0; }));
    const auto abrir = [&] {
        window->grdMonitor->selectRow(0);
        window->btnEtiquetaCaixa->click();
        return qobject_cast<TF_EtiquetaCaixa *>(window->janelaEtiqueta());
    };
    TF_EtiquetaCaixa *janela = abrir();
    ASSERT_NE(janela, nullptr);
    // The picture is of the very bytes the printer got.
    const QByteArray impressa = printer.received().first();
    // The window's picture must equal a fresh drawing of the printed bytes.
    EXPECT_EQ(janela->imagem(), zpl::desenharZpl(impressa).imagem);
    EXPECT_FALSE(janela->imagem().isNull());
    EXPECT_TRUE(janela->lblDados->text().contains(caixas().first())) << janela->lblDados->text().toStdString();
    EXPECT_FALSE(janela->btnReimprimir->isEnabled()) << "reprint offered to a user the station does not allow";

    exec(QStringLiteral("insert into tervo_pcp.usuario_reimpressao_etiqueta (estacao, usuario) values ('ESTACAO01', :u)"),
         {{QStringLiteral("u"), UsuarioAtual().trimmed()}});
    // Opened again because the window reads the permission when it opens.
    janela = abrir();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(janela->btnReimprimir->isEnabled());
    // Without a reason it asks for one and prints nothing.
    janela->btnReimprimir->click();
    // Still one label: the click without a reason printed nothing.
    EXPECT_EQ(printer.received().size(), 1);
    janela->cbImpressora->setCurrentText(printer.url());
    janela->edtMotivo->setText(QStringLiteral("rasgada"));
    // Saves a picture of the window only when TERVO_CAPTURA_DOCS names a folder, and only on the
    // SQLite run, so a single file is written.
    if (const QString pasta = qEnvironmentVariable("TERVO_CAPTURA_DOCS"); !pasta.isEmpty() && GetParam() == test::Backend::Sqlite)
        janela->grab().save(QDir(pasta).filePath(QStringLiteral("etiqueta-da-caixa.png")));
    janela->btnReimprimir->click();
    ASSERT_TRUE(printer.waitFor(2));
    // The reprint sends the same bytes as the original label.
    EXPECT_EQ(printer.received().at(1), impressa);
    EXPECT_TRUE(test::pumpUntil([&] { return janela->lblResultado->text().contains(QStringLiteral("reimpressa")); }))
        << janela->lblResultado->text().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta where motivo = 'rasgada' and impressa = 1")), 1);
    EXPECT_EQ(arquivadas(QStringLiteral("R")), 1);
    janela->close();
}

// A label records the dots per millimetre it was made for, and the window draws it at that
// resolution. Where none was stored, the station's resolution is used.
TEST_P(LabelArchiveTest, AnArchivedLabelIsDrawnAtTheResolutionItWasMadeFor)
{
    // A 300 dpi station: its box label is the layout's 300 dpi template, kept with 12 dots/mm.
    exec(QStringLiteral("update tervo_pcp.parametro_balanca set resolucao_impressora_zebra = '2'"));
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    const QString numero = caixas().first();
    const std::optional<EtiquetaArquivada> daCaixa = ArquivoEtiquetas::daCaixa(banco, numero);
    ASSERT_TRUE(daCaixa);
    // 1218 is the print width the 300 dpi template sets.
    EXPECT_TRUE(daCaixa->dados.contains("^PW1218")) << daCaixa->dados.left(40).toStdString();
    EXPECT_EQ(daCaixa->pontosPorMm, 12);

    // Labels without a size of their own, whose picture's size is the resolution's:
    // one made for 600 dpi, and one archived before labels kept theirs (the station's, 300 dpi).
    struct Caso {
        int guardada;
        int desenhada;
    };
    // Stored 24 is drawn at 24. Stored 0 is drawn at the station's 12, so the picture is 2400 and
    // then 1200 pixels wide.
    for (const Caso &c : {Caso{24, 24}, Caso{0, 12}}) {
        SCOPED_TRACE(c.guardada);
        EtiquetaArquivada e = *daCaixa;
        e.dados = "^XA^FO20,20^A0N,30,30^FDsem tamanho^FS^XZ\r\n";
        e.pontosPorMm = c.guardada;
        // A newer archived copy for the same box. The window must show this copy, since its
        // picture is compared with e.dados.
        const double id = ArquivoEtiquetas::gravar(banco, e);
        EXPECT_EQ(ArquivoEtiquetas::porId(banco, id)->pontosPorMm, c.guardada);
        TF_EtiquetaCaixa *janela = janelaDaPrimeiraCaixa();
        ASSERT_NE(janela, nullptr);
        zpl::OpcoesDesenho opcoes;
        opcoes.pontosPorMm = c.desenhada;
        EXPECT_EQ(janela->imagem(), zpl::desenharZpl(e.dados, opcoes).imagem);
        EXPECT_EQ(janela->imagem().width(), 100 * c.desenhada);
        // Clears the permission rows so the next pass's janelaDaPrimeiraCaixa inserts into an
        // empty table.
        exec(QStringLiteral("delete from tervo_pcp.usuario_reimpressao_etiqueta"));
    }
}

// A reprint to a printer reporting a fault is held back and recorded with the fault. Once the
// printer is ready again, the reprint goes over the run's existing connection.
TEST_P(LabelArchiveTest, AReprintToAPrinterReportingAFaultIsWrittenDownAsNotPrintedWithTheFault)
{
    // The run's printer connection is kept for the whole test, so that the reprint is seen to share it.
    struct Ociosa {
        // A 600-second idle time keeps the run's printer connection open for the whole test; the
        // destructor removes the variable again on leaving the test.
        Ociosa() { qputenv("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS", "600"); }
        ~Ociosa() { qunsetenv("TERVO_IMPRESSORA_OCIOSA_SEGUNDOS"); }
    } ociosa;
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    ASSERT_TRUE(printer.waitFor(1));
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    TF_EtiquetaCaixa *janela = janelaDaPrimeiraCaixa();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(janela->btnReimprimir->isEnabled());
    const QString antes = livros();
    // The count of status requests before the reprint, so that a status request made for the
    // reprint itself shows as a rise.
    const int pedidos = printer.pedidosStatus();

    // Out of paper since the box's label: the reprint is held back and written down with the fault.
    test::TcpSink::Status semPapel;
    semPapel.semPapel = true;
    printer.definirStatus(semPapel);
    janela->cbImpressora->setCurrentText(printer.url());
    janela->edtMotivo->setText(QStringLiteral("rasgada"));
    janela->btnReimprimir->click();
    // The button comes back once the reprint has finished, whatever its outcome.
    ASSERT_TRUE(test::pumpUntil([&] { return janela->btnReimprimir->isEnabled(); }));
    EXPECT_TRUE(janela->lblResultado->text().contains(QStringLiteral("sem papel"))) << janela->lblResultado->text().toStdString();
    EXPECT_GT(printer.pedidosStatus(), pedidos) << "the printer was not asked before the reprint";
    EXPECT_EQ(printer.received().size(), 1) << "a reprint went to a printer that reported a fault";
    const auto audit = database->execute(
        QStringLiteral("select impressa, falha, id_etiqueta_arquivo_nova from tervo_pcp.reimpressao_etiqueta"), {});
    ASSERT_EQ(audit.rows.size(), 1);
    EXPECT_EQ(audit.rows[0][0].toInt(), 0);
    EXPECT_TRUE(audit.rows[0][1].toString().contains(QStringLiteral("sem papel"))) << audit.rows[0][1].toString().toStdString();
    // Even an unprinted reprint gets an archived copy, with impressa false and the fault as its
    // reason.
    const std::optional<EtiquetaArquivada> copia = ArquivoEtiquetas::porId(banco, audit.rows[0][2].toDouble());
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->tipo, QStringLiteral("R"));
    EXPECT_FALSE(copia->impressa);
    EXPECT_TRUE(copia->motivo.contains(QStringLiteral("sem papel"))) << copia->motivo.toStdString();

    // Ready again: the same reprint prints, on the run's own connection to the printer.
    printer.definirStatus({});
    janela->edtMotivo->setText(QStringLiteral("rasgada"));
    janela->btnReimprimir->click();
    ASSERT_TRUE(printer.waitFor(2));
    // The reprint's bytes are the box label's bytes.
    EXPECT_EQ(printer.received().at(1), printer.received().at(0));
    EXPECT_TRUE(test::pumpUntil([&] { return janela->lblResultado->text().contains(QStringLiteral("reimpressa em")); }))
        << janela->lblResultado->text().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta where impressa = 1")), 1);
    // A second connection would mean the reprint did not share the run's connection to the
    // printer.
    EXPECT_EQ(printer.connections(), 1) << "the reprint opened a connection of its own";
    EXPECT_EQ(livros(), antes) << "a reprint changed the books";
    // The line goes on after it.
    ASSERT_EQ(answer(controller, caixa(56790, 24110)), aceita);
    EXPECT_TRUE(printer.waitFor(3));
}

// Closing the label window while a reprint hangs on a printer that never reads must leave the box
// line running. The reprint's late outcome must then be handled with no window to show it in.
TEST_P(LabelArchiveTest, TheLabelWindowClosedWhileAReprintWaitsForAJammedPrinter)
{
    test::TcpSink atolada(0, test::TcpSink::Leitura::Nunca);
    iniciarEstacao();
    test::TcpClient controller(port);
    ASSERT_TRUE(controller.connected());
    ASSERT_EQ(answer(controller, caixa(56789, 25340)), aceita);
    ASSERT_TRUE(test::pumpUntil([&] { return arquivadas(QStringLiteral("C")) == 1; }));
    // The box's label as if it had gone to a printer that accepts and never reads,
    // larger than that printer takes in: the reprint waits on it.
    EtiquetaArquivada grande = *ArquivoEtiquetas::daCaixa(banco, caixas().first());
    grande.porta = atolada.url();
    // 1 << 20 filler bytes, 1048576, more than the never-reading sink takes in, so the reprint's
    // write cannot complete.
    grande.dados = "^XA^FX" + QByteArray(1 << 20, 'x') + "^FO50,50^A0N,30,30^FDgrande^FS^XZ\r\n";
    // A newer type C copy for the box, filed under the jammed sink's port, which the window then
    // offers to reprint.
    ArquivoEtiquetas::gravar(banco, grande);
    TF_EtiquetaCaixa *janela = janelaDaPrimeiraCaixa();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(janela->btnReimprimir->isEnabled());
    janela->cbImpressora->setCurrentText(atolada.url());
    ASSERT_EQ(janela->cbImpressora->currentText(), atolada.url());
    janela->edtMotivo->setText(QStringLiteral("borrada"));
    janela->btnReimprimir->click();
    // Disabled while the reprint is running.
    EXPECT_FALSE(janela->btnReimprimir->isEnabled());
    janela->close();
    // The main window drops its pointer once the label window closes.
    ASSERT_TRUE(test::pumpUntil([&] { return window->janelaEtiqueta() == nullptr; }));
    // The line goes on meanwhile: a reprint to another printer does not hold the box's label.
    ASSERT_EQ(answer(controller, caixa(56791, 23450)), aceita);
    EXPECT_TRUE(printer.waitFor(2));
    // No audit row yet: the reprint is still stuck, and the box line did not wait for it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta")), 0)
        << "the box waited for the jammed reprint";
    // The reprint ends on its own, written down as not printed; its outcome finds no window.
    ASSERT_TRUE(test::pumpUntil([&] { return count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta")) == 1; },
                                30000));
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.reimpressao_etiqueta where impressa = 0")), 1);
    // Queued after the reprint's outcome on the same worker and the same way back: once
    // it has come, so has the outcome.
    auto depois = std::make_shared<std::atomic<bool>>(false);
    // The task is queued on the jammed printer's worker after the reprint. Its step back to the UI
    // thread is queued after the reprint's outcome, so when the flag is set the outcome has
    // already arrived and found no window. The shared_ptr keeps the flag alive for both lambdas.
    window->executarNaImpressora(atolada.url(), [depois] { runOnUiThread([depois] { *depois = true; }, false); });
    ASSERT_TRUE(test::pumpUntil([&] { return depois->load(); }));
    // And after it.
    ASSERT_EQ(answer(controller, caixa(56790, 24110)), aceita);
    EXPECT_TRUE(printer.waitFor(3));
}

// Runs every test above once for each backend in TERVO_BACKENDS.
INSTANTIATE_TEST_SUITE_P(Backends, LabelArchiveTest, TERVO_BACKENDS);
