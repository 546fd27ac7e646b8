#pragma once

#include <QString>

#include <stdexcept>

namespace tervo::db {

/// An error with the Portuguese text the operator or the caller sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

/// A failure reported by the database server or engine.
class DatabaseError : public Error {
public:
    using Error::Error;
};

/// The database cannot be reached for now: the statement did not run, and the
/// same work may succeed once it is back (another process holding the file
/// past the busy time-out, or the connection lost).
class DatabaseUnavailable : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// The connection itself is gone (server restart, network cut); whatever
/// transaction it held is rolled back by the server. `Database` opens it again.
class ConnectionLost : public DatabaseUnavailable {
public:
    using DatabaseUnavailable::DatabaseUnavailable;
};

} // namespace tervo::db
