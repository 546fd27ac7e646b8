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

} // namespace tervo::db
