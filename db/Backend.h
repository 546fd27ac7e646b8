#pragma once

#include "Dialect.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tervo::db {

/// Rows of one statement, read whole so that no cursor holds the connection.
struct ResultSet {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    qint64 rowsAffected = 0;
};

/// One native connection. Not thread-safe: `Database` serialises every call.
class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    /// Runs one prepared statement; `values` in placeholder order. Throws DatabaseError.
    virtual ResultSet execute(const PreparedStatement &stmt, const QVector<QVariant> &values) = 0;
    /// Runs native SQL text of one or more statements as it stands (schema set-up,
    /// transaction control); never text that comes from outside the program.
    virtual void executeScript(const QString &sql) = 0;
    /// The database user the session reports as USER.
    virtual QString sessionUser() = 0;
    /// Whether the open transaction already failed, so a COMMIT would only roll it back.
    virtual bool transactionFailed() const { return false; }
    /// Notes what the session has set up so far (company, formats, role), for `reconnect`.
    virtual void rememberSession() {}
    /// Opens the lost native connection again, within a bounded time, and re-runs
    /// the session's set-up on it: its temporary tables and what `rememberSession`
    /// noted. Throws ConnectionLost while the server cannot be reached.
    virtual void reconnect() {}
};

} // namespace tervo::db
