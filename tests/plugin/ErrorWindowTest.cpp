/*
 * Tests TF_Erro against the demo database on each backend. It must turn raw database errors into
 * operator wording while keeping the original text, and send messages containing CTB_ONLINE to the
 * inconsistency list window, emptying inconsistencia_contabilizacao afterwards. Other tests print
 * the inconsistency report to a PDF and close the window with Enter. Each ModalCloser scope wraps
 * one Translate call: its optional callback receives the window that call shows, and seen() tells
 * whether any was shown.
 */
#include "DbFixture.h"
#include "PdfText.h"
#include "ModalHelper.h"

#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>

using namespace tervo;

namespace {
class ErrorWindowTest : public test::DemoDbTest {};

} // namespace

TEST_P(ErrorWindowTest, ShowsTheOperatorsWordingAndKeepsTheRawText)
{
    TF_Erro window;
    QString shown;
    {
        test::ModalCloser closer([&](QWidget *w) {
            // The memo is read inside the callback, while the modal window is still up.
            shown = static_cast<TF_Erro *>(w)->Memo1->toPlainText();
        });
        window.Translate(nullptr, QStringLiteral("ORA-00001: unique constraint (TERVO_PCP.PK_LOTE) violated"));
        EXPECT_TRUE(closer.seen());
    }
    EXPECT_EQ(shown, QStringLiteral("Registro já existe. Verifique os dados informados."));
    // The technical message keeps the database text word for word, even though the operator saw
    // the friendly wording.
    EXPECT_EQ(window.sMensagemTecnica, QStringLiteral("ORA-00001: unique constraint (TERVO_PCP.PK_LOTE) violated"));

    // No wording for it: the raw text is what the operator reads.
    window.Memo1->clear();
    {
        test::ModalCloser closer;
        window.Translate(nullptr, QStringLiteral("Falha qualquer\nsegunda linha"));
    }
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("Falha qualquer\nsegunda linha"));
    // The technical information puts the displayed block first, then a blank line, then the
    // technical block. With no wording for the error, both blocks carry the same raw text.
    EXPECT_EQ(window.technicalInformation(),
              QStringLiteral("****** Mensagem Exibida ******\nFalha qualquer\nsegunda linha\n\n"
                             "****** Mensagem Técnica ******\nFalha qualquer\nsegunda linha"));
}

TEST_P(ErrorWindowTest, AccountingErrorsListTheInconsistenciesAndClearThem)
{
    TF_Erro window;
    {
        // Nothing collected: no window at all, and the clean-up still runs.
        exec(QStringLiteral("insert into tervo_fis.inconsistencia_contabilizacao (codigo_empresa, chave) values (1, 'velha')"));
        test::ModalCloser closer;
        window.Translate(nullptr, QStringLiteral("ORA-20001: CTB_ONLINE falhou"));
        EXPECT_TRUE(closer.seen()) << "the old row is listed";
    }
    // Once the list has been shown the table is emptied, so the same error right after finds
    // nothing to list.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_fis.inconsistencia_contabilizacao")).toInt(), 0);
    {
        test::ModalCloser closer;
        window.Translate(nullptr, QStringLiteral("ORA-20001: CTB_ONLINE falhou"));
        EXPECT_FALSE(closer.seen());
    }
    // This row goes into inconsistencia_pendente, not the table checked above; the list still
    // shows exactly one record, and inconsistencia_contabilizacao is again empty afterwards.
    exec(QStringLiteral("insert into tervo_fis.inconsistencia_pendente (codigo_empresa, data, chave, especie, documento, "
                        "descricao_erro) values (1, sysdate, 'NF 123', 'NFE', '123', 'Conta contábil não informada')"));
    int listed = -1;
    {
        test::ModalCloser closer([&](QWidget *w) {
            listed = static_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)->RecordCount();
        });
        // The marker is matched anywhere in the message, here in the middle of the text.
        window.Translate(nullptr, QStringLiteral("erro CTB_ONLINE na contabilização"));
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_fis.inconsistencia_contabilizacao")).toInt(), 0);

    // The marker is case-sensitive: this is an ordinary error.
    QString shown;
    {
        test::ModalCloser closer([&](QWidget *w) { shown = w->metaObject()->className(); });
        window.Translate(nullptr, QStringLiteral("ctb_online em minúsculas"));
    }
    // The window shown is identified by its class name, which includes the tervo namespace.
    EXPECT_EQ(shown, QStringLiteral("tervo::TF_Erro"));
}

TEST_P(ErrorWindowTest, InconsistencyReportPrintsItsRows)
{
    exec(QStringLiteral("insert into tervo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, "
                        "documento, descricao_erro) values (1, sysdate, 'NF 4711', 'NFE', '4711', "
                        "'Centro de custo inexistente para a conta 3.1.02')"));
    // The window is reopened by hand so its query sees the row inserted just before.
    TF_ProcessarContabilizacaoInconsistencia window;
    window.Q_Inconsistencia_Reopen();
    ASSERT_EQ(window.RecordCount(), 1);
    const QString pdf = tempDir.filePath(QStringLiteral("inconsistencias.pdf"));
    {
        // The writer goes out of scope before the file is read back, so the PDF is complete on
        // disk.
        QPdfWriter writer(pdf);
        window.RenderRelatorio(writer);
    }
    const QString text = test::pdfText(pdf);
    // The title, the company name from the demo data, the row's error text and the footer must all
    // reach the printed page.
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FRIGORÍFICO VALE VERDE LTDA")));
    EXPECT_TRUE(text.contains(QStringLiteral("Centro de custo inexistente para a conta 3.1.02")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tervo - Sistemas Corporativos - RB")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ErrorWindowTest, TERVO_BACKENDS);

TEST(ErrorWindow, EnterCloses)
{
    TF_Erro window;
    window.show();
    // The Return key is delivered straight to the window, with no event loop, and must hide it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(window.isVisible());
}
