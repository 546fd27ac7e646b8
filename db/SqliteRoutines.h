#pragma once

#include "SqliteBackend.h"

struct sqlite3;

namespace tervo::db {

/// Registers on the connection the Oracle functions (NVL, DECODE, TRUNC, TO_CHAR,
/// TO_DATE, TO_NUMBER, SYSDATE, USER, sequences) and the schema's package
/// routines, under the names the dialect translates them to. `state` must
/// outlive the registration.
void registerSqliteRoutines(sqlite3 *db, SqliteBackend::SessionState *state);
void unregisterSqliteRoutines(sqlite3 *db);

} // namespace tervo::db
