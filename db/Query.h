#pragma once

#include "Backend.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tervo::db {

/// One column value of the current row. Null is distinct from 0 and from "".
class Field {
public:
    Field(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const QString &name() const { return m_name; }
    const QVariant &Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    QString AsString() const;
    qint64 AsInteger() const;     ///< 0 for Null; throws on text that is no number
    double AsFloat() const;       ///< 0 for Null; throws on text that is no number
    QDateTime AsDateTime() const; ///< invalid for Null

private:
    QString m_name;
    QVariant m_value;
};

/// A statement bound by name to a database component, used as the station
/// uses it: SQL added line by line, named parameters, Open/ExecSQL, a cursor
/// over rows it holds itself (the connection is free once Open returns).
class Query {
public:
    explicit Query(QString databaseName = QStringLiteral("Data_Base"));

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }

    /// The statement text, one entry per line (joined with line breaks).
    QStringList &SQL() { return m_sql; }
    const QStringList &SQL() const { return m_sql; }
    void Add(const QString &line) { m_sql.append(line); }

    /// The value slot of a parameter the text declares (name in any case).
    /// Throws when the text has no such parameter.
    QVariant &ParamByName(const QString &name);
    /// Names of the parameters the text declares, upper-cased, in order of first use.
    QStringList ParamNames() const;

    void Open();
    void ExecSQL();
    /// Sends the statement inside the open transaction without waiting for its
    /// answer: the next Open of the same text and values collects it, sharing
    /// one wait for the server with what was sent before it. A write is
    /// collected by the transaction's end (its error fails the commit); ExecSQL
    /// always runs the statement anew. Outside a transaction (or for a text of several native
    /// statements) it runs at once, and its error is thrown here.
    void Enviar();
    void Close();
    bool Active() const { return m_active; }
    qint64 RowsAffected() const { return m_rowsAffected; }

    void First();
    void Next();
    bool Eof() const;
    int RecNo() const { return m_pos; }
    /// Moves the cursor to a row (0-based); past the end means Eof.
    void SetRecNo(int row) { m_pos = qBound(0, row, int(m_rows.rows.size())); }
    bool IsEmpty() const { return m_rows.rows.isEmpty(); }
    int RecordCount() const { return int(m_rows.rows.size()); }

    /// Column of the current row (name in any case); throws when missing or no row.
    Field FieldByName(const QString &name) const;
    bool HasField(const QString &name) const;
    const QStringList &FieldNames() const { return m_rows.columns; }
    const ResultSet &Rows() const { return m_rows; }
    /// Values of the current row in column order; throws at Eof.
    const QVector<QVariant> &CurrentRow() const;

private:
    ResultSet run();
    /// The sent answer when the text and values are still those sent, else run now.
    ResultSet answer();
    /// The parameter names of the current text, parsed again only when the text changed.
    const QStringList &paramNames() const;

    QString m_databaseName;
    QStringList m_sql;
    QHash<QString, QVariant> m_values;  // key: upper-cased parameter name
    struct Sent {
        Ticket ticket = 0;
        QStringList sql;
        QHash<QString, QVariant> values;
        std::optional<ResultSet> ran;  // run at once, not sent
    } m_sent;
    ResultSet m_rows;
    int m_pos = 0;
    bool m_active = false;
    qint64 m_rowsAffected = 0;
    mutable QStringList m_namesOf;     // the text m_names was parsed from
    mutable QStringList m_names;
    mutable bool m_namesParsed = false;
};

} // namespace tervo::db
