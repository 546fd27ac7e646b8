// Oracle expressions for two backends: a small parser over the statement's
// tokens that finds the operands of each operator and the arguments of each
// call, so that what the backends do differently is rewritten once, when the
// statement is translated (and cached), never per row.
#include "ExpressoesOracle.h"

#include "DbError.h"
#include "ModeloFormato.h"
#include "Nls.h"

#include <QSet>

#include <algorithm>

namespace tervo::db {

namespace {

using K = SqlToken::Kind;
using Tp = TipoExpressao;

constexpr QChar kSeparadorDerivado(1);

bool significativo(const SqlToken &t) { return t.kind != K::Space && t.kind != K::Comment; }

bool palavra(const SqlToken &t, const char *w)
{
    return t.kind == K::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool pontuacao(const SqlToken &t, char16_t c) { return t.kind == K::Punct && t.text.size() == 1 && t.text[0] == c; }

/// Words that begin no operand: the statement's own keywords.
bool palavraChave(const SqlToken &t)
{
    static const QSet<QString> chaves{
        QStringLiteral("select"), QStringLiteral("from"),    QStringLiteral("where"),   QStringLiteral("and"),
        QStringLiteral("or"),     QStringLiteral("not"),     QStringLiteral("in"),      QStringLiteral("is"),
        QStringLiteral("like"),   QStringLiteral("between"), QStringLiteral("as"),      QStringLiteral("on"),
        QStringLiteral("join"),   QStringLiteral("inner"),   QStringLiteral("left"),    QStringLiteral("right"),
        QStringLiteral("full"),   QStringLiteral("outer"),   QStringLiteral("cross"),   QStringLiteral("group"),
        QStringLiteral("by"),     QStringLiteral("order"),   QStringLiteral("having"),  QStringLiteral("union"),
        QStringLiteral("all"),    QStringLiteral("distinct"), QStringLiteral("unique"), QStringLiteral("insert"),
        QStringLiteral("into"),   QStringLiteral("values"),  QStringLiteral("update"),  QStringLiteral("set"),
        QStringLiteral("delete"), QStringLiteral("exists"),  QStringLiteral("asc"),     QStringLiteral("desc"),
        QStringLiteral("nulls"),  QStringLiteral("when"),    QStringLiteral("then"),    QStringLiteral("else"),
        QStringLiteral("end"),    QStringLiteral("escape"),  QStringLiteral("prior"),   QStringLiteral("connect"),
        QStringLiteral("start"),  QStringLiteral("with"),    QStringLiteral("minus"),   QStringLiteral("intersect"),
        QStringLiteral("except"), QStringLiteral("for"),     QStringLiteral("returning"), QStringLiteral("limit"),
        QStringLiteral("offset"), QStringLiteral("fetch"),   QStringLiteral("over"),    QStringLiteral("partition"),
        QStringLiteral("begin"),  QStringLiteral("declare"), QStringLiteral("using"),   QStringLiteral("any"),
        QStringLiteral("some"),   QStringLiteral("nowait"),  QStringLiteral("of")};
    return t.kind == K::Word && chaves.contains(t.text.toLower());
}

SqlToken palavraNova(const QString &w) { return {K::Word, w}; }
SqlToken pont(const char *p) { return {K::Punct, QString::fromLatin1(p)}; }
SqlToken espaco() { return {K::Space, QStringLiteral(" ")}; }

SqlToken literal(const QString &texto)
{
    return {K::String, u'\'' + QString(texto).replace(u'\'', QStringLiteral("''")) + u'\''};
}

QString semAspas(const QString &literalSql)
{
    return literalSql.mid(1, literalSql.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

/// One operand or operation, as the backend will get it.
struct Expr {
    QVector<SqlToken> toks;
    Tp tipo = Tp::Desconhecido;
    bool numeroLiteral = false;    ///< a numeric literal (signed or not)
    bool inteiroLiteral = false;   ///< ...and whole, as written
    bool inteiro = false;          ///< whole literals and their sums: integers to PostgreSQL
    bool textoLiteral = false;     ///< a string literal
    QString texto;                 ///< its value
    bool parametro = false;        ///< a parameter alone
    QString nomeParametro;
    bool nulo = false;             ///< the literal NULL
    bool nome = false;             ///< a column name alone
    QVector<SqlToken> juncao;      ///< a concatenation: its parts joined, each null taken as ''
};

/// What a range of tokens held: its expressions in order, and whether anything else.
struct Resumo {
    QVector<Expr> cadeias;
    QVector<QString> anteriores;   ///< the significant word before each expression, upper case
    int outros = 0;                ///< significant tokens outside any expression
    bool estrela = false;

    /// The range as one expression, when it is exactly one.
    std::optional<Expr> unica() const
    {
        if (cadeias.size() == 1 && outros == 0)
            return cadeias[0];
        return std::nullopt;
    }
};

class Reescritor {
public:
    Reescritor(const QVector<SqlToken> &t, BackendKind kind) : m_t(t), m_pg(kind == BackendKind::Postgres)
    {
        // Each parenthesis' and each CASE's match, found once: the statement is walked in linear time.
        m_par.fill(-1, t.size());
        QVector<qsizetype> abertos, cases;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (pontuacao(t[i], u'('))
                abertos.push_back(i);
            else if (pontuacao(t[i], u')') && !abertos.isEmpty())
                m_par[abertos.takeLast()] = i;
            else if (palavra(t[i], "case"))
                cases.push_back(i);
            else if (palavra(t[i], "end") && !cases.isEmpty())
                m_par[cases.takeLast()] = i;
        }
    }

    QVector<SqlToken> processar(qsizetype b, qsizetype e, Resumo *resumo, QVector<Tp> *colunas = nullptr);

private:
    qsizetype proximo(qsizetype i, qsizetype e) const
    {
        while (i < e && !significativo(m_t[i]))
            ++i;
        return i;
    }
    /// The matching closing parenthesis of the one at `i`, or -1.
    qsizetype fecha(qsizetype i, qsizetype e) const;
    /// The END of the CASE at `i`, or -1.
    qsizetype fimCase(qsizetype i, qsizetype e) const;
    bool iniciaOperando(qsizetype i, qsizetype e) const;
    /// The operator at `i` ("+", "-", "*", "/", "||") and its token count; empty when none.
    QString operadorEm(qsizetype i, qsizetype e, int *tokens) const;
    bool cadeia(qsizetype &i, qsizetype e, Expr &out);
    bool operando(qsizetype &i, qsizetype e, Expr &out);
    Expr chamada(const QString &nome, const QVector<SqlToken> &nomeToks, const QVector<SqlToken> &abre,
                 const QVector<Expr> &args, const QVector<QVector<SqlToken>> &virgulas);
    Expr combinar(Expr l, const QString &op, const QVector<SqlToken> &entre, Expr r, bool misto);
    QVector<SqlToken> parteConcatenada(Expr x) const;
    Expr concatenar(const Expr &l, const Expr &r) const;
    static Expr funcao(const QString &nome, const QVector<QVector<SqlToken>> &args, Tp tipo);
    static QVector<SqlToken> convertido(const Expr &x, Tp para);

    const QVector<SqlToken> &m_t;
    bool m_pg;
    QVector<qsizetype> m_par;  ///< the matching ")" of each "(", the END of each CASE; -1 when none
    int m_profundidade = 0;    ///< nesting being rewritten: deeper text is left as it is
};

qsizetype Reescritor::fecha(qsizetype i, qsizetype e) const
{
    const qsizetype f = m_par[i];
    return f >= 0 && f < e ? f : -1;
}

qsizetype Reescritor::fimCase(qsizetype i, qsizetype e) const { return fecha(i, e); }

bool Reescritor::iniciaOperando(qsizetype i, qsizetype e) const
{
    if (i >= e)
        return false;
    const SqlToken &t = m_t[i];
    switch (t.kind) {
    case K::Number:
    case K::String:
    case K::Param:
    case K::QuotedIdent:
        return true;
    case K::Word:
        return !palavraChave(t);
    case K::Punct:
        if (pontuacao(t, u'(') || pontuacao(t, u'-') || pontuacao(t, u'+'))
            return true;
        return pontuacao(t, u'.') && i + 1 < e && m_t[i + 1].kind == K::Number;
    default:
        return false;
    }
}

QString Reescritor::operadorEm(qsizetype i, qsizetype e, int *tokens) const
{
    if (i >= e || m_t[i].kind != K::Punct)
        return {};
    const QString &p = m_t[i].text;
    if (p == u"+" || p == u"-" || p == u"*" || p == u"/") {
        *tokens = 1;
        return p;
    }
    if (p == u"|" && i + 1 < e && pontuacao(m_t[i + 1], u'|')) {
        *tokens = 2;
        return QStringLiteral("||");
    }
    return {};
}

QVector<SqlToken> Reescritor::processar(qsizetype b, qsizetype e, Resumo *resumo, QVector<Tp> *colunas)
{
    QVector<SqlToken> out;
    QString anterior;
    // The select list of the statement: one kind per column, or none when a star makes them unknown.
    enum class Lista { Antes, Dentro, Depois } lista = Lista::Antes;
    QVector<Tp> tipos;
    bool itemNovo = true;
    for (qsizetype i = b; i < e;) {
        const SqlToken &t = m_t[i];
        if (!significativo(t)) {
            out << t;
            ++i;
            continue;
        }
        if (colunas) {
            if (lista == Lista::Antes && palavra(t, "select")) {
                lista = Lista::Dentro;
            } else if (lista == Lista::Dentro && palavra(t, "from")) {
                lista = Lista::Depois;
            } else if (lista == Lista::Dentro && pontuacao(t, u',')) {
                itemNovo = true;
            } else if (lista == Lista::Dentro && pontuacao(t, u'*') && resumo) {
                resumo->estrela = true;
            }
        }
        if (iniciaOperando(i, e)) {
            qsizetype j = i;
            Expr x;
            if (cadeia(j, e, x)) {
                out << x.toks;
                if (resumo) {
                    resumo->cadeias << x;
                    resumo->anteriores << anterior;
                }
                if (lista == Lista::Dentro && itemNovo) {
                    tipos << x.tipo;
                    itemNovo = false;
                }
                anterior.clear();
                i = j;
                continue;
            }
        }
        if (resumo)
            ++resumo->outros;
        anterior = t.kind == K::Word ? t.text.toUpper() : QString();
        out << t;
        ++i;
    }
    if (colunas && lista != Lista::Antes && !(resumo && resumo->estrela))
        *colunas = tipos;
    return out;
}

bool Reescritor::cadeia(qsizetype &i, qsizetype e, Expr &out)
{
    Expr primeiro;
    qsizetype k = i;
    if (!operando(k, e, primeiro))
        return false;
    QVector<Expr> operandos{primeiro};
    QStringList ops;
    QVector<QVector<SqlToken>> entres;
    for (;;) {
        const qsizetype o = proximo(k, e);
        int n = 0;
        const QString op = operadorEm(o, e, &n);
        if (op.isEmpty())
            break;
        const qsizetype m = proximo(o + n, e);
        qsizetype j = m;
        Expr b;
        if (!iniciaOperando(m, e) || !operando(j, e, b))
            break;
        entres << m_t.mid(k, m - k);
        ops << op;
        operandos << b;
        k = j;
    }
    const bool temConcat = ops.contains(QStringLiteral("||"));
    const bool misto = temConcat && ops.size() > ops.count(QStringLiteral("||"));
    // Oracle's precedence: * and / over + - and ||, all from the left.
    QVector<Expr> termos;
    QStringList opsTermos;
    QVector<QVector<SqlToken>> entresTermos;
    Expr atual = operandos[0];
    for (qsizetype x = 0; x < ops.size(); ++x) {
        if (ops[x] == u"*" || ops[x] == u"/") {
            atual = combinar(atual, ops[x], entres[x], operandos[x + 1], misto);
        } else {
            termos << atual;
            opsTermos << ops[x];
            entresTermos << entres[x];
            atual = operandos[x + 1];
        }
    }
    termos << atual;
    Expr r = termos[0];
    for (qsizetype x = 0; x < opsTermos.size(); ++x)
        r = combinar(r, opsTermos[x], entresTermos[x], termos[x + 1], misto);
    out = r;
    i = k;
    return true;
}

/// Tokens without the blanks around them, for a call or a CASE written anew.
QVector<SqlToken> aparado(const QVector<SqlToken> &t)
{
    qsizetype i = 0, f = t.size();
    while (i < f && t[i].kind == K::Space)
        ++i;
    while (f > i && t[f - 1].kind == K::Space)
        --f;
    return t.mid(i, f - i);
}

Expr Reescritor::funcao(const QString &nome, const QVector<QVector<SqlToken>> &args, Tp tipo)
{
    Expr x;
    x.toks << palavraNova(nome) << pont("(");
    for (qsizetype a = 0; a < args.size(); ++a) {
        // One token: the translation takes a lone "," before a subquery for a FROM list's.
        if (a > 0)
            x.toks << pont(", ");
        x.toks << aparado(args[a]);
    }
    x.toks << pont(")");
    x.tipo = tipo;
    return x;
}

/// A value in the type Oracle converts it to where a function takes its type from another
/// argument: text to a number as TO_NUMBER does, a number or a date to text as TO_CHAR does;
/// text that may be '' as null (Oracle's empty text is null).
QVector<SqlToken> Reescritor::convertido(const Expr &x, Tp para)
{
    if (para == Tp::Numero && x.tipo == Tp::Texto)
        return funcao(QStringLiteral("to_number"), {aparado(x.toks)}, Tp::Numero).toks;
    if (para == Tp::Texto && (x.tipo == Tp::Numero || x.tipo == Tp::Data))
        return funcao(QStringLiteral("ora_to_char"), {aparado(x.toks)}, Tp::Texto).toks;
    if (x.tipo == Tp::Texto && !x.textoLiteral && x.juncao.isEmpty())
        return funcao(QStringLiteral("nullif"), {aparado(x.toks), {literal(QString())}}, Tp::Texto).toks;
    return aparado(x.toks);
}

/// A bare NULL as an operand: PostgreSQL cannot type it, Oracle takes it as a null of the
/// operation's type. A routine's null, not a constant one: the planner would fold the whole
/// operation to null without computing the other operand, which SQLite computes (and fails on).
void nuloComo(Expr &x, const char *tipo)
{
    if (x.nulo)
        x.toks = {SqlToken{K::Punct, QStringLiteral("public.ora_nulo(NULL::%1)").arg(QLatin1String(tipo))}};
}

Expr Reescritor::combinar(Expr l, const QString &op, const QVector<SqlToken> &entre, Expr r, bool misto)
{
    if (m_pg && op != u"||") {
        const bool datas = l.tipo == Tp::Data || r.tipo == Tp::Data;
        nuloComo(l, datas && op == u"-" ? "timestamp" : "numeric");
        nuloComo(r, "numeric");
    }
    if (op == u"/") {
        // Whole operands divide exactly, as Oracle's NUMBER does; the quotient to 15
        // significant digits on both backends (SQLite's doubles hold no more).
        return funcao(QStringLiteral("ora_div"), {l.toks, r.toks},
                      l.tipo == Tp::Nulo || r.tipo == Tp::Nulo ? Tp::Nulo : Tp::Numero);
    }
    if (op == u"+" && (l.tipo == Tp::Data || r.tipo == Tp::Data) && !(l.tipo == Tp::Data && r.tipo == Tp::Data)) {
        return l.tipo == Tp::Data ? funcao(QStringLiteral("ora_data_mais"), {l.toks, r.toks}, Tp::Data)
                                  : funcao(QStringLiteral("ora_data_mais"), {r.toks, l.toks}, Tp::Data);
    }
    if (op == u"-" && (l.tipo == Tp::Data || r.tipo == Tp::Data)) {
        const Tp tipo = r.tipo == Tp::Data ? Tp::Numero
                        : r.tipo == Tp::Numero || r.tipo == Tp::Nulo ? Tp::Data
                                                                     : Tp::Desconhecido;
        return funcao(QStringLiteral("ora_data_menos"), {l.toks, r.toks}, tipo);
    }
    if (op == u"+" || op == u"-" || op == u"*") {
        // Whole literals (and ROWNUM, COUNT) add exactly on both backends as they are; anything
        // else goes through the dialect's routine: numbers as decimals to 15 significant digits
        // (SQLite's doubles would round differently from PostgreSQL's exact numeric), and an
        // operand the statement does not type (a column, a parameter) may be a date at run time.
        // PostgreSQL's integer product may overflow where Oracle's NUMBER does not.
        // On PostgreSQL a whole literal with an operand of its own type keeps that type (a recursive
        // query's counter stays an integer); a date column takes it through the date operators.
        const bool pgNativo = m_pg && ((l.inteiroLiteral && r.tipo == Tp::Desconhecido && !r.parametro)
                                       || (r.inteiroLiteral && l.tipo == Tp::Desconhecido && !l.parametro));
        if ((l.inteiro && r.inteiro && (op != u"*" || !m_pg)) || pgNativo) {
            Expr x;
            x.toks = l.toks + entre + r.toks;
            x.tipo = pgNativo ? Tp::Desconhecido : Tp::Numero;
            x.inteiro = op != u"*" && !pgNativo;
            if (misto)
                x.toks = QVector<SqlToken>{pont("(")} + x.toks + QVector<SqlToken>{pont(")")};
            return x;
        }
        const QString f = op == u"+" ? QStringLiteral("ora_mais") : op == u"-" ? QStringLiteral("ora_menos")
                                                                           : QStringLiteral("ora_vezes");
        // Text takes part as the number it holds; an operand of no known type may be a date.
        const auto numerico = [](Tp t) { return t == Tp::Numero || t == Tp::Nulo || t == Tp::Texto; };
        const bool numeros = numerico(l.tipo) && numerico(r.tipo);
        return funcao(f, {l.toks, r.toks}, op == u"*" || numeros ? Tp::Numero : Tp::Desconhecido);
    }
    if (op == u"||")
        return concatenar(l, r);
    Expr x;
    x.toks = l.toks + entre + r.toks;
    if (op == u"||")
        x.tipo = Tp::Texto;
    else if (l.tipo == Tp::Nulo || r.tipo == Tp::Nulo)
        x.tipo = Tp::Nulo;
    else if (op == u"*" || (l.tipo == Tp::Numero && r.tipo == Tp::Numero))
        x.tipo = Tp::Numero;
    if (misto) {
        // The backends give || another precedence than Oracle: keep Oracle's with parentheses.
        x.toks = QVector<SqlToken>{pont("(")} + x.toks + QVector<SqlToken>{pont(")")};
    }
    return x;
}

QVector<SqlToken> Reescritor::parteConcatenada(Expr x) const
{
    if (!x.juncao.isEmpty())
        return x.juncao;
    if (x.nulo)
        return {};
    // Oracle turns numbers and dates into text with the session's NLS settings.
    if ((x.tipo == Tp::Numero && !x.inteiroLiteral) || x.tipo == Tp::Data)
        x = funcao(QStringLiteral("ora_to_char"), {x.toks}, Tp::Texto);
    if (x.textoLiteral)
        return x.toks;  // never null: '' was read as NULL
    if (x.inteiroLiteral && x.toks.size() == 1)
        return {literal(x.toks[0].text)};
    QVector<SqlToken> t = aparado(x.toks);
    if (m_pg && x.tipo != Tp::Texto)
        t = QVector<SqlToken>{palavraNova(QStringLiteral("CAST")), pont("(")} + t
            + QVector<SqlToken>{espaco(), palavraNova(QStringLiteral("AS")), espaco(), palavraNova(QStringLiteral("text")),
                                pont(")")};
    return funcao(QStringLiteral("coalesce"), {t, {literal(QString())}}, Tp::Texto).toks;
}

Expr Reescritor::concatenar(const Expr &l, const Expr &r) const
{
    // Oracle's || lets a null operand go ('x' || NULL is 'x'); the whole is null only when
    // nothing is left, as its '' is null.
    const QVector<SqlToken> a = parteConcatenada(l), b = parteConcatenada(r);
    Expr x;
    x.tipo = Tp::Texto;
    x.juncao = a;
    if (!a.isEmpty() && !b.isEmpty())
        x.juncao << espaco() << pont("||") << espaco();
    x.juncao << b;
    if (x.juncao.isEmpty()) {
        x.toks = {SqlToken{K::Punct, QStringLiteral("CAST(NULL AS varchar)")}};
        x.juncao = {SqlToken{K::Punct, QStringLiteral("''")}};
    } else {
        x.toks = funcao(QStringLiteral("nullif"), {x.juncao, {literal(QString())}}, Tp::Texto).toks;
    }
    return x;
}

bool Reescritor::operando(qsizetype &i, qsizetype e, Expr &out)
{
    QVector<SqlToken> unarios;
    qsizetype k = i;
    while (k < e && (pontuacao(m_t[k], u'-') || pontuacao(m_t[k], u'+'))) {
        const qsizetype prox = proximo(k + 1, e);
        unarios << m_t.mid(k, prox - k);
        k = prox;
    }
    if (k >= e || m_profundidade > 200)
        return false;
    const SqlToken &t = m_t[k];
    Expr x;
    struct Nivel {
        int &p;
        explicit Nivel(int &n) : p(++n) {}
        ~Nivel() { --p; }
    } nivel(m_profundidade);
    if (t.kind == K::Number || (pontuacao(t, u'.') && k + 1 < e && m_t[k + 1].kind == K::Number)) {
        const qsizetype n = t.kind == K::Number ? 1 : 2;
        x.toks = m_t.mid(k, n);
        const QString texto = joinTokens(x.toks);
        x.tipo = Tp::Numero;
        x.numeroLiteral = true;
        x.inteiroLiteral = !texto.contains(u'.') && !texto.contains(u'e', Qt::CaseInsensitive);
        x.inteiro = x.inteiroLiteral;
        k += n;
    } else if (t.kind == K::String && t.text == u"''") {
        // Oracle's empty text is null.
        x.toks = {palavraNova(QStringLiteral("NULL"))};
        x.tipo = Tp::Nulo;
        x.nulo = true;
        ++k;
    } else if (t.kind == K::String) {
        x.toks = {t};
        x.tipo = Tp::Texto;
        x.textoLiteral = true;
        x.texto = semAspas(t.text);
        ++k;
    } else if (t.kind == K::Param) {
        x.toks = {t};
        x.parametro = true;
        x.nomeParametro = t.text;
        ++k;
    } else if (pontuacao(t, u'(')) {
        const qsizetype f = fecha(k, e);
        if (f < 0)
            return false;
        Resumo r;
        x.toks << t << processar(k + 1, f, &r) << m_t[f];
        if (const auto u = r.unica()) {
            x.tipo = u->tipo;
            x.numeroLiteral = u->numeroLiteral;
            x.inteiro = u->inteiro;
        }
        k = f + 1;
    } else if (palavra(t, "case")) {
        const qsizetype f = fimCase(k, e);
        if (f < 0)
            return false;
        Resumo r;
        x.toks << t << processar(k + 1, f, &r) << m_t[f];
        for (qsizetype c = 0; c < r.cadeias.size() && x.tipo == Tp::Desconhecido; ++c)
            if ((r.anteriores[c] == u"THEN" || r.anteriores[c] == u"ELSE") && r.cadeias[c].tipo != Tp::Nulo)
                x.tipo = r.cadeias[c].tipo;
        k = f + 1;
    } else if (palavra(t, "null")) {
        x.toks = {t};
        x.tipo = Tp::Nulo;
        x.nulo = true;
        ++k;
    } else if ((t.kind == K::Word && !palavraChave(t)) || t.kind == K::QuotedIdent) {
        // A name, dotted (schema.table.column, schema.package.routine), maybe called.
        qsizetype fimNome = k + 1;
        while (fimNome + 1 < e && pontuacao(m_t[fimNome], u'.')
               && (m_t[fimNome + 1].kind == K::Word || m_t[fimNome + 1].kind == K::QuotedIdent))
            fimNome += 2;
        const QVector<SqlToken> nomeToks = m_t.mid(k, fimNome - k);
        const qsizetype abre = proximo(fimNome, e);
        if (abre < e && pontuacao(m_t[abre], u'(')) {
            const qsizetype f = fecha(abre, e);
            if (f < 0)
                return false;
            QVector<Expr> args;
            QVector<QVector<SqlToken>> virgulas;
            qsizetype inicio = abre + 1;
            int nivel = 0;
            for (qsizetype a = abre + 1; a <= f; ++a) {
                if (pontuacao(m_t[a], u'('))
                    ++nivel;
                else if (pontuacao(m_t[a], u')') && a < f)
                    --nivel;
                if (a == f || (nivel == 0 && pontuacao(m_t[a], u','))) {
                    Resumo r;
                    Expr arg;
                    arg.toks = processar(inicio, a, &r);
                    if (const auto u = r.unica()) {
                        const QVector<SqlToken> toks = arg.toks;
                        arg = *u;
                        arg.toks = toks;
                    }
                    if (a < f || inicio < a || !args.isEmpty())
                        args << arg;
                    if (a < f)
                        virgulas << QVector<SqlToken>{m_t[a]};
                    inicio = a + 1;
                }
            }
            const QString nome = fimNome == k + 1 && t.kind == K::Word ? t.text.toUpper() : QString();
            x = chamada(nome, nomeToks, m_t.mid(fimNome, abre - fimNome + 1), args, virgulas);
            k = f + 1;
        } else {
            x.toks = nomeToks;
            x.nome = true;
            if (fimNome == k + 1 && palavra(t, "sysdate"))
                x.tipo = Tp::Data;
            else if (fimNome == k + 1 && (palavra(t, "rownum") || palavra(t, "level"))) {
                x.tipo = Tp::Numero;
                x.inteiro = true;
            }
            k = fimNome;
        }
    } else {
        return false;
    }
    if (!unarios.isEmpty()) {
        x.toks = unarios + x.toks;
        x.textoLiteral = x.parametro = x.nulo = x.nome = false;
        x.juncao.clear();
        if (x.tipo == Tp::Texto)
            x.tipo = Tp::Desconhecido;
    }
    out = x;
    i = k;
    return true;
}

/// The format model argument of TO_CHAR and TO_DATE: a literal or a parameter,
/// the only forms the dialect can compile before the statement runs.
[[noreturn]] void modeloNaoLiteral(const QString &funcao)
{
    throw Error(QStringLiteral("%1: o modelo de formato deve ser um literal ou um parâmetro").arg(funcao));
}

Expr Reescritor::chamada(const QString &nome, const QVector<SqlToken> &nomeToks, const QVector<SqlToken> &abre,
                         const QVector<Expr> &args, const QVector<QVector<SqlToken>> &virgulas)
{
    const auto original = [&](Tp tipo) {
        Expr x;
        x.toks = nomeToks + abre;
        for (qsizetype a = 0; a < args.size(); ++a) {
            x.toks << args[a].toks;
            if (a < virgulas.size())
                x.toks << virgulas[a];
        }
        x.toks << pont(")");
        x.tipo = tipo;
        return x;
    };
    const auto toksDe = [&](qsizetype a) { return aparado(args[a].toks); };
    const auto tipoArg = [&](qsizetype a) { return a < args.size() ? args[a].tipo : Tp::Desconhecido; };
    const qsizetype n = args.size();

    if (nome == u"TO_CHAR" && n >= 1 && n <= 3) {
        if (n == 1)
            return funcao(QStringLiteral("ora_to_char"), {toksDe(0)}, Tp::Texto);
        const Expr &modelo = args[1];
        QString nls;
        if (n == 3) {
            if (!args[2].textoLiteral)
                throw Error(QStringLiteral("TO_CHAR: o argumento NLS deve ser um literal"));
            nls = args[2].texto;
        }
        const NlsArgumento arg = lerNlsArgumento(nls);
        const LeituraModelo leitura = tipoArg(0) == Tp::Data     ? LeituraModelo::Data
                                      : tipoArg(0) == Tp::Numero ? LeituraModelo::Numero
                                                                 : LeituraModelo::Qualquer;
        QVector<QVector<SqlToken>> a;
        for (qsizetype k = 0; k < n; ++k)
            a << toksDe(k);
        if (modelo.textoLiteral) {
            const QString plano = planoToChar(modelo.texto, arg, leitura);  // refused here when it cannot be honoured
            if (m_pg)
                a << QVector<SqlToken>{plano.isNull() ? palavraNova(QStringLiteral("NULL")) : literal(plano)};
        } else if (modelo.parametro) {
            ParametroDerivado d;
            d.tipo = ParametroDerivado::Tipo::ToChar;
            d.nls = nls;
            d.leitura = int(leitura);
            if (m_pg)
                a << QVector<SqlToken>{SqlToken{K::Param, parametroDerivado(modelo.nomeParametro, d)}};
        } else if (modelo.nulo) {
            if (m_pg)
                a << QVector<SqlToken>{palavraNova(QStringLiteral("NULL"))};
        } else {
            modeloNaoLiteral(QStringLiteral("TO_CHAR"));
        }
        return funcao(QStringLiteral("ora_to_char"), a, Tp::Texto);
    }
    if ((nome == u"TO_DATE" || nome == u"TO_TIMESTAMP") && n >= 1 && n <= 3) {
        const bool ts = nome == u"TO_TIMESTAMP";
        const QString alvo = m_pg || !ts ? QStringLiteral("ora_to_date") : QStringLiteral("ora_to_timestamp");
        if (n == 1)
            return funcao(alvo, {toksDe(0)}, Tp::Data);
        QString nls;
        if (n == 3) {
            if (!args[2].textoLiteral)
                throw Error(QStringLiteral("%1: o argumento NLS deve ser um literal").arg(nome));
            nls = args[2].texto;
        }
        const NlsArgumento arg = lerNlsArgumento(nls);
        QVector<QVector<SqlToken>> a;
        for (qsizetype k = 0; k < n; ++k)
            a << toksDe(k);
        const Expr &modelo = args[1];
        if (modelo.textoLiteral) {
            const QString plano = planoToDate(modelo.texto, arg, ts);
            if (m_pg)
                a << QVector<SqlToken>{plano.isNull() ? palavraNova(QStringLiteral("NULL")) : literal(plano)};
        } else if (modelo.parametro) {
            ParametroDerivado d;
            d.tipo = ts ? ParametroDerivado::Tipo::ToTimestamp : ParametroDerivado::Tipo::ToDate;
            d.nls = nls;
            if (m_pg)
                a << QVector<SqlToken>{SqlToken{K::Param, parametroDerivado(modelo.nomeParametro, d)}};
        } else if (modelo.nulo) {
            if (m_pg)
                a << QVector<SqlToken>{palavraNova(QStringLiteral("NULL"))};
        } else {
            modeloNaoLiteral(nome);
        }
        return funcao(alvo, a, Tp::Data);
    }
    if ((nome == u"TRUNC" || nome == u"ROUND") && (n == 1 || n == 2)) {
        const QString alvo = nome == u"TRUNC" ? QStringLiteral("ora_trunc") : QStringLiteral("ora_round");
        Expr primeiro = args[0];
        if (m_pg)
            nuloComo(primeiro, "numeric");
        QVector<QVector<SqlToken>> a{primeiro.toks};
        Tp tipo = tipoArg(0) == Tp::Data || tipoArg(0) == Tp::Numero ? tipoArg(0)
                  : tipoArg(0) == Tp::Nulo                            ? Tp::Numero  // a null number, as PostgreSQL gets it
                                                                      : Tp::Desconhecido;
        if (n == 2) {
            a << toksDe(1);
            if (args[1].textoLiteral) {
                const QString unidade = unidadeData(args[1].texto);
                if (m_pg)
                    a << QVector<SqlToken>{literal(unidade)};
                tipo = Tp::Data;
            }
        }
        return funcao(alvo, a, tipo);
    }
    if (nome == u"DECODE" && n >= 3) {
        // Oracle compares after converting the value and every search value to the first search
        // value's type, and gives the result in the first result's type (this dialect: the first
        // that is not a bare NULL). Null matches null; each search value in its turn, and only
        // the result chosen is computed, as a CASE does.
        Tp tipoBusca = args[1].tipo;
        Tp tipo = Tp::Desconhecido;
        for (qsizetype r = 2; r < n && tipo == Tp::Desconhecido; r += 2)
            if (args[r].tipo != Tp::Nulo)
                tipo = args[r].tipo;
        if (n % 2 == 0 && tipo == Tp::Desconhecido && args[n - 1].tipo != Tp::Nulo)
            tipo = args[n - 1].tipo;
        const QString igual = m_pg ? QStringLiteral("IS NOT DISTINCT FROM") : QStringLiteral("IS");
        bool soNulos = true;
        for (qsizetype r = 2; r < n; r += 2)
            soNulos = soNulos && args[r].nulo;
        if (n % 2 == 0)
            soNulos = soNulos && args[n - 1].nulo;
        // Results that are all a bare NULL are a null number, which PostgreSQL could not type.
        const auto resultado = [&](qsizetype a) {
            return soNulos && a == 2 && m_pg
                       ? QVector<SqlToken>{SqlToken{K::Punct, QStringLiteral("public.ora_nulo(NULL::numeric)")}}
                       : convertido(args[a], tipo);
        };
        // The value is computed once (a sequence's NEXTVAL among it advances once): bound in a
        // subquery of one row unless it is a plain operand, or computes an aggregate or a
        // row number that belong to the statement's own rows.
        const Expr &valor = args[0];
        const bool simples = valor.numeroLiteral || valor.textoLiteral || valor.nulo || valor.tipo == Tp::Nulo
                             || valor.parametro || valor.nome;
        bool ligar = !simples;
        for (const SqlToken &t : valor.toks)
            if (t.kind == K::Word
                && (palavra(t, "count") || palavra(t, "sum") || palavra(t, "avg") || palavra(t, "min")
                    || palavra(t, "max") || palavra(t, "over") || palavra(t, "rownum") || palavra(t, "level")
                    || palavra(t, "row_number")))
                ligar = false;
        Expr comparado = valor;
        if (ligar)
            comparado.toks = {palavraNova(QStringLiteral("ora_decode_valor"))};
        const QVector<SqlToken> primeiro = convertido(comparado, tipoBusca);
        Expr x;
        x.toks << palavraNova(QStringLiteral("CASE"));
        qsizetype r = 1;
        for (; r + 1 < n; r += 2) {
            x.toks << espaco() << palavraNova(QStringLiteral("WHEN")) << espaco() << primeiro << espaco()
                   << SqlToken{K::Punct, igual} << espaco() << convertido(args[r], tipoBusca) << espaco()
                   << palavraNova(QStringLiteral("THEN")) << espaco() << resultado(r + 1);
        }
        if (r < n)
            x.toks << espaco() << palavraNova(QStringLiteral("ELSE")) << espaco() << convertido(args[r], tipo);
        x.toks << espaco() << palavraNova(QStringLiteral("END"));
        if (ligar) {
            x.toks = QVector<SqlToken>{pont("("), palavraNova(QStringLiteral("SELECT")), espaco()} + x.toks
                     + QVector<SqlToken>{espaco(), palavraNova(QStringLiteral("FROM")), espaco(), pont("("),
                                         palavraNova(QStringLiteral("SELECT")), espaco()}
                     + aparado(valor.toks)
                     + QVector<SqlToken>{espaco(), palavraNova(QStringLiteral("AS")), espaco(),
                                         palavraNova(QStringLiteral("ora_decode_valor")), pont(")"), espaco(),
                                         palavraNova(QStringLiteral("ora_decode")), pont(")")};
        }
        x.tipo = tipo;
        return x;
    }
    if (nome == u"MOD" && n == 2) {
        // On the decimal values, as Oracle's NUMBER: MOD(411.4, 7) is 5.4.
        Expr x = args[0], y = args[1];
        if (m_pg) {
            nuloComo(x, "numeric");
            nuloComo(y, "numeric");
        }
        return funcao(QStringLiteral("ora_mod"), {x.toks, y.toks}, Tp::Numero);
    }
    if ((nome == u"NVL" || nome == u"COALESCE" || nome == u"GREATEST" || nome == u"LEAST" || nome == u"MAX"
         || nome == u"MIN")
        && n >= 1) {
        Tp tipo = Tp::Desconhecido;
        for (qsizetype a = 0; a < n && (tipo == Tp::Desconhecido || tipo == Tp::Nulo); ++a)
            if (args[a].tipo != Tp::Desconhecido)
                tipo = args[a].tipo;
        if (m_pg && std::all_of(args.begin(), args.end(), [](const Expr &a) { return a.nulo; })) {
            QVector<Expr> tipados = args;
            nuloComo(tipados[0], "numeric");
            Expr x;
            x.toks = nomeToks + abre;
            for (qsizetype a = 0; a < n; ++a) {
                x.toks << tipados[a].toks;
                if (a < virgulas.size())
                    x.toks << virgulas[a];
            }
            x.toks << pont(")");
            x.tipo = Tp::Nulo;
            return x;
        }
        if (nome == u"NVL" && n == 2) {
            // The second value in the first one's type, as Oracle converts it (NVL(5, 'x') fails).
            const Tp para = args[0].tipo;
            const bool converte = (para == Tp::Numero && args[1].tipo == Tp::Texto)
                                  || (para == Tp::Texto && (args[1].tipo == Tp::Numero || args[1].tipo == Tp::Data));
            const QVector<SqlToken> a = convertido(args[0], para), b = convertido(args[1], para);
            // A second value that cannot fail: computed or not, the same answer, so the backend's own
            // COALESCE serves (NVL's routine computes both, as Oracle's does, at a routine's cost).
            const bool seguro = !converte && (args[1].numeroLiteral || args[1].textoLiteral || args[1].parametro
                                               || args[1].nome || args[1].nulo || args[0].nulo);
            return funcao(seguro ? QStringLiteral("coalesce") : QStringLiteral("nvl"), {a, b},
                          tipo == Tp::Nulo ? Tp::Desconhecido : tipo);
        }
        if ((nome == u"GREATEST" || nome == u"LEAST") && n >= 1) {
            // Compared in the first value's type; null when any value is null (the backends'
            // own GREATEST and LEAST differ: SQLite has none, PostgreSQL's lets nulls go).
            QVector<QVector<SqlToken>> a;
            for (qsizetype k = 0; k < n; ++k)
                a << convertido(args[k], args[0].tipo);
            if (n == 1)
                return funcao(QString(), a, tipo == Tp::Nulo ? Tp::Desconhecido : tipo);
            const QString f = m_pg ? (nome == u"GREATEST" ? QStringLiteral("public.ora_greatest") : QStringLiteral("public.ora_least"))
                                   : (nome == u"GREATEST" ? QStringLiteral("max") : QStringLiteral("min"));
            return funcao(f, a, tipo == Tp::Nulo ? Tp::Desconhecido : tipo);
        }
        return original(tipo == Tp::Nulo ? Tp::Desconhecido : tipo);
    }
    if (nome == u"INSTR" && n > 2)
        throw Error(QStringLiteral("INSTR: a posição inicial e a ocorrência não são suportadas (só INSTR(texto, procurado))"));
    if ((nome == u"LPAD" || nome == u"RPAD") && (n == 2 || n == 3)) {
        // A number or a date is padded as the text TO_CHAR gives it.
        QVector<QVector<SqlToken>> a{convertido(args[0], Tp::Texto)};
        for (qsizetype k = 1; k < n; ++k)
            a << toksDe(k);
        return funcao(nome.toLower(), a, Tp::Texto);
    }
    if (nome == u"REPLACE" && (n == 2 || n == 3)) {
        // A null search or replacement removes nothing and removes the text found, as in Oracle;
        // the backends would give null.
        const auto nuncaNulo = [&](qsizetype k) {
            if (k >= n || args[k].nulo)
                return QVector<SqlToken>{literal(QString())};
            if (args[k].textoLiteral)
                return toksDe(k);
            return funcao(QStringLiteral("coalesce"), {toksDe(k), {literal(QString())}}, Tp::Texto).toks;
        };
        return funcao(QStringLiteral("replace"), {toksDe(0), nuncaNulo(1), nuncaNulo(2)}, Tp::Texto);
    }
    static const QSet<QString> datas{QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY")};
    static const QSet<QString> numeros{
        QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("TO_NUMBER"), QStringLiteral("COUNT"), QStringLiteral("SUM"),
        QStringLiteral("AVG"),            QStringLiteral("LENGTH"),    QStringLiteral("INSTR"),
        QStringLiteral("ABS"),            QStringLiteral("CEIL"),      QStringLiteral("FLOOR"), QStringLiteral("SIGN"),
        QStringLiteral("POWER"),          QStringLiteral("SQRT")};
    static const QSet<QString> textos{
        QStringLiteral("SUBSTR"), QStringLiteral("UPPER"),   QStringLiteral("LOWER"),   QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"),  QStringLiteral("RTRIM"),   QStringLiteral("LPAD"),    QStringLiteral("RPAD"),
        QStringLiteral("REPLACE"), QStringLiteral("CONCAT"), QStringLiteral("INITCAP"), QStringLiteral("CHR")};
    if (nome == u"COUNT") {
        Expr x = original(Tp::Numero);
        x.inteiro = true;
        return x;
    }
    if (datas.contains(nome))
        return original(Tp::Data);
    if (numeros.contains(nome))
        return original(Tp::Numero);
    if (textos.contains(nome))
        return original(Tp::Texto);
    return original(Tp::Desconhecido);
}

} // namespace

QVector<SqlToken> reescreverExpressoes(const QVector<SqlToken> &toks, BackendKind kind, QVector<TipoExpressao> *tipos)
{
    Reescritor r(toks, kind);
    Resumo resumo;
    QVector<Tp> colunas;
    QVector<SqlToken> out = r.processar(0, toks.size(), &resumo, &colunas);
    if (tipos)
        *tipos = colunas;
    return out;
}

QString parametroDerivado(const QString &nome, const ParametroDerivado &d)
{
    return nome + kSeparadorDerivado + QString::number(int(d.tipo)) + kSeparadorDerivado + QString::number(d.leitura)
           + kSeparadorDerivado + d.nls;
}

bool lerParametroDerivado(const QString &texto, QString *nome, ParametroDerivado *d)
{
    const QStringList partes = texto.split(kSeparadorDerivado);
    if (partes.size() < 4)
        return false;
    *nome = partes[0];
    d->tipo = ParametroDerivado::Tipo(partes[1].toInt());
    d->leitura = partes[2].toInt();
    d->nls = partes.mid(3).join(kSeparadorDerivado);
    return true;
}

bool traduzirAlterSession(const QVector<SqlToken> &toks, BackendKind kind, QString *sql)
{
    QVector<SqlToken> s;
    for (const SqlToken &t : toks)
        if (significativo(t))
            s << t;
    while (!s.isEmpty() && pontuacao(s.last(), u';'))
        s.removeLast();
    if (s.size() < 3 || !palavra(s[0], "alter") || !palavra(s[1], "session"))
        return false;
    if (!palavra(s[2], "set") || s.size() < 6 || (s.size() - 3) % 3 != 0)
        throw Error(QStringLiteral("ALTER SESSION: só SET parâmetro = valor é suportado"));
    QStringList chamadas;
    for (qsizetype i = 3; i + 2 < s.size(); i += 3) {
        const SqlToken &nome = s[i];
        const SqlToken &valor = s[i + 2];
        if (nome.kind != K::Word || !pontuacao(s[i + 1], u'=')
            || (valor.kind != K::String && valor.kind != K::Word && valor.kind != K::Number))
            throw Error(QStringLiteral("ALTER SESSION: só SET parâmetro = valor é suportado"));
        const QString texto = valor.kind == K::String ? semAspas(valor.text) : valor.text;
        const QString valorSql = valor.kind == K::String ? valor.text : literal(valor.text).text;
        NlsSessao nls;
        alterarSessao(nls, nome.text, texto);  // refused here, before the session changes
        if (kind == BackendKind::Sqlite) {
            chamadas << literal(nome.text.toUpper()).text << valorSql;
            continue;
        }
        // The settings the routines read that this parameter changes; the first keeps the value as written.
        const QString p = nome.text.toUpper();
        const QStringList chaves = p == u"NLS_NUMERIC_CHARACTERS" ? QStringList{QStringLiteral("tervo_nls.numericos")}
                                   : p == u"NLS_CURRENCY"         ? QStringList{QStringLiteral("tervo_nls.moeda")}
                                   : p == u"NLS_DATE_LANGUAGE"
                                       ? QStringList{QStringLiteral("tervo_nls.idioma"), QStringLiteral("tervo_nls.nomes")}
                                       : QStringList{QStringLiteral("tervo_nls.formato_data"),
                                                     QStringLiteral("tervo_nls.plano_data"),
                                                     QStringLiteral("tervo_nls.plano_entrada")};
        const auto config = configuracoesPostgres(nls);
        for (const QString &c : chaves) {
            QString v = valorSql;
            if (c != chaves.first())
                for (const auto &[chave, valorConfig] : config)
                    if (chave == c)
                        v = literal(valorConfig).text;
            chamadas << QStringLiteral("set_config('%1', %2, false)").arg(c, v);
        }
    }
    *sql = kind == BackendKind::Sqlite ? QStringLiteral("select ora_alter_session(%1)").arg(chamadas.join(QStringLiteral(", ")))
                                       : QStringLiteral("select ") + chamadas.join(QStringLiteral(", "));
    return true;
}

} // namespace tervo::db
