/*
 * Brings a SQLite or PostgreSQL database up to the built-in schema definition without dropping
 * anything. installSchema works in one transaction. It creates whatever is missing (schemas, a
 * one-row dual table, tables, columns, indexes, sequences), reruns the routine scripts, rebuilds
 * the produced totals and records the version. existingColumns is the shared probe: an empty set
 * means the table is absent, and both installSchema and missingSchemaItems rely on this. Names go
 * through nativeName because SQLite has no schemas.
 */
#include "SchemaInstaller.h"

#include "Database.h"
#include "DbError.h"
#include "SchemaDefinition.h"

#include <QFile>
#include <QSet>

namespace tervo::schema {

using db::BackendKind;
using db::Database;

namespace {

QString nativeName(BackendKind kind, const QString &schema, const QString &name)
{
    // On SQLite, 'tervo_pcp.lote_entrada' becomes the single quoted identifier
    // "tervo_pcp.lote_entrada"; on PostgreSQL it stays a schema-qualified name.
    return kind == BackendKind::Sqlite ? QStringLiteral("\"%1.%2\"").arg(schema, name) : schema + u'.' + name;
}

QString nativeType(BackendKind kind, const QString &type)
{
    if (kind == BackendKind::Sqlite) {
        if (type == u"number")
            return QStringLiteral("NUMERIC");
        if (type == u"date")
            return QStringLiteral("TIMESTAMP");
        if (type == u"blob")
            return QStringLiteral("BLOB");
        // Any other type name ends up as text; parse only lets the four known words through.
        return QStringLiteral("TEXT");
    }
    if (type == u"number")
        return QStringLiteral("numeric");
    if (type == u"date")
        return QStringLiteral("timestamp(0)");
    if (type == u"blob")
        return QStringLiteral("bytea");
    return QStringLiteral("varchar(4000)");
}

QString columnDdl(BackendKind kind, const ColumnDef &c)
{
    QString s = c.name + u' ' + nativeType(kind, c.type);
    // Primary key and default are appended in that order: 'id number pk' gives 'id NUMERIC PRIMARY
    // KEY' on SQLite.
    if (c.primaryKey)
        s += QStringLiteral(" PRIMARY KEY");
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return s;
}

QSet<QString> existingColumns(Database &db, const TableDef &t)
{
    db::ResultSet rs;
    if (db.kind() == BackendKind::Sqlite) {
        rs = db.execute(QStringLiteral("select name from pragma_table_info(:t)"),
                        {{QStringLiteral("T"), t.qualified()}});
    } else {
        // Schema and table are filtered separately; the lowered definition names match
        // PostgreSQL's folding of unquoted identifiers.
        rs = db.execute(QStringLiteral("select column_name from information_schema.columns "
                                       "where table_schema = :s and table_name = :t"),
                        {{QStringLiteral("S"), t.schema}, {QStringLiteral("T"), t.name}});
    }
    QSet<QString> cols;
    for (const auto &row : rs.rows)
        cols.insert(row[0].toString().toLower());
    return cols;
}

QString resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("recurso ausente do programa: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The order items' running totals recomputed from their lot entries: filled on a
// database that had entries before the totals existed, and mended on any other.
// PostgreSQL holds the entries still meanwhile (the share lock waits for boxes
// being written and keeps new ones out until the installer commits).
void recomputeProducedTotals(Database &database)
{
    const BackendKind kind = database.kind();
    const QString totais = nativeName(kind, QStringLiteral("tervo_pcp"), QStringLiteral("item_tabela_pcp_produzido"));
    const QString entradas = nativeName(kind, QStringLiteral("tervo_pcp"), QStringLiteral("lote_entrada"));
    if (kind == BackendKind::Postgres)
        database.executeScript(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(entradas));
    // Every row is removed and rebuilt, so the totals end up matching the entries whatever they
    // held before.
    database.executeScript(QStringLiteral("DELETE FROM %1").arg(totais));
    // Only production entries with an item count: three entries for one item weighing 2.5, null
    // and 1.5 give caixas 3, peso 4.0 and caixas_com_peso 2.
    database.executeScript(
        QStringLiteral("INSERT INTO %1 (id_item_tabela_pcp, caixas, peso, caixas_com_peso)"
                       " SELECT id_item_tabela_pcp, count(*), coalesce(sum(peso), 0), count(peso) FROM %2"
                       " WHERE producao = 1 AND id_item_tabela_pcp IS NOT NULL GROUP BY id_item_tabela_pcp")
            .arg(totais, entradas));
}

} // namespace

int schemaVersion(Database &database)
{
    try {
        const auto rs = database.execute(QStringLiteral("select max(versao) versao from tervo.versao_esquema"), {});
        // An empty version table still yields one row, and its null max reads as 0.
        return rs.rows.isEmpty() ? 0 : rs.rows[0][0].toInt();
    } catch (const db::DatabaseError &) {
        return 0;  // no version table: an empty database
    }
}

QStringList missingSchemaItems(Database &database)
{
    QStringList missing;
    for (const TableDef &t : SchemaDefinition::builtIn().tables) {
        const QSet<QString> have = existingColumns(database, t);
        // An absent table is listed once as schema.table, without its columns; indexes and
        // sequences are not checked.
        if (have.isEmpty()) {
            missing << t.schema + u'.' + t.name;
            continue;
        }
        for (const ColumnDef &c : t.columns)
            if (!have.contains(c.name))
                missing << t.schema + u'.' + t.name + u'.' + c.name;
    }
    return missing;
}

InstallResult installSchema(Database &database)
{
    const SchemaDefinition &def = SchemaDefinition::builtIn();
    InstallResult result;
    result.previousVersion = schemaVersion(database);
    // Only a newer database is refused; an equal or older one is brought forward.
    if (result.previousVersion > kSchemaVersion)
        throw db::Error(QStringLiteral("O banco de dados está na versão %1 do esquema, mais nova que a %2 deste programa")
                            .arg(result.previousVersion)
                            .arg(kSchemaVersion));
    const BackendKind kind = database.kind();
    database.transaction([&] {
        // Schemas come first so that the qualified CREATE TABLE statements below have a schema to
        // go into.
        if (kind == BackendKind::Postgres) {
            QSet<QString> schemas;
            for (const TableDef &t : def.tables)
                schemas.insert(t.schema);
            for (const QString &s : schemas)
                database.executeScript(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(s));
        }
        database.executeScript(kind == BackendKind::Sqlite
                                   ? QStringLiteral("CREATE TABLE IF NOT EXISTS dual (dummy TEXT)")
                                   : QStringLiteral("CREATE TABLE IF NOT EXISTS public.dual (dummy varchar(1))"));
        // The row is inserted only when dual is empty, so reruns keep exactly one row.
        database.executeScript(QStringLiteral("INSERT INTO dual (dummy) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM dual)"));
        for (const TableDef &t : def.tables) {
            const QSet<QString> have = existingColumns(database, t);
            if (have.isEmpty()) {
                QStringList cols;
                for (const ColumnDef &c : t.columns)
                    cols << columnDdl(kind, c);
                database.executeScript(QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                                           .arg(nativeName(kind, t.schema, t.name), cols.join(QStringLiteral(",\n  "))));
                ++result.createdTables;
                continue;
            }
            // Existing columns are left as they are. Only missing ones are added, and none is ever
            // dropped or retyped.
            for (const ColumnDef &c : t.columns) {
                if (have.contains(c.name))
                    continue;
                ColumnDef added = c;
                added.primaryKey = false;  // a key cannot be added to a table that has rows
                database.executeScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                           .arg(nativeName(kind, t.schema, t.name), columnDdl(kind, added)));
                ++result.addedColumns;
            }
        }
        for (const IndexDef &ix : def.indexes) {
            const QString onTable = nativeName(kind, ix.schema, ix.table);
            // On SQLite the index name carries the schema in the same way table names do.
            const QString name = kind == BackendKind::Sqlite ? QStringLiteral("\"%1.%2\"").arg(ix.schema, ix.name())
                                                             : ix.name();
            database.executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                       .arg(name, onTable, ix.columns.join(QStringLiteral(", "))));
        }
        if (kind == BackendKind::Sqlite) {
            database.executeScript(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS \"tervo.sequencia\" (nome TEXT PRIMARY KEY, valor INTEGER NOT NULL, "
                "incremento INTEGER NOT NULL DEFAULT 1)"));
            // SQLite sequences are rows of tervo.sequencia starting at 0; INSERT OR IGNORE keeps
            // the value of a sequence that already exists.
            for (const SequenceDef &s : def.sequences)
                database.executeScript(QStringLiteral("INSERT OR IGNORE INTO \"tervo.sequencia\" (nome, valor) VALUES ('%1.%2', 0)")
                                           .arg(s.schema, s.name));
            // The routine and trigger scripts run on every install, after the tables are in place.
            database.executeScript(resourceText(QStringLiteral(":/tervo/schema/sqlite_routines.sql")));
            database.executeScript(resourceText(QStringLiteral(":/tervo/schema/sqlite_triggers.sql")));
        } else {
            for (const SequenceDef &s : def.sequences)
                database.executeScript(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1.%2").arg(s.schema, s.name));
            database.executeScript(resourceText(QStringLiteral(":/tervo/schema/postgres_routines.sql")));
        }
        // Runs after tables and columns exist, since it writes item_tabela_pcp_produzido.
        recomputeProducedTotals(database);
        // A version row is written only when the version advances, inside the same transaction as
        // the changes.
        if (result.previousVersion < kSchemaVersion)
            database.execute(QStringLiteral("insert into tervo.versao_esquema (versao, data_atualizacao) values (:v, sysdate)"),
                             {{QStringLiteral("V"), kSchemaVersion}});
    });
    return result;
}

} // namespace tervo::schema
