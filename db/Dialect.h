#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tervo::db {

enum class BackendKind { Sqlite = 1, Postgres = 2 };

/// One statement ready for a backend: positional placeholders and, for each
/// placeholder number (1-based), the upper-cased parameter name it takes.
struct PreparedStatement {
    QString text;
    QStringList parameters;
};

/// The one translation point from the Oracle SQL the station speaks to what a
/// backend runs. Handles schema-qualified tables (the session-scoped ones go
/// to the connection's temporary copy), sequences' NEXTVAL, package
/// routines, SYSDATE, bare USER, ROWNUM, `DELETE` without FROM and anonymous
/// BEGIN ... END blocks (one statement per call or DML inside). Everything else
/// is left as written, so Oracle functions come from the backend.
QVector<PreparedStatement> prepareStatements(const QString &oracleSql, BackendKind kind);

/// The schemas the station's statements name.
bool isKnownSchema(const QString &name);

} // namespace tervo::db
