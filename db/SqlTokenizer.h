#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>

namespace tervo::db {

/// One lexical piece of an SQL text. Only what parameter binding and dialect
/// translation need to tell apart: literals, identifiers, comments, the rest.
struct SqlToken {
    enum class Kind { Word, Number, String, QuotedIdent, Comment, Param, Space, Punct };
    Kind kind;
    QString text;  ///< exact source text (for Param: the name without the colon)
};

/// Splits SQL text into tokens. `::` becomes a Punct token ":" (a literal colon);
/// `:name` outside literals and comments becomes a Param. Never throws: an
/// unterminated literal or comment runs to the end of the text.
QVector<SqlToken> tokenizeSql(const QString &sql);

/// A statement's stored lines from literals in the program's source.
QStringList linhasSql(std::initializer_list<const char *> linhas);

/// Joins tokens back into text (Param tokens as ":name").
QString joinTokens(const QVector<SqlToken> &tokens);

} // namespace tervo::db
