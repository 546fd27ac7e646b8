/*
 * Builds random Oracle expressions by recursive descent. expressao picks a depth from 1 to 3 and a
 * result type. numero, data and texto each pick a production and recurse with depth minus one. At
 * depth zero or below, only literal and non-recursive choices remain, so every expression ends.
 * Literals come from literalNumero and literalData, and TO_CHAR and TO_DATE formats from
 * modeloNumero and modeloData. Every choice goes through ate and chance, so the same draw sequence
 * rebuilds the same string.
 */
#include "GeradorOracle.h"

#include <QStringList>

namespace tervo::test {

QString GeradorOracle::literalNumero()
{
    // ate(7) yields 0 to 6, and default covers 6.
    switch (ate(7)) {
    case 0:
        return QString::number(ate(1000));
    case 1:
        return QString::number(ate(20));
    case 2: {
        // Halves and the like, where rounding chooses.
        const int inteiro = ate(100);
        // These fractions sit exactly on rounding midpoints at several places; for example 12.125
        // tests rounding at two decimals.
        const char *const fracoes[] = {"5", "25", "005", "125", "995", "45", "675"};
        return QStringLiteral("%1.%2").arg(inteiro).arg(QLatin1String(fracoes[ate(7)]));
    }
    case 3:
        // The fraction is zero-padded to two digits, for example 7.05.
        return QStringLiteral("%1.%2").arg(ate(1000)).arg(ate(100), 2, 10, QLatin1Char('0'));
    case 4:
        // Three padded digits give values such as 0.007.
        return QStringLiteral("0.%1").arg(ate(1000), 3, 10, QLatin1Char('0'));
    case 5:
        return QString::number(ate(100000));
    default: {
        // An exponent, either case, either sign.
        const char *const expoentes[] = {"e2", "E-3", "e+1", "E0"};
        // The result looks like 42.3E-3.
        return QStringLiteral("%1.%2%3").arg(ate(100)).arg(ate(10)).arg(QLatin1String(expoentes[ate(4)]));
    }
    }
}

// Days stop at 28 so every month is valid, years run 1990–2039, and every field is zero-padded to
// match the fixed model; for example 05/03/2001 09:07:00.
QString GeradorOracle::literalData()
{
    // A date-time with every field drawn, read through a model.
    const int ano = 1990 + ate(50), mes = 1 + ate(12), dia = 1 + ate(28), hora = ate(24), minuto = ate(60),
              segundo = ate(60);
    return QStringLiteral("TO_DATE('%1/%2/%3 %4:%5:%6', 'DD/MM/YYYY HH24:MI:SS')")
        .arg(dia, 2, 10, QLatin1Char('0'))
        .arg(mes, 2, 10, QLatin1Char('0'))
        .arg(ano)
        .arg(hora, 2, 10, QLatin1Char('0'))
        .arg(minuto, 2, 10, QLatin1Char('0'))
        .arg(segundo, 2, 10, QLatin1Char('0'));
}

QString GeradorOracle::numero(int p)
{
    // At depth ≤ 0 only cases 0–2 are possible: two literal choices and one NULL-or-negated
    // literal, none of which recurses.
    const int escolha = p <= 0 ? ate(3) : ate(14);
    switch (escolha) {
    case 0:
    case 1:
        return literalNumero();
    case 2:
        // The minus sign is glued to the literal, giving for example -12.5.
        return chance(50) ? QStringLiteral("NULL") : QStringLiteral("-") + literalNumero();
    case 3:
    case 4:
    case 5: {
        const char *const ops[] = {" + ", " - ", " * ", " / "};
        // No parentheses are added, so the dialect's operator precedence decides how nested
        // operands group.
        return numero(p - 1) + QLatin1String(ops[ate(4)]) + numero(p - 1);
    }
    case 6:
        return QStringLiteral("(") + numero(p - 1) + QStringLiteral(")");
    case 7:
        return QStringLiteral("NVL(%1, %2)").arg(numero(p - 1), numero(p - 1));
    case 8:
        // Search values and results of another type are converted as Oracle converts them.
        if (chance(25))
            return QStringLiteral("DECODE(%1, '%2', %3, %4)").arg(numero(p - 1), literalNumero(), numero(p - 1), numero(p - 1));
        return QStringLiteral("DECODE(%1, %2, %3, %4)").arg(numero(p - 1), literalNumero(), numero(p - 1), numero(p - 1));
    case 9:
        return chance(50) ? QStringLiteral("TRUNC(%1)").arg(numero(p - 1))
                          : QStringLiteral("TRUNC(%1, %2)").arg(numero(p - 1)).arg(ate(5) - 1);
    case 10:
        return chance(50) ? QStringLiteral("ROUND(%1)").arg(numero(p - 1))
                          : QStringLiteral("ROUND(%1, %2)").arg(numero(p - 1)).arg(ate(5) - 1);
    case 11:
        return QStringLiteral("MONTHS_BETWEEN(%1, %2)").arg(data(p - 1), data(p - 1));
    case 12:
        return QStringLiteral("(%1 - %2)").arg(data(p - 1), data(p - 1));
    default:
        // The divisor is a constant from 1 to 9, never zero.
        return QStringLiteral("MOD(%1, %2)").arg(numero(p - 1), QString::number(1 + ate(9)));
    }
}

QString GeradorOracle::data(int p)
{
    // Depth ≤ 0 forces case 0, a literal date.
    const int escolha = p <= 0 ? 0 : ate(9);
    // All 14 units are reachable through ate(14) below.
    const char *const unidades[] = {"DD", "MM", "MON", "YYYY", "YEAR", "Q", "HH24", "HH", "MI", "DAY", "IW", "WW", "W", "CC"};
    switch (escolha) {
    case 0:
    case 1:
        return literalData();
    case 2:
        return QStringLiteral("%1 + %2").arg(data(p - 1), numero(p - 1));
    case 3:
        return QStringLiteral("%1 - %2").arg(data(p - 1), numero(p - 1));
    case 4:
        return QStringLiteral("ADD_MONTHS(%1, %2)").arg(data(p - 1), numero(p - 1));
    case 5:
        return QStringLiteral("LAST_DAY(%1)").arg(data(p - 1));
    case 6:
        return chance(30) ? QStringLiteral("TRUNC(%1)").arg(data(p - 1))
                          : QStringLiteral("TRUNC(%1, '%2')").arg(data(p - 1), QLatin1String(unidades[ate(14)]));
    case 7:
        return chance(30) ? QStringLiteral("ROUND(%1)").arg(data(p - 1))
                          : QStringLiteral("ROUND(%1, '%2')").arg(data(p - 1), QLatin1String(unidades[ate(14)]));
    default: {
        // Printed with a model and read back with it.
        const QString m = modeloData(true);
        // The model comes from the input form, so TO_DATE can read back what TO_CHAR printed; %2
        // appears twice, so both calls get the same model.
        return QStringLiteral("TO_DATE(TO_CHAR(%1, '%2'), '%2')").arg(data(p - 1), m);
    }
    }
}

QString GeradorOracle::texto(int p)
{
    // At depth ≤ 0, cases 5 and 6, which recurse with p - 1, are left out. Cases 0–4 pass p
    // unchanged, and numero and data then give leaves.
    switch (p <= 0 ? ate(5) : ate(7)) {
    case 5:
        // || lets nulls go; '' is null.
        return QStringLiteral("NVL(%1 || %2, 'N')").arg(chance(30) ? QStringLiteral("''") : texto(p - 1),
                                                          chance(30) ? QStringLiteral("NULL") : numero(p - 1));
    case 6:
        // The '' search value tests DECODE matching against an empty string, which Oracle treats
        // as null.
        return QStringLiteral("DECODE(%1, %2, 'a', '', 'b', %3)").arg(numero(p - 1), literalNumero(), texto(p - 1));
    case 0:
        return QStringLiteral("TO_CHAR(%1)").arg(numero(p));
    case 1:
    case 2:
        return QStringLiteral("TO_CHAR(%1, '%2')").arg(numero(p), modeloNumero());
    case 3:
        return QStringLiteral("TO_CHAR(%1, '%2')").arg(data(p), modeloData(false));
    default:
        // The NLS parameter fixes the decimal character to '.' and the group character to ','.
        return QStringLiteral("TO_CHAR(%1, '%2', 'NLS_NUMERIC_CHARACTERS=''.,''')").arg(numero(p), modeloNumero());
    }
}

QString GeradorOracle::expressao()
{
    const int profundidade = 1 + ate(3);
    // One draw in four is a number, one a date printed with a fixed model, and two are text.
    switch (ate(4)) {
    case 0:
        return numero(profundidade);
    case 1:
        return QStringLiteral("TO_CHAR(%1, 'DD/MM/YYYY HH24:MI:SS')").arg(data(profundidade));
    default:
        return texto(profundidade);
    }
}

QString GeradorOracle::modeloNumero()
{
    QString m;
    if (chance(40))
        m += QStringLiteral("FM");
    const int sinal = ate(6);  // 0 S at the start, 1 S at the end, 2 MI, 3 PR, else none
    if (sinal == 0)
        m += u'S';
    // 0 gives L, 1 gives $, and 2–7 give no currency.
    const int moeda = ate(8);
    if (moeda == 0)
        m += u'L';
    else if (moeda == 1)
        m += u'$';
    // One choice picks literal ',' and '.' or G and D for both the group and the decimal mark, so
    // a model never mixes the two styles.
    const bool ponto = chance(30);
    const int inteiros = ate(7);
    // A group mark can go only before a digit whose remaining count is a multiple of 3; with six
    // digits that gives 999G999.
    for (int i = 0; i < inteiros; ++i) {
        if (i > 0 && (inteiros - i) % 3 == 0 && chance(60))
            m += ponto ? u',' : u'G';
        m += chance(25) ? u'0' : u'9';
    }
    const int fracao = ate(5);
    // With no integer digits, one fraction digit is forced, for example D9, so the model always
    // holds a digit.
    if (fracao > 0 || inteiros == 0) {
        m += ponto ? u'.' : u'D';
        for (int i = 0; i < std::max(fracao, 1); ++i)
            m += chance(30) ? u'0' : u'9';
    }
    if (sinal == 1)
        m += u'S';
    else if (sinal == 2)
        m += QStringLiteral("MI");
    else if (sinal == 3)
        m += QStringLiteral("PR");
    return m;
}

// saida has 30 entries, and ate(30) reaches all of them.
QString GeradorOracle::modeloData(bool entrada)
{
    // Elements TO_CHAR prints; those TO_DATE reads back keep every field it needs.
    static const char *const saida[] = {"D",  "DD",  "DDD",  "DY",   "DAY", "Dy",   "Day", "MM",   "MON",  "MONTH",
                                        "Mon", "Month", "RM", "YY", "YYYY", "RR",  "RRRR", "HH",  "HH12", "HH24",
                                        "MI", "SS",   "AM",  "PM",   "Q",   "FF3",  "SSSSS", "Y",  "YYY", "month"};
    // The input form draws with ate(8), so it never uses the last separator, " \"de\" ". The
    // output form draws from all nine.
    static const char *const separadores[] = {"/", "-", " ", ":", ".", ",", ";", "", " \"de\" "};
    QStringList partes;
    if (entrada) {
        // Day, month and year in some order and form, then maybe the time.
        const char *const dias[] = {"DD", "DDD"};
        const char *const meses[] = {"MM", "MON", "MONTH", "RM", "Mon"};
        const char *const anos[] = {"YYYY", "RRRR", "RR", "YY"};
        const QString dia = QLatin1String(dias[ate(2)]);
        const QString sep = QLatin1String(separadores[ate(8)]);
        // DDD pairs only with a four-digit year; day-first order uses all four year forms,
        // year-first only the four-digit ones.
        if (dia == u"DDD")
            partes << dia + sep + QLatin1String(anos[ate(2)]);
        else if (chance(50))
            partes << dia + sep + QLatin1String(meses[ate(5)]) + sep + QLatin1String(anos[ate(4)]);
        else
            partes << QLatin1String(anos[ate(2)]) + sep + QLatin1String(meses[ate(5)]) + sep + dia;
        // 0 adds no time; 1–3 add one of three time forms.
        const int hora = ate(4);
        if (hora == 1)
            partes << QStringLiteral(" HH24:MI:SS");
        else if (hora == 2)
            partes << QStringLiteral(" HH:MI AM");
        else if (hora == 3)
            partes << QStringLiteral(" SSSSS");
        QString m = partes.join(QString());
        // FX is prefixed only when there is a separator.
        if (chance(20))
            m.prepend(QStringLiteral("FM"));
        else if (chance(10) && !sep.isEmpty())
            m.prepend(QStringLiteral("FX"));
        return m;
    }
    QString m;
    // The output model joins 1 to 5 elements, each with a 10% chance of an FM prefix.
    const int n = 1 + ate(5);
    for (int i = 0; i < n; ++i) {
        if (chance(10))
            m += QStringLiteral("FM");
        m += QLatin1String(saida[ate(30)]);
        if (i + 1 < n)
            m += QLatin1String(separadores[ate(9)]);
    }
    return m;
}

} // namespace tervo::test
