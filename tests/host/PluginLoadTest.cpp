/*
 * Loads libtervo_producao.so through host::PluginLoader and drives its exports the way a host
 * does. dbSync hands over a native SQLite or PostgreSQL connection wrapped in a TervoDbHandle,
 * exProducao opens the station window, and libExit releases the plug-in. HostSession owns that
 * native connection for a test's lifetime, and naSessao runs statements on it through a
 * db::Database attached to the same connection. The tests find the plug-in's windows among the
 * application's top-level widgets by object name, so each test deletes or closes the window it
 * opened. A last test checks the loader's error text for a missing file and for a library lacking
 * exports.
 */
#include "DbFixture.h"
#include "ModalHelper.h"
#include "PluginLoader.h"
#include "SessaoHost.h"

#include "PostgresBackend.h"
#include "SqliteBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QWidget>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace tervo;

namespace {

QString binDir() { return QStringLiteral(TERVO_BIN_DIR); }

// Linear search over the current top-level widgets. Returns the first one with that object name,
// or nullptr.
QWidget *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

/// A native connection of the test database, as the host hands it over.
struct HostSession {
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    // The handle carries its own size and version. Backend and connection stay 0 and null until
    // the constructor picks the backend.
    TervoDbHandle handle{sizeof(TervoDbHandle), TERVO_DB_HANDLE_VERSION, 0, nullptr, "TERVO"};
    HostSession(test::Backend backend, const QString &url)
    {
        if (backend == test::Backend::Sqlite) {
            // SQLITE_OPEN_FULLMUTEX puts the connection in SQLite's serialized threading mode.
            sqlite3_open_v2(url.toUtf8().constData(), &lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
            handle.backend = TERVO_DB_SQLITE;
            handle.connection = lite;
        } else {
            pg = PQconnectdb(url.toUtf8().constData());
            handle.backend = TERVO_DB_POSTGRES;
            handle.connection = pg;
        }
    }
    // Closes only whichever native connection the constructor opened.
    ~HostSession()
    {
        if (lite)
            sqlite3_close_v2(lite);
        if (pg)
            PQfinish(pg);
    }
};

/// Runs statements on a host's own session, as the host writes its rows there.
QVariant naSessao(const HostSession &s, const QString &sql)
{
    // The Database adopts the session's existing connection instead of opening one, so rows it
    // writes live on the connection the plug-in receives. Returns the first cell of the first row,
    // or a null QVariant when there is none.
    db::Database base(QStringLiteral("sessao_do_host"));
    base.attach({s.handle.backend == TERVO_DB_SQLITE ? db::BackendKind::Sqlite : db::BackendKind::Postgres,
                 s.handle.connection, QStringLiteral("TERVO")});
    const auto rs = base.execute(sql, {});
    return rs.rows.isEmpty() || rs.rows[0].isEmpty() ? QVariant() : rs.rows[0][0];
}

class PluginLoadTest : public test::DemoDbTest {};

} // namespace

TEST_P(PluginLoadTest, HostLoadsThePluginAndCallsItsExports)
{
    const QString caminho = QDir(binDir()).filePath(QStringLiteral("libtervo_producao.so"));
    // A library that stays mapped after its dlclose (Qt's unique symbols pin it)
    // runs no load-time code when it is opened again: its exports create the objects.
    bool residente = false;
    // RTLD_NOLOAD never loads anything: it returns a handle only when the library is already
    // mapped. That extra reference is dropped again at once with dlclose.
    if (void *h = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD)) {
        residente = true;
        dlclose(h);
    }
    host::PluginLoader plugin(caminho);
    ASSERT_TRUE(plugin.ok()) << plugin.error().toStdString();
    // Only on a fresh mapping does load-time code create F_Erro, so only then can it be asserted
    // right after loading.
    if (!residente) {
        ASSERT_NE(topLevel(QStringLiteral("F_Erro")), nullptr) << "load-time objects exist";
    }

    HostSession session(GetParam(), url());
    // Leaves a language row with value '2' in the session before dbSync; the title check below
    // reads it back as Spanish.
    naSessao(session, QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)"));
    plugin.dbSync(nullptr, &session.handle, nullptr);
    ASSERT_NE(topLevel(QStringLiteral("F_Erro")), nullptr) << "the objects exist once the session is handed over";

    plugin.exProducao(nullptr, 0);
    QWidget *station = topLevel(QStringLiteral("F_ProducaoAutomatizada"));
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->isVisible());
    EXPECT_EQ(station->windowTitle(), QStringLiteral("Producción Automática - Conexión Balanza/Lector Serial"))
        << "language 2 is Spanish";

    // Modal: blocks until the window closes, then the window is gone.
    {
        test::ModalCloser closer;
        plugin.exProducao(nullptr, 1);
        EXPECT_TRUE(closer.seen());
    }

    // The count is read only after libExit, once the plug-in has released the session.
    plugin.libExit();
    // Read once the plug-in has let go of the session (two adopters of one connection do not mix).
    EXPECT_EQ(naSessao(session, QStringLiteral("select count(*) from tervo.tervo_session")).toInt(), 0) << "rows consumed";
    EXPECT_EQ(topLevel(QStringLiteral("F_Erro")), nullptr);
    station = topLevel(QStringLiteral("F_ProducaoAutomatizada"));
    ASSERT_NE(station, nullptr) << "LibExit leaves an open station window alone";
    station->close();
    QApplication::processEvents();
    // Closing queues the window's deletion. Flushing DeferredDelete events removes it before
    // topLevel is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(topLevel(QStringLiteral("F_ProducaoAutomatizada")), nullptr);
}

TEST_P(PluginLoadTest, NotAnIntegerLanguageIsPortuguese)
{
    host::PluginLoader plugin(QDir(binDir()).filePath(QStringLiteral("libtervo_producao.so")));
    ASSERT_TRUE(plugin.ok());
    HostSession session(GetParam(), url());
    // 'dois' cannot be read as an integer, so the title must fall back to Portuguese.
    naSessao(session, QStringLiteral("insert into tervo.tervo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', 'dois', 1)"));
    plugin.dbSync(nullptr, &session.handle, nullptr);
    plugin.exProducao(nullptr, 0);
    QWidget *station = topLevel(QStringLiteral("F_ProducaoAutomatizada"));
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->windowTitle(), QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    // Deleted so that a later test's topLevel lookup cannot find this window.
    delete station;
    plugin.libExit();
}

TEST_P(PluginLoadTest, TwoStationsStartedTogetherKeepTheirOwnLanguageCompanyAndLine)
{
    host::PluginLoader plugin(QDir(binDir()).filePath(QStringLiteral("libtervo_producao.so")));
    ASSERT_TRUE(plugin.ok());
    // Both hosts leave their rows before either plug-in reads them.
    HostSession primeira(GetParam(), url()), segunda(GetParam(), url());
    host::HostOptions a, b;
    a.language = 2, a.company = 7, a.line = QStringLiteral("2");
    b.language = 3, b.company = 5, b.line = QStringLiteral("1");
    // Both sessions on the same database are prepared, with different language, company and line,
    // before any dbSync.
    host::prepararSessao(primeira.handle, a);
    host::prepararSessao(segunda.handle, b);

    plugin.dbSync(nullptr, &primeira.handle, nullptr);
    // dbSync for the first session leaves the three rows of the second session in place.
    EXPECT_EQ(naSessao(segunda, QStringLiteral("select count(*) from tervo.tervo_session")).toInt(), 3)
        << "the other station's rows are not consumed";
    plugin.exProducao(nullptr, 0);
    QWidget *station = topLevel(QStringLiteral("F_ProducaoAutomatizada"));
    ASSERT_NE(station, nullptr);
    // Only the 24-character Spanish prefix is compared, which is how language 2 shows.
    EXPECT_EQ(station->windowTitle().left(24), QStringLiteral("Producción Automática - "));
    auto *linha = station->findChild<QComboBox *>(QStringLiteral("cbLinhaProducao"));
    ASSERT_NE(linha, nullptr);
    // The line combo's current item carries the line id, 2.0 for line "2".
    EXPECT_EQ(linha->currentData().toDouble(), 2.0);
    delete station;
    plugin.libExit();
    // Queried after libExit: the company function on the first session still gives 7.
    EXPECT_EQ(naSessao(primeira, QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA e from dual")).toInt(), 7)
        << "the adopted session keeps the host's company";
}

TEST_P(PluginLoadTest, AnErrorInAWindowEventReachesTheErrorWindowInTheHostsOrder)
{
    // The host's order: QApplication first (the test's main), then the library is mapped.
    host::PluginLoader plugin(QDir(binDir()).filePath(QStringLiteral("libtervo_producao.so")));
    ASSERT_TRUE(plugin.ok());
    HostSession session(GetParam(), url());
    plugin.dbSync(nullptr, &session.handle, nullptr);
    plugin.exProducao(nullptr, 0);
    QWidget *station = topLevel(QStringLiteral("F_ProducaoAutomatizada"));
    ASSERT_NE(station, nullptr);
    auto *atualizar = station->findChild<QAbstractButton *>(QStringLiteral("btnatualizar"));
    ASSERT_NE(atualizar, nullptr);

    // The monitor's table gone: the refresh button's statement fails inside its click.
    exec(GetParam() == test::Backend::Sqlite ? QStringLiteral("drop table \"tervo_pcp.producao_automatica\"")
                                             : QStringLiteral("drop table tervo_pcp.producao_automatica cascade"));
    // On SQLite the table lives under a single quoted name containing a dot; PostgreSQL drops the
    // schema-qualified table with cascade.
    QString janela, texto;
    {
        // Before the modal is closed, the callback keeps its object name and the text of its Memo1
        // editor.
        test::ModalCloser closer([&](QWidget *w) {
            janela = w->objectName();
            if (auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")))
                texto = memo->toPlainText();
        });
        atualizar->click();
        EXPECT_TRUE(closer.seen());
    }
    // The failure must surface in F_Erro, and its text must name the dropped table.
    EXPECT_EQ(janela, QStringLiteral("F_Erro")) << "not a plain message box";
    EXPECT_TRUE(texto.contains(QStringLiteral("producao_automatica"), Qt::CaseInsensitive)) << texto.toStdString();
    delete station;
    plugin.libExit();
}

INSTANTIATE_TEST_SUITE_P(Backends, PluginLoadTest, TERVO_BACKENDS);

// The missing library's error names the file. The incomplete one, which exports only DBSync, is
// refused with a message naming Ex_F_ProducaoAutomatizada.
TEST(PluginLoader, NamesWhatIsMissing)
{
    host::PluginLoader none(QDir(binDir()).filePath(QStringLiteral("libnao_existe.so")));
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error().contains(QStringLiteral("libnao_existe.so")));
    host::PluginLoader incomplete(QDir(binDir()).filePath(QStringLiteral("libtervo_incomplete_plugin.so")));
    EXPECT_FALSE(incomplete.ok());
    EXPECT_EQ(incomplete.error(), QStringLiteral("a biblioteca não exporta Ex_F_ProducaoAutomatizada"));
}
