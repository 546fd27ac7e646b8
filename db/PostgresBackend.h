#pragma once

#include "Backend.h"
#include "LruCache.h"

#include <QByteArray>
#include <QByteArrayList>

#include <QList>

#include <memory>
#include <utility>
#include <vector>

struct pg_conn;

namespace tervo::db {

/// libpq connection. Adopts a host's PGconn (not owned) or owns one it opened.
/// The Oracle functions and package routines live in the schema as functions.
class PostgresBackend final : public Backend {
public:
    PostgresBackend(pg_conn *conn, bool owned);
    ~PostgresBackend() override;
    PostgresBackend(const PostgresBackend &) = delete;
    PostgresBackend &operator=(const PostgresBackend &) = delete;

    /// Opens a connection from a libpq URI; the message never holds the password.
    static std::unique_ptr<PostgresBackend> open(const QString &uri, const QString &user = {},
                                                 const QString &password = {});

    BackendKind kind() const override { return BackendKind::Postgres; }
    ResultSet execute(const PreparedStatement &stmt, const QVector<QVariant> &values) override;
    void executeScript(const QString &sql) override;
    QString sessionUser() override;
    bool transactionFailed() const override;
    void rememberSession() override;
    void reconnect() override;
    void forgetStatements() override;
    pg_conn *handle() const { return m_conn; }

private:
    /// Throws ConnectionLost when the last failure left the connection broken.
    void checkConnection(const QString &message) const;
    void setSocketTimeouts() const;
    /// Prepares `sql` with the parameter types `types` (0: the server infers
    /// it) under a new name; a parameter the server cannot type is taken as text.
    QByteArray prepare(const QByteArray &sql, std::vector<unsigned int> types);
    /// Deallocates the statements the cache pushed out, when no transaction
    /// block could be spoiled by a failure.
    void deallocateDropped();

    pg_conn *m_conn;
    bool m_owned;
    QList<std::pair<QByteArray, QByteArray>> m_sessionSettings;  // name, value; the role last
    // Statement names by native text and parameter types. A text bound with
    // other types is another statement: the server fixes the types when it prepares.
    LruCache<QByteArray, QByteArray> m_statements{kCachedStatements};
    QByteArrayList m_dropped;  // names pushed out of the cache, still on the server
    // Names unique on the connection, which a host may share among several components.
    QByteArray m_namePrefix;
    quint64 m_nextName = 0;
};

} // namespace tervo::db
