#pragma once

#include "Dialect.h"

#include <QString>

namespace tervo::db {

/// Tables whose rows belong to the session that wrote them: the in-list
/// scratch table and the host's session parameters. Each connection gets its
/// own temporary copy, so two stations on one database never see each other's
/// rows; the schema's shared tables of the same names stay as they are.

/// The native name a statement's `schema.table` takes when that table is
/// session-scoped; empty when it is an ordinary table.
QString sessionScopedTable(BackendKind kind, const QString &schema, const QString &table);

/// Native SQL that creates the connection's temporary tables when they are
/// missing (run on every connection a backend takes, adopted or its own).
QString sessionScopeScript(BackendKind kind);

} // namespace tervo::db
