/*
 * Implements the column-value conversions and the Query that the station's code drives. Parameter
 * names come from tokenising the joined text, and values are gathered under those names and handed
 * to the named Database, which runs or sends the statement. Enviar records its ticket with a
 * snapshot of the text and values. Open reaches that record through answer, which uses it once and
 * only while both are unchanged. Open copies the rows into the query, so the cursor methods read
 * only the held ResultSet.
 */
#include "Query.h"

#include "Database.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "OracleFunctions.h"
#include "SqlTokenizer.h"

namespace tervo::db {

QString Field::AsString() const { return variantToText(m_value); }

qint64 Field::AsInteger() const
{
    if (IsNull())
        return 0;
    // The cast cuts a Double toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (m_value.typeId() == QMetaType::Double)
        return qint64(m_value.toDouble());
    bool ok = false;
    const qint64 v = m_value.toLongLong(&ok);
    if (ok)
        return v;
    // Text that toLongLong rejects goes through parseNumber and is then cut toward zero like a
    // double.
    if (const auto d = parseNumber(m_value.toString()))
        return qint64(*d);
    throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(m_value.toString()));
}

double Field::AsFloat() const
{
    if (IsNull())
        return 0;
    bool ok = false;
    const double v = m_value.toDouble(&ok);
    // A QString is sent through parseNumber even when QVariant could convert it, so text always
    // follows the program's own number rules.
    if (ok && m_value.typeId() != QMetaType::QString)
        return v;
    if (const auto d = parseNumber(m_value.toString()))
        return *d;
    throw Error(QStringLiteral("'%1' não é um valor numérico válido").arg(m_value.toString()));
}

QDateTime Field::AsDateTime() const
{
    if (IsNull())
        return {};
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime();
    return parseDateTimeText(m_value.toString());
}

Query::Query(QString databaseName) : m_databaseName(std::move(databaseName)) {}

QStringList Query::ParamNames() const { return paramNames(); }

const QStringList &Query::paramNames() const
{
    // Statements are run over and over with new values: the text is tokenised once.
    if (m_namesParsed && m_namesOf == m_sql)
        return m_names;
    // Names are upper-cased before the duplicate check, so ":a ... :A" yields the single name "A".
    m_names.clear();
    for (const SqlToken &t : tokenizeSql(m_sql.join(u'\n'))) {
        if (t.kind == SqlToken::Kind::Param && !m_names.contains(t.text.toUpper()))
            m_names << t.text.toUpper();
    }
    // The cache key is the whole line list, so editing any line through SQL() makes the next call
    // parse again.
    m_namesOf = m_sql;
    m_namesParsed = true;
    return m_names;
}

QVariant &Query::ParamByName(const QString &name)
{
    const QString key = name.toUpper();
    if (!paramNames().contains(key))
        throw Error(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
    // operator[] creates a null slot on first use, and assigning through the returned reference
    // stores the value.
    return m_values[key];
}

namespace {
Database &database(const QString &name)
{
    Database *db = Database::find(name);
    if (!db)
        throw Error(QStringLiteral("Banco de dados '%1' não encontrado").arg(name));
    return *db;
}
} // namespace

ResultSet Query::run()
{
    QHash<QString, QVariant> values;
    // Only names in the current text are passed on; a name never assigned goes as an invalid
    // QVariant.
    for (const QString &name : paramNames()) {
        values.insert(name, m_values.value(name));
    }
    return database(m_databaseName).execute(m_sql.join(u'\n'), values);
}

void Query::Enviar()
{
    QHash<QString, QVariant> values;
    for (const QString &name : paramNames())
        values.insert(name, m_values.value(name));
    const Ticket t = database(m_databaseName).send(m_sql.join(u'\n'), values);
    // The snapshot lets answer tell whether the text or values changed after sending.
    m_sent = {t, m_sql, m_values, {}};
    // A zero ticket means the database did not send it, so it runs here at once and any error is
    // thrown from Enviar.
    if (!t)
        m_sent.ran = run();
}

ResultSet Query::answer()
{
    // A sent statement whose text or values changed since is left to the transaction's end.
    Sent sent = std::exchange(m_sent, {});
    // The exchange clears the record first, so a sent answer is collected at most once and a
    // second Open runs anew.
    if (sent.sql != m_sql || sent.values != m_values)
        return run();
    if (sent.ran)
        return std::move(*sent.ran);
    Database &db = database(m_databaseName);
    // When the database no longer awaits this ticket, the statement is run again instead.
    if (sent.ticket && db.awaiting(sent.ticket))
        return db.receive(sent.ticket);
    return run();
}

void Query::Open()
{
    // Closing first means a throwing answer leaves the query inactive with no rows.
    Close();
    m_rows = answer();
    m_rowsAffected = m_rows.rowsAffected;
    m_pos = 0;
    m_active = true;
}

void Query::ExecSQL()
{
    // Always runs: a write sent ahead is collected by its transaction's end, never taken for this one.
    const ResultSet rs = run();
    m_rowsAffected = rs.rowsAffected;
}

void Query::Close()
{
    m_rows = {};
    m_pos = 0;
    m_active = false;
}

void Query::First() { m_pos = 0; }

void Query::Next()
{
    // Next stops at the row count, so Eof stays true however often it is called.
    if (m_pos < m_rows.rows.size())
        ++m_pos;
}

bool Query::Eof() const { return m_pos >= m_rows.rows.size(); }

const QVector<QVariant> &Query::CurrentRow() const
{
    if (m_pos >= m_rows.rows.size())
        throw Error(QStringLiteral("Consulta sem linha corrente"));
    return m_rows.rows[m_pos];
}

bool Query::HasField(const QString &name) const
{
    for (const QString &c : m_rows.columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Field Query::FieldByName(const QString &name) const
{
    for (qsizetype c = 0; c < m_rows.columns.size(); ++c) {
        if (m_rows.columns[c].compare(name, Qt::CaseInsensitive) == 0) {
            if (!m_active)
                throw Error(QStringLiteral("Consulta fechada: campo '%1'").arg(name));
            if (m_pos >= m_rows.rows.size())
                return Field(m_rows.columns[c], QVariant());  // like an empty dataset's field
            return Field(m_rows.columns[c], m_rows.rows[m_pos][c]);
        }
    }
    throw Error(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

} // namespace tervo::db
