/*
 * Translates the Oracle SQL the station sends into text that SQLite or PostgreSQL can run.
 * prepareStatements tokenizes the text and takes one of three paths: an ALTER SESSION handed to
 * traduzirAlterSession, a BEGIN block split into statements, or a single statement. translatePlain
 * first lets reescreverExpressoes rewrite the operators and calls. It then walks the tokens,
 * turning named parameters into numbered placeholders and schema-qualified names into what each
 * backend expects. One PreparedStatement per output statement collects the parameter names, the
 * derived placeholders and the select-list kinds as the walk meets them.
 */
#include "Dialect.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "ExpressoesOracle.h"
#include "ModeloFormato.h"
#include "Nls.h"
#include "SessionScope.h"
#include "SqlTokenizer.h"

#include <QSet>

#include <algorithm>

namespace tervo::db {

using Kind = SqlToken::Kind;

// Compared in lower case, so "TERVO_FIS" and "tervo_fis" both match; the set is built on the first
// call.
bool isKnownSchema(const QString &name)
{
    static const QSet<QString> schemas{QStringLiteral("tervo"),     QStringLiteral("tervo_pcp"),
                                       QStringLiteral("tervo_ven"), QStringLiteral("tervo_fis"),
                                       QStringLiteral("tervo_pec"), QStringLiteral("tervo_mat")};
    return schemas.contains(name.toLower());
}

namespace {

bool isWord(const SqlToken &t, const char *w)
{
    return t.kind == Kind::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isName(const SqlToken &t) { return t.kind == Kind::Word || t.kind == Kind::QuotedIdent; }

QString bareName(const SqlToken &t)
{
    // Quoted names keep their case without the quotes; words are lower-cased, so `"Tervo"` gives
    // Tervo and `TERVO` gives tervo.
    if (t.kind == Kind::QuotedIdent)
        return t.text.mid(1, t.text.size() - 2);
    return t.text.toLower();
}

/// Oracle folds unquoted names to upper case and PostgreSQL to lower case, so a
/// quoted upper-case name ("CODIGO_PRODUTO") means the unquoted one on both.
QString nameText(const SqlToken &t, bool pg)
{
    // The quotes stay: `"CODIGO"` becomes `"codigo"`. A mixed-case or letterless quoted name is
    // kept as written, and SQLite always gets the name unchanged.
    if (pg && t.kind == Kind::QuotedIdent && t.text == t.text.toUpper() && t.text != t.text.toLower())
        return t.text.toLower();
    return t.text;
}

qsizetype nextSignificant(const QVector<SqlToken> &toks, qsizetype i)
{
    // Returns toks.size() when only blanks and comments remain.
    while (i < toks.size() && (toks[i].kind == Kind::Space || toks[i].kind == Kind::Comment))
        ++i;
    return i;
}

qsizetype prevSignificant(const QVector<SqlToken> &toks, qsizetype i)
{
    // Returns -1 when nothing significant comes before `i`.
    --i;
    while (i >= 0 && (toks[i].kind == Kind::Space || toks[i].kind == Kind::Comment))
        --i;
    return i;
}

/// Closing parentheses of subqueries in FROM that have no alias: Oracle takes
/// them so, PostgreSQL wants a name for each.
QSet<qsizetype> unnamedSubqueries(const QVector<SqlToken> &toks)
{
    static const QSet<QString> notAnAlias{
        QStringLiteral("where"), QStringLiteral("group"), QStringLiteral("order"),   QStringLiteral("union"),
        QStringLiteral("minus"), QStringLiteral("intersect"), QStringLiteral("except"), QStringLiteral("having"),
        QStringLiteral("join"),  QStringLiteral("inner"), QStringLiteral("left"),    QStringLiteral("right"),
        QStringLiteral("full"),  QStringLiteral("cross"), QStringLiteral("on"),      QStringLiteral("connect"),
        QStringLiteral("start"), QStringLiteral("fetch"), QStringLiteral("limit"),   QStringLiteral("for")};
    QSet<qsizetype> result;
    for (qsizetype i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Kind::Punct || toks[i].text != u"(")
            continue;
        const qsizetype before = prevSignificant(toks, i);
        const qsizetype first = nextSignificant(toks, i + 1);
        // Only a "(" after FROM, JOIN or a comma whose first inner word is SELECT can be a FROM
        // subquery.
        if (before < 0 || !(isWord(toks[before], "from") || isWord(toks[before], "join") || toks[before].text == u",")
            || first >= toks.size() || !isWord(toks[first], "select"))
            continue;
        if (toks[before].text == u",") {
            // A comma of a FROM list is at the top of a statement or a subquery, never among a
            // call's arguments or an IN list: f(a, (select ...)) is a scalar subquery.
            qsizetype k = before - 1;
            // Walks back to the unmatched "(" that encloses the comma; `nivel` counts the ")"
            // passed on the way. In `f(a, (select ...))` it stops at the "(" of f, and since "a"
            // is not SELECT the subquery is skipped.
            for (int nivel = 0; k >= 0; --k) {
                if (toks[k].kind == Kind::Punct && toks[k].text == u")")
                    ++nivel;
                else if (toks[k].kind == Kind::Punct && toks[k].text == u"(" && nivel-- == 0)
                    break;
            }
            // With k < 0 the comma is at the top of the statement and is taken as a FROM-list
            // comma.
            if (k >= 0) {
                const qsizetype dentro = nextSignificant(toks, k + 1);
                if (dentro >= toks.size() || !isWord(toks[dentro], "select"))
                    continue;
            }
        }
        // The "(" at `i` itself raises depth to 1. With unbalanced input `close` ends at
        // toks.size() and nothing is recorded.
        int depth = 0;
        qsizetype close = i;
        for (; close < toks.size(); ++close) {
            if (toks[close].kind == Kind::Punct && toks[close].text == u"(")
                ++depth;
            else if (toks[close].kind == Kind::Punct && toks[close].text == u")" && --depth == 0)
                break;
        }
        const qsizetype after = nextSignificant(toks, close + 1);
        // Unnamed when nothing, a punctuation mark or a clause keyword follows. `from (select 1
        // from dual) where` qualifies, while `(select ...) s` already has its alias `s`.
        if (close < toks.size()
            && (after >= toks.size() || toks[after].kind == Kind::Punct
                || (toks[after].kind == Kind::Word && notAnAlias.contains(toks[after].text.toLower()))))
            result.insert(close);
    }
    return result;
}

/// Rewrites one plain statement (no block). `asCall` makes a leading name a routine.
QString translatePlain(const QVector<SqlToken> &toksOracle, BackendKind kind, PreparedStatement &p, bool asCall)
{
    // Runs before everything else, so every index below refers to the rewritten tokens; this call
    // also fills p.tiposColunas.
    const QVector<SqlToken> toks = reescreverExpressoes(toksOracle, kind, &p.tiposColunas);
    QStringList &params = p.parameters;
    const bool pg = kind == BackendKind::Postgres;
    const QSet<qsizetype> semNome = pg ? unnamedSubqueries(toks) : QSet<qsizetype>();
    QString out;
    // The first statement word, to tell a DELETE without FROM.
    for (qsizetype i = 0; i < toks.size(); ++i) {
        const SqlToken &t = toks[i];
        if (semNome.contains(i)) {
            // The token index makes each alias unique in the statement: a ")" at index 17 becomes
            // ") tervo_sq17".
            out += QStringLiteral(") tervo_sq%1").arg(i);
            continue;
        }
        if (t.kind == Kind::Param) {
            QString base;
            ParametroDerivado derivado;
            // A derived placeholder never shares a number, because its value is a plan compiled
            // from the parameter and not the parameter itself. Its posicao is 0-based, and its
            // placeholder is the 1-based params.size().
            if (lerParametroDerivado(t.text, &base, &derivado)) {
                // A placeholder of its own, bound to the plan compiled from the parameter's value.
                params.push_back(base.toUpper());
                derivado.posicao = int(params.size() - 1);
                p.derivados.push_back(derivado);
                out += pg ? QStringLiteral("$%1").arg(params.size()) : QStringLiteral("?%1").arg(params.size());
                continue;
            }
            const QString name = t.text.toUpper();
            qsizetype idx = -1;
            // A name met again reuses its first number unless that slot is a derived one. Names x,
            // y, x give $1, $2, $1 with parameters [X, Y].
            for (qsizetype k = 0; k < params.size() && idx < 0; ++k)
                if (params[k] == name
                    && std::none_of(p.derivados.begin(), p.derivados.end(),
                                    [k](const ParametroDerivado &d) { return d.posicao == k; }))
                    idx = k;
            if (idx < 0) {
                params.push_back(name);
                idx = params.size() - 1;
            }
            out += pg ? QStringLiteral("$%1").arg(idx + 1) : QStringLiteral("?%1").arg(idx + 1);
            continue;
        }
        if (!isName(t)) {
            out += t.text;
            continue;
        }
        // Gather a dotted chain a.b.c with no blanks between its parts.
        QStringList parts{bareName(t)};
        qsizetype j = i;
        while (j + 2 < toks.size() && toks[j + 1].kind == Kind::Punct && toks[j + 1].text == u"."
               && isName(toks[j + 2])) {
            parts << bareName(toks[j + 2]);
            j += 2;
        }
        const qsizetype after = nextSignificant(toks, j + 1);
        const bool callFollows = after < toks.size() && toks[after].text == u"(";
        const qsizetype before = prevSignificant(toks, i);
        const bool chainPart = before >= 0 && toks[before].text == u".";
        if (parts.size() >= 2 && isKnownSchema(parts[0])) {
            const QString schema = parts[0];
            // `tervo.seq_a.nextval` becomes nextval('tervo.seq_a') on PostgreSQL and
            // ora_nextval('tervo.seq_a') on SQLite.
            if (parts.size() == 3 && parts[2] == u"nextval") {
                const QString seq = schema + u'.' + parts[1];
                out += pg ? QStringLiteral("nextval('%1')").arg(seq)
                          : QStringLiteral("ora_nextval('%1')").arg(seq);
            } else if ((parts.size() == 3 && parts[1].startsWith(u"pkg_"))
                       || (parts.size() == 2 && asCall && i == nextSignificant(toks, 0))) {
                // `tervo.pkg_a.proc` becomes tervo.pkg_a__proc on PostgreSQL and
                // tervo__pkg_a__proc on SQLite. A two-part name counts as a routine only when it
                // opens a block statement.
                const QString routine = parts.size() == 3 ? parts[1] + QStringLiteral("__") + parts[2] : parts[1];
                out += pg ? schema + u'.' + routine : schema + QStringLiteral("__") + routine;
                // A routine named without arguments still needs an empty argument list on both
                // backends.
                if (!callFollows)
                    out += QStringLiteral("()");
            } else if (parts.size() == 2 && !sessionScopedTable(kind, schema, parts[1]).isEmpty()) {
                out += sessionScopedTable(kind, schema, parts[1]);
            } else if (parts.size() == 2) {
                // SQLite gets the dotted name as one quoted identifier.
                out += pg ? schema + u'.' + parts[1] : u'"' + schema + u'.' + parts[1] + u'"';
            } else {
                // Longer chains such as schema.table.column, and three-part names that are neither
                // a sequence nor a package routine, pass through as written.
                out += joinTokens(toks.mid(i, j - i + 1));
            }
            i = j;
            continue;
        }
        // Only a lone unquoted word that does not follow a dot can be one of these pseudo-names.
        if (parts.size() == 1 && !chainPart && t.kind == Kind::Word) {
            const QString w = parts[0];
            if (w == u"sysdate") {
                out += pg ? QStringLiteral("localtimestamp(0)") : QStringLiteral("ora_sysdate()");
                continue;
            }
            // `user(` is left alone as a call to something named user.
            if (w == u"user" && !callFollows) {
                // Oracle reports user names in upper case; so do both backends here.
                out += pg ? QStringLiteral("upper(current_user)") : QStringLiteral("ora_user()");
                continue;
            }
            if (w == u"rownum") {
                out += QStringLiteral("(row_number() over ())");
                continue;
            }
            if (w == u"fetch" && !pg) {
                // FETCH FIRST n ROWS ONLY, as Oracle and PostgreSQL say it; SQLite says LIMIT n.
                const qsizetype primeiro = nextSignificant(toks, i + 1);
                const qsizetype n = nextSignificant(toks, primeiro + 1);
                const qsizetype linhas = nextSignificant(toks, n + 1);
                const qsizetype so = nextSignificant(toks, linhas + 1);
                // Needs exactly FIRST|NEXT, a numeric literal, ROW|ROWS and ONLY. Any other form
                // falls through and is written as it stands.
                if (so < toks.size() && (isWord(toks[primeiro], "first") || isWord(toks[primeiro], "next"))
                    && toks[n].kind == Kind::Number && (isWord(toks[linhas], "rows") || isWord(toks[linhas], "row"))
                    && isWord(toks[so], "only")) {
                    out += QStringLiteral("limit ") + toks[n].text;
                    // Skips past ONLY; the tokens between are dropped because `limit n` replaces
                    // them all.
                    i = so;
                    continue;
                }
            }
            if (w == u"delete") {
                out += t.text;
                const qsizetype k = nextSignificant(toks, i + 1);
                // `delete tervo.x where ...` becomes `delete from tervo.x where ...`.
                if (k < toks.size() && !isWord(toks[k], "from"))
                    out += QStringLiteral(" from");
                continue;
            }
        }
        // Writes the chain's tokens, dots included, through nameText rather than the lower-cased
        // parts.
        for (qsizetype k = i; k <= j; ++k)
            out += nameText(toks[k], pg);
        i = j;
    }
    if (asCall) {
        const qsizetype first = nextSignificant(toks, 0);
        // Inside a block, a statement that starts with any other word is a routine call and runs
        // as a query. `tervo.pkg_a.proc(1)` becomes `select tervo.pkg_a__proc(1)` on PostgreSQL.
        if (first < toks.size() && toks[first].kind == Kind::Word
            && !isWord(toks[first], "select") && !isWord(toks[first], "insert")
            && !isWord(toks[first], "update") && !isWord(toks[first], "delete"))
            out = QStringLiteral("select ") + out.trimmed();
    }
    return out;
}

/// `schema.pkg.variable := expr` inside a block: a package variable assignment.
bool rewriteAssignment(const QVector<SqlToken> &toks, BackendKind kind, PreparedStatement &p, QString &out)
{
    qsizetype i = nextSignificant(toks, 0);
    QStringList parts;
    // Collects a leading dotted name. The loop stops at the first name that no "." follows.
    while (i < toks.size() && isName(toks[i])) {
        parts << bareName(toks[i]);
        if (i + 1 < toks.size() && toks[i + 1].text == u".")
            i += 2;
        else {
            ++i;
            break;
        }
    }
    i = nextSignificant(toks, i);
    // Needs exactly three parts followed by ":" and "=" as two tokens; anything else goes to
    // translatePlain instead.
    if (parts.size() != 3 || i + 1 >= toks.size() || toks[i].text != u":" || toks[i + 1].text != u"=")
        return false;
    // Shares `p`, so placeholders in the expression are numbered after any already taken.
    const QString expr = translatePlain(toks.mid(i + 2), kind, p, false).trimmed();
    // `tervo.pkg_a.contador := :n` becomes `select ora_set_package_var('tervo.pkg_a.contador',
    // $1)` on PostgreSQL. The name is lower-cased by bareName.
    out = QStringLiteral("select ora_set_package_var('%1', %2)").arg(parts.join(u'.'), expr);
    return true;
}

/// Statements of an anonymous block, split at top-level semicolons.
QVector<QVector<SqlToken>> splitBlock(const QVector<SqlToken> &toks, qsizetype from)
{
    QVector<QVector<SqlToken>> stmts;
    QVector<SqlToken> cur;
    int depth = 0;
    for (qsizetype i = from; i < toks.size(); ++i) {
        const SqlToken &t = toks[i];
        // Parenthesis depth keeps semicolons inside parentheses from splitting a statement.
        if (t.kind == Kind::Punct && t.text == u"(")
            ++depth;
        if (t.kind == Kind::Punct && t.text == u")")
            --depth;
        if (t.kind == Kind::Punct && t.text == u";" && depth == 0) {
            stmts.push_back(cur);
            cur.clear();
            continue;
        }
        cur.push_back(t);
    }
    // The text after the last semicolon counts as a statement too, even when empty.
    stmts.push_back(cur);
    QVector<QVector<SqlToken>> result;
    for (auto &s : stmts) {
        const qsizetype k = nextSignificant(s, 0);
        if (k >= s.size())
            continue;
        // Drops blank pieces and a lone END, so `begin a; b; end;` yields a and b. `end loop`
        // would be kept.
        if (isWord(s[k], "end") && nextSignificant(s, k + 1) >= s.size())
            continue;
        result.push_back(s);
    }
    return result;
}

} // namespace

QVector<PreparedStatement> prepareStatements(const QString &oracleSql, BackendKind kind)
{
    try {
        const QVector<SqlToken> toks = tokenizeSql(oracleSql);
        const qsizetype first = nextSignificant(toks, 0);
        QVector<PreparedStatement> out;
        // ALTER SESSION is tried first; traduzirAlterSession throws for a form it refuses rather
        // than returning false.
        if (PreparedStatement p; traduzirAlterSession(toks, kind, &p.text)) {
            out.push_back(p);
            return out;
        }
        if (first < toks.size() && isWord(toks[first], "begin")) {
            // Starts after BEGIN. Each inner statement gets its own PreparedStatement with its own
            // placeholder numbering.
            for (const auto &stmt : splitBlock(toks, first + 1)) {
                PreparedStatement p;
                if (!rewriteAssignment(stmt, kind, p, p.text))
                    p.text = translatePlain(stmt, kind, p, true).trimmed();
                out.push_back(p);
            }
            return out;
        }
        // A trailing semicolon is harmless in Oracle tools and in the station's texts.
        QVector<SqlToken> body = toks;
        // Only the single-statement path trims trailing semicolons, blanks and comments;
        // semicolons earlier in the text stay.
        while (!body.isEmpty() && (body.last().kind == Kind::Space || body.last().kind == Kind::Comment
                                   || (body.last().kind == Kind::Punct && body.last().text == u";")))
            body.removeLast();
        PreparedStatement p;
        p.text = translatePlain(body, kind, p, false);
        out.push_back(p);
        return out;
    } catch (const DatabaseError &) {
        throw;
    } catch (const Error &e) {
        throw DatabaseError(e.message());  // the statement's fault, as the server would report it
    }
}

QVariant valorDerivado(const ParametroDerivado &d, const QVariant &valor)
{
    // A null parameter value is read as an empty model.
    const QString modelo = isNullValue(valor) ? QString() : valor.toString();
    QString plano;
    try {
        const NlsArgumento nls = lerNlsArgumento(d.nls);
        // ToChar uses the reading recorded when the call was rewritten; ToDate and ToTimestamp
        // differ only in the flag passed to planoToDate.
        plano = d.tipo == ParametroDerivado::Tipo::ToChar ? planoToChar(modelo, nls, LeituraModelo(d.leitura))
                                                          : planoToDate(modelo, nls, d.tipo == ParametroDerivado::Tipo::ToTimestamp);
    } catch (const Error &e) {
        throw DatabaseError(e.message());
    }
    // A null plan binds as SQL NULL, not as empty text.
    return plano.isNull() ? QVariant() : QVariant(plano);
}

} // namespace tervo::db
