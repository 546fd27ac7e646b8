#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "TcpClient.h"

#include "ErrorGuard.h"
#include "PostgresBackend.h"
#include "U_Erro.h"
#include "U_ProducaoAutomatizada.h"
#include "UiThread.h"

#include <QToolButton>

#include <sqlite3.h>

#include <thread>

using namespace tervo;

namespace {

/// The station's window with errors routed to the error window as the
/// plug-in routes them, and a way to take the database away under it.
class DatabaseFaultTest : public test::LinhaTorfresmaTest {
protected:
    void SetUp() override
    {
        LinhaTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        erro = std::make_unique<TF_Erro>();
        setErrorSink([this](QObject *sender, const QString &message) {
            try {
                erro->Translate(sender, message);
                return true;
            } catch (...) {
                return false;
            }
        });
        janela = std::make_unique<TF_ProducaoAutomatizada>();
        janela->show();
    }
    void TearDown() override
    {
        janela.reset();
        setErrorSink({});
        erro.reset();
        LinhaTorfresmaTest::TearDown();
    }

    /// PostgreSQL: the server ends the station's session. SQLite has no server
    /// to lose: another connection takes away what the statements read.
    void cortarBanco()
    {
        if (GetParam() == test::Backend::Postgres) {
            const qint64 pid = scalar(QStringLiteral("select pg_backend_pid() from dual")).toLongLong();
            db::Database admin(QStringLiteral("admin"));
            admin.attachBackend(db::PostgresBackend::open(url()));
            admin.executeScript(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
            return;
        }
        sqlite3 *outra = nullptr;
        ASSERT_EQ(sqlite3_open(url().toUtf8().constData(), &outra), SQLITE_OK);
        const int rc = sqlite3_exec(outra, "DROP TABLE dual; DROP TABLE \"tervo_pcp.producao_automatica\";", nullptr,
                                    nullptr, nullptr);
        sqlite3_close(outra);
        ASSERT_EQ(rc, SQLITE_OK);
    }

    std::unique_ptr<TF_Erro> erro;
    std::unique_ptr<TF_ProducaoAutomatizada> janela;
};

} // namespace

TEST_P(DatabaseFaultTest, AMonitorRefreshWithTheDatabaseGoneShowsTheErrorWindow)
{
    cortarBanco();
    QString tecnica;
    QStringList janelas;
    test::ModalCloser closer([&](QWidget *w) {
        janelas << QString::fromLatin1(w->metaObject()->className());
        if (auto *e = qobject_cast<TF_Erro *>(w))
            tecnica = e->sMensagemTecnica;
    });
    // Queued after a box, as the reading thread queues it.
    TF_ProducaoAutomatizada *w = janela.get();
    std::thread leitura([w] { runOnUiThread([w] { w->btnatualizarClick(); }, false, w); });
    leitura.join();
    ASSERT_TRUE(test::pumpUntil([&] { return !janelas.isEmpty(); })) << "no window told the operator";
    EXPECT_EQ(janelas, QStringList{QStringLiteral("tervo::TF_Erro")});
    EXPECT_FALSE(tecnica.isEmpty());
    // The process lives and the window goes on serving the operator.
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela->isVisible());
}

TEST_P(DatabaseFaultTest, AReportThatCannotBeDrawnEndsThePreviewAndReachesTheErrorWindow)
{
    cortarBanco();
    QStringList janelas;
    QString tecnica;
    test::ModalCloser closer([&](QWidget *w) {
        janelas << QString::fromLatin1(w->metaObject()->className());
        if (auto *e = qobject_cast<TF_Erro *>(w))
            tecnica = e->sMensagemTecnica;
    });
    janela->btnTabelaErros->click();
    ASSERT_TRUE(test::pumpUntil([&] { return janelas.contains(QStringLiteral("tervo::TF_Erro")); }))
        << janelas.join(u',').toStdString();
    EXPECT_FALSE(tecnica.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the preview ended";
    EXPECT_TRUE(janela->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseFaultTest, TERVO_BACKENDS);
