/*
 * Holds the month and day names of the three supported date languages, reads NLS arguments and
 * session changes, and serialises the session for the PostgreSQL routines. Both readers check a
 * value before storing it: numeric characters, currency length, a known language and, for the date
 * format, acceptance by both the TO_CHAR and TO_DATE compilers. nomesSerializados and
 * configuracoesPostgres flatten names and settings with the same field separator as the format
 * plans.
 */
#include "Nls.h"

#include "DbError.h"
#include "ModeloFormato.h"

namespace tervo::db {

namespace {

// One overload per list length, so a month list must have 12 names and a day list 7, checked at
// compile time.
QStringList nomes(const char *const (&lista)[12]) { QStringList l; for (const char *n : lista) l << QString::fromUtf8(n); return l; }
QStringList nomes(const char *const (&lista)[7]) { QStringList l; for (const char *n : lista) l << QString::fromUtf8(n); return l; }

const NomesData &portugues()
{
    // Built on first use and then shared; day lists begin with Sunday.
    static const NomesData n{
        QStringLiteral("BRAZILIAN PORTUGUESE"),
        nomes({"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO",
               "NOVEMBRO", "DEZEMBRO"}),
        nomes({"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"}),
        nomes({"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"}),
        nomes({"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"})};
    return n;
}

const NomesData &espanhol()
{
    static const NomesData n{
        QStringLiteral("SPANISH"),
        nomes({"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE",
               "NOVIEMBRE", "DICIEMBRE"}),
        nomes({"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"}),
        nomes({"DOMINGO", "LUNES", "MARTES", "MIÉRCOLES", "JUEVES", "VIERNES", "SÁBADO"}),
        nomes({"DOM", "LUN", "MAR", "MIÉ", "JUE", "VIE", "SÁB"})};
    return n;
}

const NomesData &ingles()
{
    static const NomesData n{
        QStringLiteral("AMERICAN"),
        nomes({"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER",
               "NOVEMBER", "DECEMBER"}),
        nomes({"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}),
        nomes({"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"}),
        nomes({"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})};
    return n;
}

// Trims, then strips one pair of enclosing single quotes and undoubles the quotes inside:
// "'It''s'" gives It's, while a lone quote stays as it is.
QString semAspas(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
        v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return v;
}

// Requires exactly two distinct characters, neither a digit nor + - < >. For example, ',.' sets
// decimal ',' and group '.'. Nothing is written when the check fails.
void caracteresNumericos(const QString &valor, QChar *decimal, QChar *grupo)
{
    // Two different characters, neither a digit nor a sign, as Oracle asks of them.
    const auto aceito = [](QChar c) { return !c.isDigit() && c != u'+' && c != u'-' && c != u'<' && c != u'>'; };
    if (valor.size() != 2 || valor[0] == valor[1] || !aceito(valor[0]) || !aceito(valor[1]))
        throw Error(QStringLiteral("NLS_NUMERIC_CHARACTERS inválido: '%1'").arg(valor));
    *decimal = valor[0];
    *grupo = valor[1];
}

const NomesData &idiomaOuErro(const QString &valor)
{
    const NomesData *n = nomesDoIdioma(valor);
    if (!n)
        throw Error(QStringLiteral("NLS_DATE_LANGUAGE não suportado: '%1'").arg(valor));
    return *n;
}

// Length in characters of the longest name; 0 for an empty list.
int maiorNome(const QStringList &l)
{
    int m = 0;
    for (const QString &s : l)
        m = std::max(m, int(s.size()));
    return m;
}

} // namespace

// Matches the trimmed, uppercased name or one of its aliases. An unknown language gives nullptr,
// which callers turn into an error or a fallback.
const NomesData *nomesDoIdioma(const QString &idioma)
{
    const QString i = idioma.trimmed().toUpper();
    if (i == u"BRAZILIAN PORTUGUESE" || i == u"PORTUGUESE" || i == u"PTB" || i == u"PT")
        return &portugues();
    if (i == u"SPANISH" || i == u"LATIN AMERICAN SPANISH" || i == u"ESA" || i == u"ES")
        return &espanhol();
    if (i == u"AMERICAN" || i == u"ENGLISH" || i == u"US" || i == u"EN")
        return &ingles();
    return nullptr;
}

// An idiomaData that no table knows falls back to the Portuguese names instead of failing.
const NomesData &NlsSessao::nomes() const
{
    const NomesData *n = nomesDoIdioma(idiomaData);
    return n ? *n : portugues();
}

// Parses blank-separated NAME = value pairs, where names are letters, digits and underscores in
// any case. Empty text gives an argument with nothing set, and a repeated name overwrites the
// earlier value. Example: NLS_NUMERIC_CHARACTERS = ',.' NLS_DATE_LANGUAGE=english.
NlsArgumento lerNlsArgumento(const QString &texto)
{
    NlsArgumento a;
    // NAME = value pairs; a value is quoted (quotes doubled inside) or one word.
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        while (i < n && texto[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype inicioNome = i;
        while (i < n && (texto[i].isLetterOrNumber() || texto[i] == u'_'))
            ++i;
        const QString nome = texto.mid(inicioNome, i - inicioNome).toUpper();
        while (i < n && texto[i].isSpace())
            ++i;
        if (nome.isEmpty() || i >= n || texto[i] != u'=')
            throw Error(QStringLiteral("Argumento NLS inválido: '%1'").arg(texto));
        ++i;
        while (i < n && texto[i].isSpace())
            ++i;
        QString valor;
        if (i < n && texto[i] == u'\'') {
            ++i;
            for (; i < n; ++i) {
                // Inside quotes a doubled quote is one quote, and the first single quote ends the
                // value. Reaching the end of the text without one is an error.
                if (texto[i] == u'\'') {
                    if (i + 1 < n && texto[i + 1] == u'\'') {
                        valor += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                valor += texto[i];
            }
            if (i >= n)
                throw Error(QStringLiteral("Argumento NLS inválido: '%1'").arg(texto));
            ++i;
        } else {
            const qsizetype inicio = i;
            while (i < n && !texto[i].isSpace())
                ++i;
            valor = texto.mid(inicio, i - inicio);
        }
        if (nome == u"NLS_NUMERIC_CHARACTERS") {
            QChar d, g;
            caracteresNumericos(valor, &d, &g);
            a.decimal = d;
            a.grupo = g;
        } else if (nome == u"NLS_CURRENCY") {
            a.moeda = valor;
        } else if (nome == u"NLS_DATE_LANGUAGE") {
            a.nomes = &idiomaOuErro(valor);
        } else {
            throw Error(QStringLiteral("Parâmetro NLS não suportado: %1").arg(nome));
        }
    }
    return a;
}

// Values pass through semAspas first, so quoted and bare values read alike. The stored language is
// the table's own name, so 'en' becomes AMERICAN.
void alterarSessao(NlsSessao &nls, const QString &parametro, const QString &valorDado)
{
    const QString p = parametro.trimmed().toUpper();
    const QString valor = semAspas(valorDado);
    if (p == u"NLS_NUMERIC_CHARACTERS") {
        caracteresNumericos(valor, &nls.decimal, &nls.grupo);
    } else if (p == u"NLS_CURRENCY") {
        if (valor.size() > 10)
            throw Error(QStringLiteral("NLS_CURRENCY com mais de 10 caracteres: '%1'").arg(valor));
        nls.moeda = valor;
    } else if (p == u"NLS_DATE_LANGUAGE") {
        nls.idiomaData = idiomaOuErro(valor).idioma;
    } else if (p == u"NLS_DATE_FORMAT") {
        compilarModeloData(valor);  // refused here, not at the first TO_CHAR
        compilarModeloEntrada(valor, false);
        // Stored only after both compilers accepted it, so configuracoesPostgres can compile it
        // again.
        nls.formatoData = valor;
    } else {
        throw Error(QStringLiteral("Parâmetro de sessão não suportado: %1").arg(parametro));
    }
}

// 'U' returns the name unchanged, since the tables are upper case, and 'L' lowercases. 'I'
// lowercases, then capitalises each letter that follows a non-alphanumeric, so 'SEGUNDA-FEIRA'
// becomes 'Segunda-Feira'. Any other letter gives lowercase.
QString emCaixa(const QString &nome, char caixa)
{
    if (caixa == 'U')
        return nome;
    QString out = nome.toLower();
    if (caixa == 'I') {
        bool inicio = true;
        for (QChar &c : out) {
            if (inicio && c.isLetter())
                c = c.toUpper();
            inicio = !c.isLetterOrNumber();
        }
    }
    return out;
}

QString nomesSerializados(const NomesData &n)
{
    QStringList campos;
    for (const char caixa : {'U', 'L', 'I'}) {
        for (const QStringList *l : {&n.meses, &n.mesesAbrev, &n.dias, &n.diasAbrev})
            for (const QString &s : *l)
                campos << emCaixa(s, caixa);
        campos << emCaixa(n.am, caixa) << emCaixa(n.pm, caixa);
    }
    campos << QString::number(maiorNome(n.meses)) << QString::number(maiorNome(n.mesesAbrev))
           << QString::number(maiorNome(n.dias)) << QString::number(maiorNome(n.diasAbrev));
    return campos.join(QChar(31));
}

// numericos is the decimal character followed by the group character. Both plans are compiled from
// the session date format, so this throws if that format is refused.
QList<QPair<QString, QString>> configuracoesPostgres(const NlsSessao &nls)
{
    return {{QStringLiteral("tervo_nls.numericos"), QString(nls.decimal) + nls.grupo},
            {QStringLiteral("tervo_nls.moeda"), nls.moeda},
            {QStringLiteral("tervo_nls.idioma"), nls.idiomaData},
            {QStringLiteral("tervo_nls.nomes"), nomesSerializados(nls.nomes())},
            {QStringLiteral("tervo_nls.formato_data"), nls.formatoData},
            {QStringLiteral("tervo_nls.plano_data"), planoData(compilarModeloData(nls.formatoData))},
            {QStringLiteral("tervo_nls.plano_entrada"), planoEntrada(compilarModeloEntrada(nls.formatoData, false))}};
}

} // namespace tervo::db
