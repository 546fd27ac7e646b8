#pragma once

#include "SqliteBackend.h"

struct sqlite3;

namespace tervo::db {

/// Registers on the connection the Oracle functions (NVL, TRUNC, ROUND, MOD,
/// TO_CHAR, TO_DATE, TO_NUMBER, the date functions, SYSDATE, USER, sequences),
/// the dialect's arithmetic and the schema's package routines, under the names
/// the dialect translates them to. `state` must outlive the registration.
void registerSqliteRoutines(sqlite3 *db, SqliteBackend::SessionState *state);
void unregisterSqliteRoutines(sqlite3 *db);

} // namespace tervo::db
