#pragma once

#include <QString>
#include <QStringList>

namespace tervo::db {
class Database;
}

namespace tervo::schema {

/// Version of the schema this build creates; a database at an older version is
/// brought up to date by `installSchema`.
/// 2: production records take their change counter on insert too, and the
/// monitor reads from the counters' horizon.
/// 3: the label archive, its retention and the audited reprints.
/// 4: the running stations' heartbeat rows.
/// 5: archived labels keep the resolution they were made for, and error labels
/// their rejected row.
constexpr int kSchemaVersion = 5;

struct InstallResult {
    int previousVersion = 0;  ///< 0: the database was empty
    int createdTables = 0;
    int addedColumns = 0;
};

/// Creates or completes the station's schema on the database: schemas, tables,
/// missing columns, indexes, sequences and routines. Running it on an
/// up-to-date database changes nothing.
InstallResult installSchema(db::Database &database);

/// Loads the demonstration plant (one company, two automatic lines, products,
/// an order, pre-labels and a ZPL layout). `labelFolder` is where the demo
/// printer port writes its label files.
void loadDemoData(db::Database &database, const QString &labelFolder);

/// Version recorded in the database; 0 when there is none.
int schemaVersion(db::Database &database);

/// The tables ("schema.table") and columns ("schema.table.column") this build
/// expects that the database lacks; empty when it is complete. Reads only.
QStringList missingSchemaItems(db::Database &database);

} // namespace tervo::schema
