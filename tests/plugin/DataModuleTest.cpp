/*
 * Checks how TDataModule_Library opens its own connection to a SQLite file that already holds the
 * installed schema. The tests cover the default company a session reports, the role-password check
 * read from TERVO_ROLE_PASSWORD, and how an adopted backend differs from the module's own login.
 * They also check Localizer loading an INI file and the three-hour boundary of
 * clockWithinTolerance. makeDatabaseFile builds the file each connection test opens, and
 * sessionCompany reads the session's company back with a fresh Query, which is where the module's
 * login happens in these tests.
 */
#include "ClockCheck.h"
#include "DbError.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "SqliteBackend.h"
#include "U_Datamodule_Library.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

/// A schema-ready SQLite file the data module can open by itself.
QString makeDatabaseFile(const QTemporaryDir &dir, const QString &rolePassword = {})
{
    // The file is created through a separate setup connection, which installs the schema. A
    // config_papel row 1 holding the hex SHA-256 of the role password is written only when a
    // password is given, so an empty password leaves no row to check against.
    const QString path = dir.filePath(QStringLiteral("own.db"));
    db::Database setup(QStringLiteral("setup"));
    setup.attachBackend(db::SqliteBackend::open(path, QStringLiteral("TERVO"), true));
    schema::installSchema(setup);
    if (!rolePassword.isEmpty())
        setup.execute(QStringLiteral("insert into tervo.config_papel (id_config_papel, senha_papel_sha256) values (1, :h)"),
                      {{QStringLiteral("H"),
                        QString::fromLatin1(
                            QCryptographicHash::hash(rolePassword.toUtf8(), QCryptographicHash::Sha256).toHex())}});
    return path;
}

// Opening this query is where a refused login shows up, as a db::DatabaseError, in the
// role-password test.
int sessionCompany()
{
    db::Query q;
    q.Add(QStringLiteral("select TERVO.PKG_TERVO.GET_EMPRESA e from dual"));
    q.Open();
    return int(q.FieldByName(QStringLiteral("e")).AsInteger());
}

} // namespace

TEST(DataModule, OwnConnectionSetsTheDefaultCompany)
{
    QTemporaryDir dir;
    const QString path = makeDatabaseFile(dir);
    // Each pair is a DEFAULT COMPANY value and the company the session must report: "7" gives 7,
    // while an empty value and the non-numeric "sete" both give 1.
    for (const auto &[value, expected] : {std::pair{QStringLiteral("7"), 7}, std::pair{QString(), 1},
                                          std::pair{QStringLiteral("sete"), 1}}) {
        // A new module on each pass, so every case connects with its own parameters instead of
        // reusing the last session.
        TDataModule_Library dm;
        QStringList params = TDataModule_Library::storedParams();
        // Any stored DEFAULT COMPANY line is dropped first, so the only one the module sees is
        // this case's value.
        params.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("DEFAULT COMPANY")); });
        params << QStringLiteral("DEFAULT COMPANY=") + value << QStringLiteral("SERVER NAME=sqlite:") + path;
        dm.Database1.setParams(params);
        EXPECT_EQ(sessionCompany(), expected) << value.toStdString();
    }
}

TEST(DataModule, RolePasswordIsCheckedOnlyWhenTheModuleLogsInItself)
{
    QTemporaryDir dir;
    const QString path = makeDatabaseFile(dir, QStringLiteral("segredo"));
    TDataModule_Library dm;
    dm.Database1.setParams({QStringLiteral("SERVER NAME=sqlite:") + path});
    // A wrong password must throw and leave the module disconnected; the right one then connects
    // and reports company 1.
    qputenv("TERVO_ROLE_PASSWORD", "errada");
    EXPECT_THROW(sessionCompany(), db::DatabaseError);
    EXPECT_FALSE(dm.Database1.connected());
    qputenv("TERVO_ROLE_PASSWORD", "segredo");
    EXPECT_EQ(sessionCompany(), 1);
    qunsetenv("TERVO_ROLE_PASSWORD");

    // An adopted session never runs the connect statements.
    dm.Database1.close();
    // With a backend attached directly, the DEFAULT COMPANY=7 parameter has no effect and the
    // session still reports 1.
    dm.Database1.attachBackend(db::SqliteBackend::open(path, QStringLiteral("TERVO")));
    dm.Database1.setParams({QStringLiteral("DEFAULT COMPANY=7")});
    EXPECT_EQ(sessionCompany(), 1);
}

TEST(DataModule, LocalizerLowersTheLanguageToTheLastOne)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Portugues]\nsNoDataToDisplay=<Sem dados para exibir>\n");
    }
    Localizer l;
    // The file has one section but index 1 is asked for, so the loader settles on the last
    // language there is, index 0.
    EXPECT_TRUE(l.LoadFromFile(ini, 1));
    EXPECT_TRUE(l.Active());
    EXPECT_EQ(l.LanguageIndex(), 0);
    EXPECT_EQ(l.translate(QStringLiteral("sNoDataToDisplay")), QStringLiteral("<Sem dados para exibir>"));
    Localizer absent;
    // A file that does not exist fails to load and leaves the localizer inactive.
    EXPECT_FALSE(absent.LoadFromFile(dir.filePath(QStringLiteral("nao.ini")), 1));
    EXPECT_FALSE(absent.Active());
}

TEST(ClockCheck, ThreeHoursEitherWayIsStillAllowed)
{
    const QDateTime local(QDate(2026, 6, 1), QTime(12, 0));
    const struct {
        int minutes;
        bool opens;
    } cases[] = {{0, true}, {179, true}, {180, true}, {181, false}, {-179, true}, {-180, true}, {-181, false}};
    for (const auto &c : cases)
        EXPECT_EQ(clockWithinTolerance(local.addSecs(c.minutes * 60), local), c.opens) << c.minutes;
}
