/*
 * Compiles Oracle date and number format models into the structures that TO_CHAR and TO_DATE run,
 * and flattens them into plan texts for the PostgreSQL routines. passosData splits a date model
 * into literals, FM/FX switches and elements, refusing any element outside kElementosData.
 * compilarModeloData and compilarModeloEntrada then walk those steps: the first turns them into
 * output items, the second into an anchored regular expression with one capture group per field.
 * compilarModeloNumero scans number models on its own. The plan functions join the compiled fields
 * with three control-character separators, and planoToChar packs both readings of a model so the
 * value's type can choose between them at run time.
 */
#include "ModeloFormato.h"

#include "DbError.h"

#include <algorithm>

namespace tervo::db {

namespace {

using Tipo = ItemData::Tipo;

// The three separators are control characters. Quoted literals in a date model refuse any
// character below 32, and bare punctuation is never one, so date-model literal text in a plan
// cannot be taken for a separator.
constexpr QChar kUnidade(31);  // between the fields of a plan item
constexpr QChar kRegistro(30); // between the items of a date plan
constexpr QChar kGrupo(29);    // between the parts of a plan

/// A date model element: what TO_CHAR prints for it and what TO_DATE reads.
struct Elemento {
    const char *nome;
    Tipo tipo;
    CampoData campo;
    // Numero only. YY prints the year modulo 100 in 2 digits, so 2024 becomes 24. YYYY keeps the
    // whole year (modulo 0) in 4 digits.
    int modulo;
    int largura;
    // Picks the short name (MON, DY). For the meridian it marks the dotted spelling A.M./P.M.
    // instead, which compilarModeloData moves into ItemData::pontos.
    bool abreviado;
    const char *entrada;  ///< what TO_DATE makes of it; nullptr: not read by TO_DATE
    // TO_DATE accepts from minimo to maximo digits, e.g. 1 to 4 for YYYY. Plain FF reads up to 9
    // digits although it prints 6.
    int minimo, maximo;   ///< digits TO_DATE takes (0: a name)
    bool hora;            ///< a time element, which a TO_DATE text may leave out at its end
    bool soTimestamp;     ///< only TO_TIMESTAMP reads it
};

using C = CampoData;

// The date elements. Longer names win over their prefixes (DDD over DD over D).
const Elemento kElementosData[] = {
    {"YYYY", Tipo::Numero, C::Ano, 0, 4, false, "ano", 1, 4, false, false},
    {"YYY", Tipo::Numero, C::Ano, 1000, 3, false, "a3", 1, 3, false, false},
    {"YY", Tipo::Numero, C::Ano, 100, 2, false, "aa", 1, 2, false, false},
    {"Y", Tipo::Numero, C::Ano, 10, 1, false, "a1", 1, 1, false, false},
    {"RRRR", Tipo::Numero, C::Ano, 0, 4, false, "rrrr", 1, 4, false, false},
    {"RR", Tipo::Numero, C::Ano, 100, 2, false, "rr", 1, 2, false, false},
    {"MM", Tipo::Numero, C::Mes, 0, 2, false, "mes", 1, 2, false, false},
    {"MONTH", Tipo::Mes, C::Mes, 0, 0, false, "nmes", 0, 0, false, false},
    {"MON", Tipo::Mes, C::Mes, 0, 0, true, "nmes", 0, 0, false, false},
    {"RM", Tipo::MesRomano, C::Mes, 0, 0, false, "rmes", 0, 0, false, false},
    {"DDD", Tipo::Numero, C::DiaAno, 0, 3, false, "ddd", 1, 3, false, false},
    {"DD", Tipo::Numero, C::Dia, 0, 2, false, "dia", 1, 2, false, false},
    {"D", Tipo::Numero, C::DiaSemana, 0, 1, false, "x", 1, 1, false, false},
    {"DAY", Tipo::DiaSemana, C::DiaSemana, 0, 0, false, "x", 0, 0, false, false},
    {"DY", Tipo::DiaSemana, C::DiaSemana, 0, 0, true, "x", 0, 0, false, false},
    {"HH24", Tipo::Numero, C::Hora24, 0, 2, false, "h24", 1, 2, true, false},
    {"HH12", Tipo::Numero, C::Hora12, 0, 2, false, "h12", 1, 2, true, false},
    {"HH", Tipo::Numero, C::Hora12, 0, 2, false, "h12", 1, 2, true, false},
    {"MI", Tipo::Numero, C::Minuto, 0, 2, false, "mi", 1, 2, true, false},
    {"SSSSS", Tipo::Numero, C::SegundosDia, 0, 5, false, "sssss", 1, 5, true, false},
    {"SS", Tipo::Numero, C::Segundo, 0, 2, false, "ss", 1, 2, true, false},
    {"AM", Tipo::Meridiano, C::Hora24, 0, 0, false, "mer", 0, 0, true, false},
    {"PM", Tipo::Meridiano, C::Hora24, 0, 0, false, "mer", 0, 0, true, false},
    {"A.M.", Tipo::Meridiano, C::Hora24, 0, 0, true, "mer", 0, 0, true, false},
    {"P.M.", Tipo::Meridiano, C::Hora24, 0, 0, true, "mer", 0, 0, true, false},
    {"Q", Tipo::Numero, C::Trimestre, 0, 1, false, nullptr, 0, 0, false, false},
    {"FF1", Tipo::Numero, C::Fracao, 0, 1, false, "ff", 1, 1, true, true},
    {"FF2", Tipo::Numero, C::Fracao, 0, 2, false, "ff", 1, 2, true, true},
    {"FF3", Tipo::Numero, C::Fracao, 0, 3, false, "ff", 1, 3, true, true},
    {"FF4", Tipo::Numero, C::Fracao, 0, 4, false, "ff", 1, 4, true, true},
    {"FF5", Tipo::Numero, C::Fracao, 0, 5, false, "ff", 1, 5, true, true},
    {"FF6", Tipo::Numero, C::Fracao, 0, 6, false, "ff", 1, 6, true, true},
    {"FF7", Tipo::Numero, C::Fracao, 0, 7, false, "ff", 1, 7, true, true},
    {"FF8", Tipo::Numero, C::Fracao, 0, 8, false, "ff", 1, 8, true, true},
    {"FF9", Tipo::Numero, C::Fracao, 0, 9, false, "ff", 1, 9, true, true},
    {"FF", Tipo::Numero, C::Fracao, 0, 6, false, "ff", 1, 9, true, true},
};

/// Oracle date elements (and suffixes) the dialect refuses.
const char *const kNaoHonrados[] = {"Y,YYY", "SYYYY", "SYEAR", "YEAR", "IYYY", "IYY", "IY", "DL", "DS", "TS",
                                    "TZH",   "TZM",   "TZR",   "TZD",  "SCC",  "CC",  "BC", "AD", "B.C.", "A.D.",
                                    "WW",    "IW",    "W",     "J",    "SP",   "TH",  "EE", "E",  "I"};

/// Punctuation a date model may hold as it is.
bool pontuacaoData(QChar c)
{
    // Besides passing into TO_CHAR output as they are, these decide in compilarModeloEntrada which
    // literals may be matched loosely when FX is off.
    return c == u' ' || c == u'-' || c == u'/' || c == u',' || c == u'.' || c == u';' || c == u':';
}

/// The letters (or the one character) where a model stops making sense, to name it.
QString elementoEm(const QString &modelo, qsizetype i)
{
    // Takes the run of letters and digits from i, or just the character at i when there is none:
    // in 'ABC-D' at 0 it names 'ABC', and a lone '#' names '#'.
    qsizetype j = i;
    while (j < modelo.size() && modelo[j].isLetterOrNumber())
        ++j;
    return j > i ? modelo.mid(i, j - i) : modelo.mid(i, 1);
}

// Every compile error goes through here, so the messages share one shape. Without porque the
// element is called unsupported.
[[noreturn]] void recusar(const QString &modelo, const QString &elemento, const QString &porque = {})
{
    throw Error(QStringLiteral("Modelo de formato '%1': elemento '%2' %3")
                    .arg(modelo, elemento, porque.isEmpty() ? QStringLiteral("não suportado") : porque));
}

// Reads the case an element was written in. 'Month' gives 'I', 'month' (first letter lower) gives
// 'L', and 'MONTH' or a one-letter 'D' gives 'U'.
char caixaDe(const QString &escrito)
{
    if (escrito.isEmpty() || !escrito[0].isLower()) {
        if (escrito.size() > 1 && escrito[1].isLower())
            return 'I';
        return 'U';
    }
    return 'L';
}

/// One step through a date model: a literal, a modifier or an element.
struct Passo {
    enum class Tipo { Texto, FM, FX, Elemento } tipo;
    QString texto;              ///< Texto: the literal; Elemento: as written
    // Points into kElementosData, a static table, so it stays valid after passosData returns.
    const Elemento *elemento = nullptr;
};

// Compares against an uppercased copy, but texts come from the original so their case survives for
// caixaDe. Quoted text becomes one literal without its quotes, and each punctuation character
// becomes its own literal. FM and FX become their own steps. Anything else must start with a table
// element, the longest that fits, or the model is refused.
QVector<Passo> passosData(const QString &modelo)
{
    QVector<Passo> passos;
    const QString up = modelo.toUpper();
    for (qsizetype i = 0; i < modelo.size();) {
        const QChar c = modelo[i];
        if (c == u'"') {
            const qsizetype fim = modelo.indexOf(u'"', i + 1);
            if (fim < 0)
                recusar(modelo, modelo.mid(i), QStringLiteral("sem as aspas que o fecham"));
            const QString texto = modelo.mid(i + 1, fim - i - 1);
            for (const QChar t : texto)
                if (t.unicode() < 32)
                    recusar(modelo, modelo.mid(i, fim - i + 1), QStringLiteral("com caractere de controle"));
            passos.push_back({Passo::Tipo::Texto, texto});
            i = fim + 1;
            continue;
        }
        if (pontuacaoData(c)) {
            passos.push_back({Passo::Tipo::Texto, QString(c)});
            ++i;
            continue;
        }
        if (up.mid(i, 2) == u"FM" || up.mid(i, 2) == u"FX") {
            passos.push_back({up.mid(i, 2) == u"FM" ? Passo::Tipo::FM : Passo::Tipo::FX, modelo.mid(i, 2)});
            i += 2;
            continue;
        }
        const Elemento *melhor = nullptr;
        for (const Elemento &e : kElementosData) {
            const QLatin1String nome(e.nome);
            // Keeps the longest name matching at i. At 'DDD' the D, DD and DDD rows all match and
            // DDD wins. At 'DAY' both D and DAY match and DAY wins.
            if (up.mid(i, nome.size()) == nome && (!melhor || nome.size() > qsizetype(qstrlen(melhor->nome))))
                melhor = &e;
        }
        // An Oracle element the dialect does not honour is named whole, not by what is left
        // after a shorter element it begins with (YEAR is no Y and "EAR").
        for (const char *nome : kNaoHonrados) {
            const qsizetype n = qstrlen(nome);
            // A refused name counts only when it is longer than the match, so 'YEAR' (against Y)
            // and 'DS' (against D) are refused whole. At equal length the table element stands.
            if (up.mid(i, n) == QLatin1String(nome) && (!melhor || n > qsizetype(qstrlen(melhor->nome))))
                recusar(modelo, modelo.mid(i, n));
        }
        if (!melhor)
            recusar(modelo, elementoEm(modelo, i));
        const qsizetype n = qstrlen(melhor->nome);
        passos.push_back({Passo::Tipo::Elemento, modelo.mid(i, n), melhor});
        i += n;
    }
    return passos;
}

/// A regular expression piece that matches `texto` as it stands (in PCRE and in PostgreSQL's AREs alike).
QString literalRegex(const QString &texto)
{
    // Letters, digits and characters above 127 are copied, and every other character gets a
    // backslash. So '.' and '(' match themselves, and a literal never adds a capture group that
    // would put campos out of step.
    QString out;
    for (const QChar c : texto)
        out += c.isLetterOrNumber() || c.unicode() > 127 ? QString(c) : QStringLiteral("\\") + c;
    return out;
}

} // namespace

// Literals next to each other merge into one Texto item, so the punctuation in 'DD/-MM' becomes a
// single '/-' item. Each element copies its table row, plus the fill mode in force and the case it
// was written in.
ModeloData compilarModeloData(const QString &modelo)
{
    ModeloData m;
    bool fm = false;
    for (const Passo &p : passosData(modelo)) {
        switch (p.tipo) {
        case Passo::Tipo::FM:
            fm = !fm;  // Oracle's FM is a switch: a second one turns fill mode off again
            break;
        case Passo::Tipo::FX:
            break;  // exact matching is for reading text only
        case Passo::Tipo::Texto:
            if (!m.itens.isEmpty() && m.itens.last().tipo == Tipo::Texto)
                m.itens.last().texto += p.texto;
            else
                m.itens.push_back({Tipo::Texto, p.texto});
            break;
        case Passo::Tipo::Elemento: {
            const Elemento &e = *p.elemento;
            ItemData item;
            item.tipo = e.tipo;
            item.campo = e.campo;
            item.modulo = e.modulo;
            item.largura = e.largura;
            item.fm = fm;
            item.abreviado = e.abreviado;
            item.caixa = caixaDe(p.texto);
            // The table's abreviado flag means the dotted spelling for a meridian, so it moves to
            // pontos. A meridian therefore never prints as a short name.
            if (e.tipo == Tipo::Meridiano) {
                item.pontos = e.abreviado;
                item.abreviado = false;
            }
            m.itens.push_back(item);
            break;
        }
        }
    }
    return m;
}

// Scans the uppercased model one position at a time after an optional leading FM. 9 and 0 go to
// inteiros before the decimal separator and to fracao after it. Example: 'FM9G990D00' gives fm on,
// inteiros '9G990', decimal 'D' and fracao '00'.
ModeloNumero compilarModeloNumero(const QString &modelo)
{
    ModeloNumero m;
    const QString up = modelo.toUpper();
    const qsizetype n = up.size();
    qsizetype i = 0;
    // FM counts only at the very start; anywhere later the check below refuses it.
    if (up.startsWith(u"FM")) {
        m.fm = true;
        i = 2;
    }
    bool temSinal = false;
    bool digitos = false;
    // The first position after FM, the only place besides the last character where S may stand.
    const qsizetype inicio = i;
    // What may follow a trailing currency or sign: only other trailing signs.
    const auto soSinaisDepois = [&](qsizetype de) {
        const QString resto = up.mid(de);
        return resto.isEmpty() || resto == u"MI" || resto == u"PR" || resto == u"S";
    };
    while (i < n) {
        const QChar c = up[i];
        const QString dois = up.mid(i, 2);
        if (dois == u"MI" || dois == u"PR") {
            // MI and PR must be the last two characters and the only sign. '999MI' ends in FimMI,
            // while 'S999MI' and '9MI9' are refused.
            if (i + 2 != n || temSinal)
                recusar(modelo, modelo.mid(i, 2), QStringLiteral("só pode encerrar o modelo"));
            m.sinal = dois == u"MI" ? ModeloNumero::Sinal::FimMI : ModeloNumero::Sinal::PR;
            temSinal = true;
            i += 2;
            continue;
        }
        if (up.mid(i, 4) == u"EEEE" || dois == u"RN" || dois == u"TM" || dois == u"FM") {
            // Only EEEE is named by four characters; RN, TM and FM are named by their two letters.
            recusar(modelo, modelo.mid(i, dois == u"EE" ? 4 : 2));
        }
        if (c == u'9' || c == u'0') {
            (m.decimal.isNull() ? m.inteiros : m.fracao) += c;
            digitos = true;
        } else if (c == u'G' || c == u',') {
            // A group separator after the decimal or before any digit is refused. ',999' and
            // '9D9G9' fail, while '9,999' keeps ',' in inteiros.
            if (!m.decimal.isNull())
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("não pode vir depois do separador decimal"));
            if (!digitos)
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("não pode iniciar o modelo"));
            m.inteiros += c;
        } else if (c == u'D' || c == u'.') {
            if (!m.decimal.isNull())
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("repetido: só um separador decimal"));
            m.decimal = c;
        } else if (c == u'S') {
            // S is accepted only at inicio or as the last character, and only when no sign is set
            // yet. 'S999' and 'FMS99' give InicioS, and '999S' gives FimS.
            if (temSinal || (i != inicio && i != n - 1))
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("só pode iniciar ou encerrar o modelo"));
            m.sinal = i == inicio ? ModeloNumero::Sinal::InicioS : ModeloNumero::Sinal::FimS;
            temSinal = true;
        } else if (c == u'L' || c == u'$') {
            if (!m.moeda.isNull())
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("repetido"));
            // A currency after digits must be followed by nothing or one trailing sign: '999L' and
            // '999LMI' pass, but '9L99' fails. moedaNoFim records whether digits came first.
            if (digitos && !soSinaisDepois(i + 1))
                recusar(modelo, modelo.mid(i, 1), QStringLiteral("só pode iniciar ou encerrar o modelo"));
            m.moeda = c;
            m.moedaNoFim = digitos;
        } else {
            // Any other character refuses the model, naming its run of letters (e.g. 'X' in
            // '99X'), or the single character when it is no letter.
            qsizetype j = i;
            while (j < n && up[j].isLetter())
                ++j;
            recusar(modelo, modelo.mid(i, std::max<qsizetype>(j - i, 1)));
        }
        ++i;
    }
    // A model with no 9 or 0, such as 'FM' or 'L', has nowhere to print a number.
    if (!digitos)
        throw Error(QStringLiteral("Modelo de formato numérico '%1' sem posição de dígito (9 ou 0)").arg(modelo));
    return m;
}

// Builds one regex from the steps, piece by piece, and records in campos the field each capture
// group reads, in order. FM and FX toggle as in TO_CHAR. FX makes literals and digit counts exact,
// and FM under FX lets numbers be shorter again.
ModeloEntrada compilarModeloEntrada(const QString &modelo, bool timestamp)
{
    struct Peca {
        QString regex;
        bool elemento;
        bool hora;
    };
    QVector<Peca> pecas;
    ModeloEntrada m;
    bool fm = false;
    bool fx = false;
    QStringList lidos;
    for (const Passo &p : passosData(modelo)) {
        switch (p.tipo) {
        case Passo::Tipo::FM:
            fm = !fm;
            break;
        case Passo::Tipo::FX:
            fx = !fx;
            break;
        case Passo::Tipo::Texto: {
            const bool pontuacao = std::all_of(p.texto.begin(), p.texto.end(), pontuacaoData);
            // Without FX any run of non-alphanumeric characters stands for punctuation, and may be left out.
            const QString r = pontuacao && !fx ? QStringLiteral("[^0-9A-Za-z]*") : literalRegex(p.texto);
            // After a literal or punctuation piece, further punctuation adds nothing. 'DD/-MM'
            // therefore yields a single run pattern between the two numbers.
            if (!pecas.isEmpty() && !pecas.last().elemento && pontuacao && !fx)
                break;  // one run is enough
            pecas.push_back({r, false, false});
            break;
        }
        case Passo::Tipo::Elemento: {
            const Elemento &e = *p.elemento;
            // Q has no TO_DATE reading, and the FF elements are read only for timestamps. Both
            // stop compilation here, naming the element as written.
            if (!e.entrada || (e.soTimestamp && !timestamp))
                recusar(modelo, p.texto, QStringLiteral("não pode ser lido por TO_DATE"));
            // DD gives '\s*(\d{1,2})' without FX, '(\d{2})' under FX and '(\d{1,2})' under FX with
            // FM. Names such as MON take a run of anything but digits, blanks and the date
            // punctuation. FF under FX still takes from 1 to its maximum digits.
            QString r;
            if (e.tipo == Tipo::Meridiano)
                r = QStringLiteral("([ap]\\.?m\\.?)");
            else if (e.maximo == 0)
                r = QStringLiteral("([^0-9 .,;:/-]+)");
            else if (fx && !fm && e.campo != CampoData::Fracao)
                r = QStringLiteral("(\\d{%1})").arg(e.maximo);  // FX: every digit, unless FM
            else if (fx)
                r = QStringLiteral("(\\d{%1,%2})").arg(e.minimo).arg(e.maximo);
            else
                r = QStringLiteral("\\s*(\\d{%1,%2})").arg(e.minimo).arg(e.maximo);  // blanks before a number are let go
            // Each field is read once: Oracle refuses a model that gives one twice.
            const QString campo = QString::fromLatin1(e.entrada);
            // Fields that fill the same value share a group. So YYYY with RR, MM with MON, or HH24
            // with HH counts as one field given twice. x (day of the week) is exempt and may
            // repeat.
            static const QStringList kGrupos{QStringLiteral("ano aa a1 a3 rr rrrr"), QStringLiteral("mes nmes rmes"),
                                             QStringLiteral("h24 h12")};
            QString grupo = campo;
            for (const QString &g : kGrupos)
                if (g.split(u' ').contains(campo))
                    grupo = g;
            if (campo != u"x" && lidos.contains(grupo))
                throw Error(QStringLiteral("ORA-01810: format code appears twice ('%1' in '%2')").arg(p.texto, modelo));
            lidos << grupo;
            m.campos << campo;
            pecas.push_back({r, true, e.hora});
            break;
        }
        }
    }
    // Time elements at the end of the model may be missing from the text (without FX).
    qsizetype corte = pecas.size();
    if (!fx) {
        qsizetype k = pecas.size();
        while (k > 0 && (pecas[k - 1].hora || !pecas[k - 1].elemento))
            --k;
        const bool temHora = std::any_of(pecas.begin() + k, pecas.end(), [](const Peca &p) { return p.hora; });
        // k is 0 when every element is a time element, e.g. 'HH24:MI'. The first element then
        // stays required and only what follows it may be left out. With no element at all, nothing
        // is optional.
        if (k == 0) {
            // Only time elements: the first one is still needed.
            const auto primeiro = std::find_if(pecas.begin(), pecas.end(), [](const Peca &p) { return p.elemento; });
            corte = primeiro == pecas.end() ? pecas.size() : (primeiro - pecas.begin()) + 1;
        } else if (temHora) {
            corte = k;
        }
    }
    // Without FX, blanks around the whole text are allowed.
    QString r = fx ? QStringLiteral("^") : QStringLiteral("^\\s*");
    int abertos = 0;
    // From corte on, a group opens at corte itself, at each punctuation piece, and between two
    // adjacent elements. All groups close together at the end, so each later unit is optional only
    // when the earlier ones are present: the example above gives (?:run HH24(?:run MI(?:run
    // SS)?)?)?.
    for (qsizetype i = 0; i < pecas.size(); ++i) {
        // Each optional unit is a piece of punctuation and the element after it, nested to the end.
        if (i >= corte && (i == corte || !pecas[i].elemento || pecas[i - 1].elemento)) {
            r += QStringLiteral("(?:");
            ++abertos;
        }
        r += pecas[i].regex;
    }
    for (int k = 0; k < abertos; ++k)
        r += QStringLiteral(")?");
    r += fx ? QStringLiteral("$") : QStringLiteral("\\s*$");
    m.regex = r;
    return m;
}

// Maps a TRUNC or ROUND format, trimmed and in any case, to its canonical unit: ' yyy ' and 'RR'
// give 'YYYY', 'DAY' gives 'DY', 'HH24' gives 'HH'. This table is separate from kElementosData and
// accepts CC, WW, IW, W and J, which date models refuse. Anything else throws.
QString unidadeData(const QString &formato)
{
    static const std::pair<const char *, const char *> kUnidades[] = {
        {"CC", "CC"},     {"SCC", "CC"},   {"SYYYY", "YYYY"}, {"YYYY", "YYYY"}, {"YEAR", "YYYY"}, {"SYEAR", "YYYY"},
        {"YYY", "YYYY"},  {"YY", "YYYY"},  {"Y", "YYYY"},     {"RRRR", "YYYY"}, {"RR", "YYYY"},   {"Q", "Q"},
        {"MONTH", "MM"},  {"MON", "MM"},   {"MM", "MM"},      {"RM", "MM"},     {"WW", "WW"},     {"IW", "IW"},
        {"W", "W"},       {"DDD", "DD"},   {"DD", "DD"},      {"J", "DD"},      {"DAY", "DY"},    {"DY", "DY"},
        {"D", "DY"},      {"HH", "HH"},    {"HH12", "HH"},    {"HH24", "HH"},   {"MI", "MI"}};
    const QString f = formato.trimmed().toUpper();
    for (const auto &[nome, unidade] : kUnidades)
        if (f == QLatin1String(nome))
            return QString::fromLatin1(unidade);
    throw Error(QStringLiteral("Formato de data '%1' não suportado por TRUNC/ROUND").arg(formato));
}

// Writes one record per item, with fields split by kUnidade and records split by kRegistro. A
// literal is 'T' and its text, and a number is 'N', field name, modulo, width and fill flag. A
// name is 'M' or 'S', then 'A' or 'L' for short or long, case and fill. A Roman month is 'R', case
// and fill, and a meridian is 'P', case and dotted flag.
QString planoData(const ModeloData &m)
{
    // Indexed by CampoData's value, so this list must keep the enum's order: Ano is ano, and so on
    // up to SegundosDia as sssss.
    static const char *const kCampos[] = {"ano", "mes", "dia", "ddd", "dsem", "h24", "h12", "mi", "ss", "ff", "q", "sssss"};
    QStringList itens;
    for (const ItemData &i : m.itens) {
        QStringList f;
        const QString fm = i.fm ? QStringLiteral("1") : QStringLiteral("0");
        switch (i.tipo) {
        case Tipo::Texto:
            f << QStringLiteral("T") << i.texto;
            break;
        case Tipo::Numero:
            f << QStringLiteral("N") << QLatin1String(kCampos[int(i.campo)]) << QString::number(i.modulo)
              << QString::number(i.largura) << fm;
            break;
        case Tipo::Mes:
        case Tipo::DiaSemana:
            f << (i.tipo == Tipo::Mes ? QStringLiteral("M") : QStringLiteral("S"))
              << (i.abreviado ? QStringLiteral("A") : QStringLiteral("L")) << QString(QLatin1Char(i.caixa)) << fm;
            break;
        case Tipo::MesRomano:
            f << QStringLiteral("R") << QString(QLatin1Char(i.caixa)) << fm;
            break;
        case Tipo::Meridiano:
            f << QStringLiteral("P") << QString(QLatin1Char(i.caixa)) << (i.pontos ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
        itens << f.join(kUnidade);
    }
    return itens.join(kRegistro);
}

namespace {

QString planoNumero(const ModeloNumero &m, const NlsArgumento &nls)
{
    // Indexed by the Sinal enum: Padrao P, InicioS SI, FimS SF, FimMI MI, PR PR.
    static const char *const kSinais[] = {"P", "SI", "SF", "MI", "PR"};
    QStringList f;
    // Eleven fields in a fixed order: fill flag, integer positions, decimal character, fraction
    // positions, sign code, currency character, currency-at-end flag, NLS decimal, NLS group, a
    // currency-given flag and the currency text. The flag tells an empty NLS_CURRENCY apart from
    // none.
    f << (m.fm ? QStringLiteral("1") : QStringLiteral("0")) << m.inteiros
      << (m.decimal.isNull() ? QString() : QString(m.decimal)) << m.fracao << QLatin1String(kSinais[int(m.sinal)])
      << (m.moeda.isNull() ? QString() : QString(m.moeda)) << (m.moedaNoFim ? QStringLiteral("1") : QStringLiteral("0"))
      << (nls.decimal ? QString(*nls.decimal) : QString()) << (nls.grupo ? QString(*nls.grupo) : QString())
      << (nls.moeda ? QStringLiteral("1") : QStringLiteral("0")) << nls.moeda.value_or(QString());
    return f.join(kUnidade);
}

// The leading 'E' marks a reading that failed; planoToChar strips it again when it rethrows the
// message.
QString erroPlano(const Error &e) { return QStringLiteral("E") + e.message(); }

} // namespace

// The regex, the unit separator, then the field names joined by commas, one per capture group.
QString planoEntrada(const ModeloEntrada &m)
{
    return m.regex + kUnidade + m.campos.join(u',');
}

// Compiles the model both ways, and each failed or unwanted reading becomes an 'E' text in its
// slot rather than an error. Asking for one reading forces the other into an error with an empty
// message, and a failure of the asked reading propagates.
QString planoToChar(const QString &modelo, const NlsArgumento &nls, LeituraModelo tipo)
{
    if (modeloNulo(modelo))
        return {};
    QString data, numero;
    bool dataOk = true, numeroOk = true;
    try {
        if (tipo == LeituraModelo::Numero)
            throw Error(QString());
        data = planoData(compilarModeloData(modelo));
    } catch (const Error &e) {
        if (tipo == LeituraModelo::Data)
            throw;
        dataOk = false;
        data = erroPlano(e);
    }
    try {
        if (tipo == LeituraModelo::Data)
            throw Error(QString());
        numero = planoNumero(compilarModeloNumero(modelo), nls);
    } catch (const Error &e) {
        if (tipo == LeituraModelo::Numero)
            throw;
        numeroOk = false;
        numero = erroPlano(e);
    }
    if (!dataOk && !numeroOk) {
        // Neither reading: tell why as a date model, unless it looks like a number one.
        const bool pareceNumero = !modelo.isEmpty() && (modelo.contains(u'9') || modelo.contains(u'0'));
        throw Error((pareceNumero ? numero : data).mid(1));
    }
    // Date plan, kGrupo, number plan, kGrupo, then the names of the NLS date language, or nothing
    // when no language was given.
    return data + kGrupo + numero + kGrupo + (nls.nomes ? nomesSerializados(*nls.nomes) : QString());
}

// Regex and fields, kGrupo, then the names when NLS_DATE_LANGUAGE was given. Compilation errors
// propagate to the caller.
QString planoToDate(const QString &modelo, const NlsArgumento &nls, bool timestamp)
{
    if (modeloNulo(modelo))
        return {};
    return planoEntrada(compilarModeloEntrada(modelo, timestamp)) + kGrupo
           + (nls.nomes ? nomesSerializados(*nls.nomes) : QString());
}

} // namespace tervo::db
