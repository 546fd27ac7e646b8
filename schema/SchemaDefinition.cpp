/*
 * Parses the line-based table file into tables, indexes and sequences, and serves the copy built
 * into the program. Unindented lines open a table or declare a sequence or an index. Lines
 * starting with a space add a column to the table opened last. Names are lowered, while a column
 * type must exactly match one of four lowercase words.
 */
#include "SchemaDefinition.h"

#include "DbError.h"

#include <QFile>
#include <QRegularExpression>

namespace tervo::schema {

namespace {

std::pair<QString, QString> splitQualified(const QString &name, int lineNo)
{
    const QStringList parts = name.split(u'.');
    // Exactly one dot is required: 'tervo.x' passes, while 'x' or 'a.b.c' throws with the line
    // number.
    if (parts.size() != 2)
        throw db::Error(QStringLiteral("definição do esquema, linha %1: nome '%2' sem esquema").arg(lineNo).arg(name));
    return {parts[0].toLower(), parts[1].toLower()};
}

} // namespace

SchemaDefinition SchemaDefinition::parse(const QString &text)
{
    static const QSet<QString> types{QStringLiteral("number"), QStringLiteral("text"), QStringLiteral("date"),
                                     QStringLiteral("blob")};
    SchemaDefinition def;
    TableDef *current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString raw = lines[i];
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only a leading space counts as indentation; a line starting with a tab is read as a
        // header.
        const bool indented = raw.startsWith(u' ');
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (!indented) {
            // Any header line closes the open table, so a column placed after a sequence or index
            // line is rejected.
            current = nullptr;
            if (words[0] == u"table" && words.size() == 2) {
                const auto [schema, name] = splitQualified(words[1], lineNo);
                def.tables.push_back({schema, name, {}});
                // The pointer stays valid because tables only grows at the next table line, which
                // replaces it.
                current = &def.tables.last();
            } else if (words[0] == u"sequence" && words.size() == 2) {
                const auto [schema, name] = splitQualified(words[1], lineNo);
                def.sequences.push_back({schema, name});
            } else if (words[0] == u"index" && words.size() >= 3) {
                const auto [schema, name] = splitQualified(words[1], lineNo);
                // Columns are the text between the first '(' and the next ')': 'index tervo.x (a,
                // B)' gives columns a and b.
                QString cols = line.mid(line.indexOf(u'(') + 1);
                cols = cols.left(cols.indexOf(u')'));
                IndexDef idx{schema, name, {}};
                for (const QString &c : cols.split(u','))
                    idx.columns << c.trimmed().toLower();
                def.indexes.push_back(idx);
            } else {
                throw db::Error(QStringLiteral("definição do esquema, linha %1: '%2'").arg(lineNo).arg(line));
            }
            continue;
        }
        if (!current || words.size() < 2 || !types.contains(words[1]))
            throw db::Error(QStringLiteral("definição do esquema, linha %1: coluna '%2'").arg(lineNo).arg(line));
        ColumnDef col{words[0].toLower(), words[1], false, {}};
        // Words after the type other than pk and default are ignored. A default is a single word,
        // because the line was split on whitespace.
        for (int w = 2; w < words.size(); ++w) {
            if (words[w] == u"pk")
                col.primaryKey = true;
            else if (words[w] == u"default" && w + 1 < words.size())
                col.defaultValue = words[++w];
        }
        current->columns.push_back(col);
    }
    return def;
}

const SchemaDefinition &SchemaDefinition::builtIn()
{
    // Parsed once, on first use. If reading or parsing throws, the static stays uninitialized and
    // the next call tries again.
    static const SchemaDefinition def = [] {
        QFile f(QStringLiteral(":/tervo/schema/tables.schema"));
        if (!f.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("definição do esquema ausente do programa"));
        return parse(QString::fromUtf8(f.readAll()));
    }();
    return def;
}

const TableDef *SchemaDefinition::table(const QString &qualifiedName) const
{
    // Linear, case-insensitive search; returns null when no table matches.
    for (const TableDef &t : tables)
        if (t.qualified().compare(qualifiedName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace tervo::schema
