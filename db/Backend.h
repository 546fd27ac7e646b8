#pragma once

#include "Dialect.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tervo::db {

/// What a result column holds, known even when the statement returned no rows:
/// PostgreSQL's column type, SQLite's declared type (Unknown for an expression).
enum class FieldKind { Unknown, Integer, Float, DateTime, Text, Blob, Boolean };

/// Rows of one statement, read whole so that no cursor holds the connection.
struct ResultSet {
    QStringList columns;
    QVector<FieldKind> kinds;  ///< one per column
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
};

} // namespace tervo::db
