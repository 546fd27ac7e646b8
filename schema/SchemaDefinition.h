#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tervo::schema {

struct ColumnDef {
    QString name;
    QString type;  ///< number, text, date or blob
    bool primaryKey = false;
    QString defaultValue;  ///< SQL literal, empty for none
};

struct TableDef {
    QString schema;
    QString name;
    QVector<ColumnDef> columns;
    QString qualified() const { return schema + u'.' + name; }
};

struct IndexDef {
    QString schema;
    QString table;
    QStringList columns;
    QString name() const { return QStringLiteral("ix_%1_%2").arg(table, columns.join(u'_')); }
};

struct SequenceDef {
    QString schema;
    QString name;
};

/// The parsed table file: every table, index and sequence of the station.
struct SchemaDefinition {
    QVector<TableDef> tables;
    QVector<IndexDef> indexes;
    QVector<SequenceDef> sequences;

    /// Parses the definition text; throws tervo::db::Error naming the bad line.
    static SchemaDefinition parse(const QString &text);
    /// The definition built into the program.
    static const SchemaDefinition &builtIn();
    const TableDef *table(const QString &qualifiedName) const;
};

} // namespace tervo::schema
