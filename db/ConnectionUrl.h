#pragma once

#include "Dialect.h"

#include <QString>

#include <optional>

namespace tervo::db {

/// A database address as plant IT writes it: `sqlite:PATH` or a
/// `postgresql://` / `postgres://` URI.
struct ConnectionUrl {
    BackendKind kind;
    QString target;  ///< file path, or the libpq URI as given

    /// Nothing when the text is neither form (or names no file).
    static std::optional<ConnectionUrl> parse(const QString &text);
    /// The URI with any password replaced, for messages and logs.
    QString redacted() const;
};

/// `texto` with the password of any address in it hidden (user:password@,
/// password=...), for echoing what someone typed.
QString ocultarSenhas(QString texto);

} // namespace tervo::db
