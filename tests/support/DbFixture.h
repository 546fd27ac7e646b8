#pragma once

#include "Database.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tervo::test {

/// Which database a parameterised test runs on.
enum class Backend { Sqlite, Postgres };

std::string backendName(const ::testing::TestParamInfo<Backend> &info);

/// A fresh database with the station's schema (and optionally the demo
/// plant) for each test, bound to the alias "Data_Base" that queries use.
/// PostgreSQL tests need TERVO_TEST_PG_URL (a server the tests may create
/// databases on); without it they are skipped.
class DbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Loads the demo plant into the test's database.
    virtual bool withDemoData() const { return false; }

    /// Runs one statement and gives the first column of the first row.
    QVariant scalar(const QString &sql, const QHash<QString, QVariant> &values = {});
    void exec(const QString &sql, const QHash<QString, QVariant> &values = {});

    /// Opens another connection of the test's database (sqlite path or PG URL).
    QString url() const { return m_url; }

    std::unique_ptr<db::Database> database;
    QTemporaryDir tempDir;

private:
    QString m_url;
    QString m_pgDatabase;
};

/// The same with the demo plant loaded.
class DemoDbTest : public DbTest {
protected:
    bool withDemoData() const override { return true; }
};

/// Database URL of a PostgreSQL server for tests, empty when none is configured.
QString postgresTestServer();
/// Creates a fresh database on the test server from a template that holds the
/// schema (and demo data when asked); returns its URL.
QString createPostgresDatabase(bool demo, QString *name);
void dropPostgresDatabase(const QString &name);

} // namespace tervo::test

#define TERVO_BACKENDS ::testing::Values(tervo::test::Backend::Sqlite, tervo::test::Backend::Postgres), \
                       tervo::test::backendName

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
