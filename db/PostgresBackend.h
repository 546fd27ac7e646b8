#pragma once

#include "Backend.h"

#include <QList>

#include <memory>
#include <utility>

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
    pg_conn *handle() const { return m_conn; }

private:
    /// Throws ConnectionLost when the last failure left the connection broken.
    void checkConnection(const QString &message) const;
    void setSocketTimeouts() const;

    pg_conn *m_conn;
    bool m_owned;
    QList<std::pair<QByteArray, QByteArray>> m_sessionSettings;  // name, value; the role last
};

} // namespace tervo::db
