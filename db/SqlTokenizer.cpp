/*
 * Splits SQL text into typed tokens in one left-to-right pass and joins tokens back into text.
 * Each branch consumes at least one character, so the loop always ends. Concatenating the token
 * texts gives back the input, except that Param tokens drop their colon and "::" becomes a single
 * ":" Punct. joinTokens restores the Param colons, so "x::int" comes back as "x:int".
 */
#include "SqlTokenizer.h"

namespace tervo::db {

namespace {
bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// A word may contain digits, '$' and '#' but must start with a letter or '_'.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
} // namespace

QVector<SqlToken> tokenizeSql(const QString &sql)
{
    QVector<SqlToken> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto push = [&](SqlToken::Kind k, qsizetype from, qsizetype to) {
        out.push_back({k, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(SqlToken::Kind::Space, start, i);
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    // A doubled quote is an escaped quote, so 'it''s' stays one String token.
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(SqlToken::Kind::String, start, i);
        } else if (c == u'"') {
            ++i;
            // No doubled-quote escape here: "a""b" becomes the two QuotedIdent tokens "a" and "b".
            while (i < n && sql[i] != u'"')
                ++i;
            if (i < n)
                ++i;
            push(SqlToken::Kind::QuotedIdent, start, i);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The comment stops before the newline, which then becomes a Space token.
            while (i < n && sql[i] != u'\n')
                ++i;
            push(SqlToken::Kind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(SqlToken::Kind::Comment, start, i);
        } else if (c == u':') {
            // A cast such as "x::int" yields one ":" Punct token, not a Param named "int".
            if (i + 1 < n && sql[i + 1] == u':') {
                out.push_back({SqlToken::Kind::Punct, QStringLiteral(":")});
                i += 2;
            } else if (i + 1 < n && (isWordChar(sql[i + 1]))) {
                ++i;
                while (i < n && isWordChar(sql[i]))
                    ++i;
                out.push_back({SqlToken::Kind::Param, sql.mid(start + 1, i - start - 1)});
            } else {
                ++i;
                push(SqlToken::Kind::Punct, start, i);
            }
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            push(SqlToken::Kind::Word, start, i);
        } else if (c.isDigit()) {
            // Every dot is taken in, so "1.2.3" is a single Number token.
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            // An exponent belongs to the number (2.5e3): "e3" is no alias or name after it.
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                // The exponent is taken only when a digit follows: in "2e" or "2e+x" the "e"
                // starts a Word instead.
                if (j < n && sql[j].isDigit()) {
                    while (j < n && sql[j].isDigit())
                        ++j;
                    i = j;
                }
            }
            push(SqlToken::Kind::Number, start, i);
        } else {
            ++i;
            push(SqlToken::Kind::Punct, start, i);
        }
    }
    return out;
}

QStringList linhasSql(std::initializer_list<const char *> linhas)
{
    QStringList out;
    // Each literal is decoded as UTF-8, so accented text in the source keeps its characters.
    for (const char *l : linhas)
        out << QString::fromUtf8(l);
    return out;
}

QString joinTokens(const QVector<SqlToken> &tokens)
{
    QString s;
    for (const auto &t : tokens) {
        // The colon is put back only for Param tokens, because their text holds the bare name.
        if (t.kind == SqlToken::Kind::Param)
            s += u':' + t.text;
        else
            s += t.text;
    }
    return s;
}

} // namespace tervo::db
