#include "LinhaTorfresma.h"
#include "ModalHelper.h"
#include "TcpClient.h"

#include "ErrorGuard.h"
#include "PostgresBackend.h"
#include "U_Erro.h"
#include "U_ProducaoAutomatizada.h"
#include "UiThread.h"

#include <QLineEdit>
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

    /// PostgreSQL: the server ends the station's session and takes no new one
    /// (a session it only ended, the station opens again). SQLite has no server
    /// to lose: another connection takes away what the statements read.
    void cortarBanco()
    {
        if (GetParam() == test::Backend::Postgres) {
            const qint64 pid = scalar(QStringLiteral("select pg_backend_pid() from dual")).toLongLong();
            const QString banco = scalar(QStringLiteral("select current_database() from dual")).toString();
            const auto admin = db::PostgresBackend::open(test::postgresTestServer());
            admin->executeScript(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(banco));
            admin->executeScript(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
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

namespace {

/// The running Torfresma station whose database file another process holds
/// in a write transaction past the busy time-out.
class LockedFileTest : public test::EstacaoTorfresmaTest {
protected:
    void SetUp() override
    {
        EstacaoTorfresmaTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam() != test::Backend::Sqlite)
            GTEST_SKIP() << "a server takes its writers in turn; its outage is the restart test's";
        exec(QStringLiteral("PRAGMA busy_timeout = 500"));  // the station's connection: a short wait keeps the test quick
        iniciarEstacao();
    }
    void TearDown() override
    {
        if (outra)
            sqlite3_close(outra);
        EstacaoTorfresmaTest::TearDown();
    }
    static QByteArray caixa(int preEtiqueta)
    {
        return QByteArray("00000123400000") + QByteArray::number(preEtiqueta) + "R1012%25340g";
    }
    int registradas(int preEtiqueta)
    {
        return count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica pa, tervo_pcp.lote_entrada le "
                                    "where le.id_lote_entrada = pa.id_lote_entrada and pa.id_pre_etiqueta = :p"),
                     {{QStringLiteral("p"), preEtiqueta}});
    }

    sqlite3 *outra = nullptr;
};

} // namespace

TEST_P(LockedFileTest, ABoxWhileAnotherProcessHoldsTheFileIsRejectedAndTheNextAfterItsReleaseRegistered)
{
    test::ModalCloser closer;
    test::TcpClient controlador(port);
    ASSERT_TRUE(controlador.connected());
    ASSERT_EQ(sqlite3_open(url().toUtf8().constData(), &outra), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const QString rejeitada = answer(controlador, caixa(56789));
    EXPECT_TRUE(rejeitada.startsWith(QStringLiteral("400: ERROR_9999: Erro geral: Banco de dados ocupado"))) << rejeitada.toStdString();
    ASSERT_TRUE(test::pumpUntil([&] { return window->edtprogresso->text().startsWith(QStringLiteral("Banco de dados indisponível")); }))
        << window->edtprogresso->text().toStdString();
    EXPECT_EQ(window->btnInicio->text(), QStringLiteral("Parar")) << "the run goes on";

    sqlite3_exec(outra, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(answer(controlador, caixa(56791)), QStringLiteral("200: Transação OK")) << "on the same connection, no operator";
    EXPECT_EQ(registradas(56789), 0);
    EXPECT_EQ(registradas(56791), 1);
    // The rejected box's row, kept while the file was held, is written once it is free.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tervo_pcp.producao_automatica where string_plc like '%56789R%' "
                                   "and id_lote_entrada is null and mensagem_erro like 'ERROR_9999%ocupado%'")),
              1);
}

INSTANTIATE_TEST_SUITE_P(Backends, LockedFileTest, TERVO_BACKENDS);
