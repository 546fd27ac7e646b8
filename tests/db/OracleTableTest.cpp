// Oracle expressions with the result Oracle gives, run through the station's
// own layer on each backend: the same text on both, and Oracle's.
#include "DbFixture.h"

#include "DbError.h"
#include "Query.h"

using namespace tervo;

namespace {

class OracleTableTest : public test::DbTest {
protected:
    /// The first column of `select <expressao> from dual` as the station shows it;
    /// "<null>" for null, "<erro>" and the message when the statement fails.
    QString avaliar(const QString &expressao)
    {
        db::Query q;
        q.Add(QStringLiteral("select ") + expressao + QStringLiteral(" resultado from dual"));
        try {
            q.Open();
        } catch (const db::Error &e) {
            return QStringLiteral("<erro> ") + e.message();
        }
        const db::Field f = q.FieldByName(QStringLiteral("resultado"));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
};

struct Caso {
    const char *expressao;
    const char *oracle;  ///< Oracle's result as the station prints it (decimal comma, dd/mm/yyyy)
};

// A date with every field distinct: Tuesday 15 December 2026, 15:04:05 (day 349 of the year).
#define DIA "to_date('15/12/2026 15:04:05', 'DD/MM/YYYY HH24:MI:SS')"

const Caso kCasos[] = {
    // Division is exact, whole literals included (rules 1 and 12 of label validation divide so).
    {"50*3/100", "1,5"},
    {"12/5", "2,4"},
    {"round(5/2)", "3"},
    {"trunc(7/2)", "3"},
    {"30 + ((30 * 7)/100)", "32,1"},
    {"1/3", "0,333333333333333"},
    {"to_char(1/3)", ",333333333333333"},
    {"to_char(2/3*3)", "2"},
    {"to_char(-7/2)", "-3,5"},
    {"nvl(null, 5) / 2", "2,5"},
    {"to_char('01110' + 1)", "1111"},  // Oracle's own example of implicit conversion
    // ROUND half away from zero on the decimal value, TRUNC toward zero; places may be negative.
    {"round(2.5)", "3"},
    {"round(-2.5)", "-3"},
    {"round(1.005, 2)", "1,01"},
    {"round(2.675, 2)", "2,68"},
    {"round(0.1 + 0.2, 1)", "0,3"},
    {"round(1234.5678, -2)", "1200"},
    {"round(15.193, 1)", "15,2"},  // Oracle documentation
    {"round(15.193, -1)", "20"},   // Oracle documentation
    {"trunc(15.79, 1)", "15,7"},   // Oracle documentation
    {"trunc(15.79, -1)", "10"},    // Oracle documentation
    {"trunc(-1.5)", "-1"},
    {"trunc(1.999, 2)", "1,99"},
    {"round(null, 2)", "<null>"},
    // Number models: Oracle documentation examples.
    {"to_char(-10000, 'L99G999D99MI', 'NLS_NUMERIC_CHARACTERS = '',.'' NLS_CURRENCY = ''AusDollars'' ')",
     "AusDollars10.000,00-"},
    {"to_char(-1, '$9')", "-$1"},
    {"to_char(-1234567890, '9999999999S')", "1234567890-"},
    {"to_char(1234567890, '9999999999S')", "1234567890+"},
    {"to_char(0.1, '99.99')", "   .10"},
    {"to_char(-0.2, '99.99')", "  -.20"},
    {"to_char(0, '90.99')", "  0.00"},
    {"to_char(0.1, '90.99')", "  0.10"},
    {"to_char(-0.2, '90.99')", " -0.20"},
    {"to_char(0, '9999')", "    0"},
    {"to_char(1, '9999')", "    1"},
    {"to_char(123.456, '999.999')", " 123.456"},
    {"to_char(-123.456, '999.999')", "-123.456"},
    {"to_char(123.456, 'FM999.009')", "123.456"},
    {"to_char(123.45, 'FM999.009')", "123.45"},
    {"to_char(123, 'FM999.009')", "123.00"},
    {"to_char(-12345, '999999MI')", " 12345-"},
    {"to_char(-12345, '999999PR')", " <12345>"},
    {"to_char(87, '999PR')", "  87 "},
    {"to_char(666.66, '99.99')", "######"},
    {"to_char(123, '0999999')", " 0000123"},
    // Number models of the plants' layouts (weights, counts, box numbers), session NLS ',.'.
    {"to_char(24.45, '9990D00')", "   24,45"},
    {"to_char(24.45, 'FM9990D000')", "24,450"},
    {"to_char(1234.5, 'FM9G999G990D00')", "1.234,50"},
    {"to_char(12, 'FM990D99')", "12,"},
    {"to_char(42, '000000')", " 000042"},
    {"to_char(42, 'FM000000')", "000042"},
    {"to_char(2.5, 'FM0D0', 'NLS_NUMERIC_CHARACTERS=''.,''')", "2.5"},
    {"to_char(12.5, 'FMS990D0')", "+12,5"},
    {"to_char(1.5)", "1,5"},
    {"to_char(-0.5)", "-,5"},
    {"to_char(1234.5, 'L9G999D99')", "         R$1.234,50"},  // blanks left of the symbol: L takes ten
    {"to_char(1234.5, 'FML9G999D99')", "R$1.234,5"},
    // A null or empty model is null, as '' is null in Oracle.
    {"to_char(5, '')", "<null>"},
    {"to_char(5, null)", "<null>"},
    {"to_char(" DIA ", '')", "<null>"},
    {"to_date('', 'DD/MM/YYYY')", "<null>"},
    {"to_date('15/12/2026', '')", "<null>"},
    // Date models: every element, the plants' language (Brazilian Portuguese) and its names.
    {"to_char(" DIA ", 'D DD DDD')", "3 15 349"},
    {"to_char(" DIA ", 'DY DAY')", "TER TERÇA-FEIRA  "},
    {"to_char(" DIA ", 'MM MON MONTH RM')", "12 DEZ DEZEMBRO  XII "},
    {"to_char(" DIA ", 'YY YYYY RR RRRR')", "26 2026 26 2026"},
    {"to_char(" DIA ", 'HH HH12 HH24 MI SS AM PM')", "03 03 15 04 05 PM PM"},
    {"to_char(" DIA ", 'DD/MON/RR')", "15/DEZ/26"},
    {"to_char(" DIA ", 'DD/MM/RRRR')", "15/12/2026"},
    {"to_char(" DIA ", 'HH:MI AM')", "03:04 PM"},
    {"to_char(" DIA ", 'HH24:MI:SS.FF3')", "15:04:05.000"},
    {"to_char(" DIA ", 'DD \"de\" FMMonth \"de\" YYYY')", "15 de Dezembro de 2026"},
    {"to_char(" DIA ", 'Dy, fmDay')", "Ter, Terça-Feira"},
    {"to_char(" DIA ", 'Mon-yy')", "Dez-26"},
    {"to_char(" DIA ", 'YYMMDD')", "261215"},
    {"to_char(" DIA ", 'DD.MM.YYYY HH24\"h\"')", "15.12.2026 15h"},
    {"to_char(" DIA ", 'Q SSSSS')", "4 54245"},
    {"to_char(to_date('05/01/2026 07:08', 'DD/MM/YYYY HH24:MI'), 'FMDD/MM/YYYY HH24:MI')", "5/1/2026 7:8"},
    {"to_char(to_date('05/01/2026 07:08', 'DD/MM/YYYY HH24:MI'), 'FMDD/FMMM/YYYY')", "5/01/2026"},
    {"to_char(to_date('05/01/2026 00:30', 'DD/MM/YYYY HH24:MI'), 'HH12:MI A.M.')", "12:30 A.M."},
    {"to_char(" DIA ", 'DY, DD MON YYYY', 'NLS_DATE_LANGUAGE = ENGLISH')", "TUE, 15 DEC 2026"},
    {"to_char(" DIA ", 'fmDay', 'NLS_DATE_LANGUAGE = SPANISH')", "Martes"},
    {"to_char(" DIA ")", "15/12/2026"},
    // TO_DATE and TO_TIMESTAMP keep the time.
    {"to_char(to_date('15/12/2026 15:04', 'DD/MM/YYYY HH24:MI'), 'HH24')", "15"},
    {"to_char(to_date('15/12/2026 15:04', 'DD/MM/YYYY HH24:MI'), 'HH')", "03"},
    {"to_date('15/12/2026 15:04', 'DD/MM/YYYY HH24:MI')", "15/12/2026 15:04:00"},
    {"to_date('15/12/2026', 'DD/MM/YYYY HH24:MI:SS')", "15/12/2026"},
    {"to_char(to_timestamp('15/12/2026 15:04:05,123', 'DD/MM/YYYY HH24:MI:SS,FF3'), 'SS.FF3')", "05.123"},
    {"to_char(to_date('January 15, 1989, 11:00 A.M.', 'Month dd, YYYY, HH:MI A.M.', 'NLS_DATE_LANGUAGE = American'),"
     " 'DD/MM/YYYY HH24:MI')",
     "15/01/1989 11:00"},  // Oracle documentation
    {"to_char(to_date('27-OCT-98', 'DD-MON-RR', 'NLS_DATE_LANGUAGE = AMERICAN'), 'YYYY')", "1998"},
    {"to_char(to_date('27-OCT-17', 'DD-MON-RR', 'NLS_DATE_LANGUAGE = AMERICAN'), 'YYYY')", "2017"},
    {"to_char(to_date('15/dez/26', 'DD/MON/RR'), 'DD/MM/YYYY')", "15/12/2026"},
    {"to_char(to_date('15/12/26', 'DD/MM/RRRR'), 'DD/MM/YYYY')", "15/12/2026"},
    {"to_char(to_date('15122026', 'DDMMYYYY'), 'DD/MM/YYYY')", "15/12/2026"},
    {"to_char(to_date('03:04 PM', 'HH:MI AM'), 'HH24:MI')", "15:04"},
    // FX: the Oracle documentation's table of matches.
    {"to_char(to_date('15/ JAN /1998', 'DD-MON-YYYY'), 'DD/MM/YYYY')", "15/01/1998"},
    {"to_char(to_date(' 15! JAN % /1998', 'DD-MON-YYYY'), 'DD/MM/YYYY')", "15/01/1998"},
    {"to_char(to_date('15-JAN-1998', 'FXDD-MON-YYYY'), 'DD/MM/YYYY')", "15/01/1998"},
    {"to_char(to_date('01-JAN-1998', 'FXDD-MON-YYYY'), 'DD/MM/YYYY')", "01/01/1998"},
    {"to_char(to_date('1-JAN-1998', 'FXFMDD-MON-YYYY'), 'DD/MM/YYYY')", "01/01/1998"},
    {"to_date('15/JAN/1998', 'FXDD-MON-YYYY')", "<erro> ORA-01861: literal does not match format string"},
    {"to_date('1-JAN-1998', 'FXDD-MON-YYYY')", "<erro> ORA-01861: literal does not match format string"},
    {"to_date('31/02/2026', 'DD/MM/YYYY')", "<erro> ORA-01839: date not valid for month specified"},
    {"to_date('15/13/2026', 'DD/MM/YYYY')", "<erro> ORA-01843: not a valid month"},
    // Date arithmetic: days, fractions of a day, days between.
    {"to_char(" DIA " + 1, 'DD/MM/YYYY HH24:MI')", "16/12/2026 15:04"},
    {"to_char(1 + " DIA ", 'DD/MM/YYYY HH24:MI')", "16/12/2026 15:04"},
    {"to_char(" DIA " + 1/24, 'DD/MM/YYYY HH24:MI')", "15/12/2026 16:04"},
    {"to_char(" DIA " - 0.5, 'DD/MM/YYYY HH24:MI')", "15/12/2026 03:04"},
    {"to_date('16/12/2026', 'DD/MM/YYYY') - to_date('15/12/2026 12:00', 'DD/MM/YYYY HH24:MI')", "0,5"},
    {"trunc(sysdate + 1) - trunc(sysdate)", "1"},
    {"trunc(sysdate) - trunc(sysdate - 3)", "3"},
    {"to_char(trunc(" DIA "), 'DD/MM/YYYY HH24:MI')", "15/12/2026 00:00"},
    {"to_char(add_months(to_date('31/01/2026', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY')", "28/02/2026"},
    {"to_char(add_months(to_date('28/02/2026', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY')", "31/03/2026"},
    {"to_char(add_months(to_date('15/01/2026 10:30', 'DD/MM/YYYY HH24:MI'), -2), 'DD/MM/YYYY HH24:MI')",
     "15/11/2025 10:30"},
    {"to_char(last_day(to_date('10/02/2024 08:00', 'DD/MM/YYYY HH24:MI')), 'DD/MM/YYYY HH24:MI')", "29/02/2024 08:00"},
    {"months_between(to_date('02-02-1995', 'MM-DD-YYYY'), to_date('01-01-1995', 'MM-DD-YYYY'))",
     "1,03225806451613"},  // Oracle documentation
    {"months_between(to_date('31/03/2026', 'DD/MM/YYYY'), to_date('28/02/2026', 'DD/MM/YYYY'))", "1"},
    {"to_char(trunc(to_date('27-OCT-92', 'DD-MON-YY', 'NLS_DATE_LANGUAGE = AMERICAN'), 'YEAR'), 'DD-MM-YY')",
     "01-01-92"},  // Oracle documentation
    {"to_char(round(to_date('27-OCT-92', 'DD-MON-YY', 'NLS_DATE_LANGUAGE = AMERICAN'), 'YEAR'), 'DD-MM-YY')",
     "01-01-93"},  // Oracle documentation
    {"to_char(trunc(" DIA ", 'MM'), 'DD/MM/YYYY HH24:MI')", "01/12/2026 00:00"},
    {"to_char(round(" DIA ", 'MM'), 'DD/MM/YYYY')", "01/12/2026"},
    {"to_char(round(" DIA " + 1, 'MM'), 'DD/MM/YYYY')", "01/01/2027"},
    {"to_char(round(" DIA "), 'DD/MM/YYYY')", "16/12/2026"},
    {"to_char(trunc(" DIA ", 'HH24'), 'HH24:MI')", "15:00"},
    {"to_char(trunc(" DIA ", 'DAY'), 'DD/MM/YYYY')", "13/12/2026"},
    {"to_char(trunc(" DIA ", 'IW'), 'DD/MM/YYYY')", "14/12/2026"},
    {"to_char(trunc(" DIA ", 'Q'), 'DD/MM/YYYY')", "01/10/2026"},
    // NVL and DECODE: null matches null; numbers by value.
    {"nvl(null, 'x')", "x"},
    {"decode(null, null, 'nulo', 'outro')", "nulo"},
    {"decode(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
    {"decode(1.5, 1, 'um', 'outro')", "outro"},
    {"decode(3, 1, 'um')", "<null>"},
    {"decode(mod(7, 2), 0, 10, 1, 10.5, 0) * 2", "21"},
    // Found by the differential test (SQLite and PostgreSQL disagreed before the mend).
    {"mod(411.40, 7)", "5,4"},
    {"to_char(mod(77.675 - 74.25, 1))", ",425"},
    {"round(null)", "<null>"},
    {"to_char(round(decode(null, 545, null, null)), 'FM99909D9MI')", "<null>"},
    {"null - round(97173 * -59948, 0)", "<null>"},
    {"round(97173 * -59948, 0)", "-5825327004"},
    {"decode(3, 451, 0, 66742) * -78736", "-5254998112"},
    {"910 / 93.5", "9,73262032085561"},
    {"0.523 / 11", "0,0475454545454545"},
    {"0.1 + 0.2", "0,3"},
    {"to_char(to_date(to_char(" DIA ", 'YYYYRMDD SSSSS'), 'YYYYRMDD SSSSS'), 'DD/MM/YYYY HH24:MI:SS')",
     "15/12/2026 15:04:05"},
    {"add_months(" DIA ", -41728)", "<erro>"},
    {"nvl(0.103, months_between(add_months(" DIA ", -41728), " DIA "))", "<erro>"},  // NVL computes both
    {"months_between(add_months(" DIA ", 96900), " DIA ") + null", "<erro>"},
    {"nvl(decode(1, 1, 5, 1 / 0), 0)", "5"},  // DECODE computes only the result it chooses
    // Concatenation turns numbers and dates into text as TO_CHAR does.
    {"'Peso: ' || 24.5", "Peso: 24,5"},
    {"'Lote ' || 12 || '/' || trunc(" DIA ")", "Lote 12/15/12/2026"},
    {"'x' || 1 + 2 * 3", "<erro>"},
    // || lets a null operand go; only when nothing is left is the whole null ('' is null).
    {"'x' || null || 'y'", "xy"},
    {"nvl('a' || null, 'N')", "a"},
    {"nvl(null || null, 'N')", "N"},
    {"nvl('' || '', 'N')", "N"},
    {"'a' || 12 || 2.5 || null", "a122,5"},
    {"length('x' || null)", "1"},
    {"'<' || decode(1, 2, 'b') || '>'", "<>"},
    // Numbers written with an exponent are one literal.
    {"2.5e3 * 2", "5000"},
    {"1.5E-3 * 2", "0,003"},
    {"1e2 / 8", "12,5"},
    {"to_char(2E+3, 'FM9999')", "2000"},
    {"-1e1 + 3", "-7"},
    // DECODE compares in the first search value's type and answers in the first result's.
    {"decode('1', 1, 'n')", "n"},
    {"decode(1, '1', 'y', 'n')", "y"},
    {"decode(1, 1, 5, 'x')", "5"},
    {"decode(1, 2, 5, '7') + 1", "8"},
    {"decode(1, 2, 5, 'x')", "<erro> ORA-01722: invalid number"},
    {"decode(1, 1, 'a', 2)", "a"},
    {"decode(1, 2, 'a', 2.5)", "2,5"},
    {"decode(2, '1', 'um', '02', 'dois', 2, 'x')", "x"},
    {"decode(mod(9, 4), 1, 'um', 'outro')", "um"},
    // A zero shows its 0 only where the model has no decimal element (FM leaving none, too).
    {"to_char(0, '99.99')", "   .00"},  // Oracle documentation
    {"to_char(0.001, '99.99')", "   .00"},
    {"to_char(0, '9999D99')", "     ,00"},
    {"to_char(0, 'FM99.99')", "0."},
    {"to_char(0, '90.99')", "  0.00"},
    // Oracle's empty text is null.
    {"nvl('', 'x')", "x"},
    {"decode('', null, 'e', 'ne')", "e"},
    {"length('')", "<null>"},
    {"nvl(substr('abc', 5), 'N')", "N"},
    {"nvl(lower(''), 'N')", "N"},
    {"replace('a-b-c', '-', '')", "abc"},
    {"replace('a-b-c', '-')", "abc"},
    {"replace('a-b', null, 'x')", "a-b"},
    {"nvl(rpad('ab', 0), 'N')", "N"},
    // The same functions on both backends, with Oracle's conversions.
    {"greatest(3, 7, 5)", "7"},
    {"least(3, 7, 5)", "3"},
    {"greatest(3, null, 5)", "<null>"},
    {"least('b', 'a', 'c')", "a"},
    {"greatest(10, '9')", "10"},
    {"lpad('ab', 5, '*')", "***ab"},
    {"lpad('abcdef', 3)", "abc"},
    {"lpad(7, 3, '0')", "007"},
    {"rpad(5, 3) || '|'", "5  |"},
    {"rpad(2.5, 5, '0')", "2,500"},
    {"initcap('the SOAP opera-x 2b')", "The Soap Opera-X 2b"},
    {"instr('CORPORATE FLOOR', 'OR')", "2"},
    {"instr('abc', 'z')", "0"},
    {"nvl(5, '7') + 1", "6"},
    {"nvl(5, 'x')", "<erro> ORA-01722: invalid number"},  // the second value takes the first's type
    {"nvl('a', 5)", "a"},
    {"nvl(null, 2.5) || ''", "2,5"},
    {"5 / 0", "<erro> ORA-01476: divisor is equal to zero"},
    {"nvl(1 / 0, 1)", "<erro> ORA-01476: divisor is equal to zero"},
    // Whole numbers past 15 significant digits: the dialect's result (Oracle keeps 38 digits),
    // written out, never with an exponent or decimals the value does not have.
    {"to_char(123456789012345678)", "123456789012346000"},
    {"123456789012345678 + 0.5", "123456789012346000"},
    {"1e20 / 3", "33333333333333300000"},
    {"-1e20 / 3", "-33333333333333300000"},
    {"1 / 3e6", "0,000000333333333333333"},
};

} // namespace

TEST_P(OracleTableTest, EachExpressionGivesOraclesResult)
{
    for (const Caso &c : kCasos) {
        const QString obtido = avaliar(QString::fromUtf8(c.expressao));
        const QString esperado = QString::fromUtf8(c.oracle);
        if (esperado == u"<erro>")
            EXPECT_TRUE(obtido.startsWith(u"<erro>")) << c.expressao << " -> " << obtido.toStdString();
        else
            EXPECT_EQ(obtido, esperado) << c.expressao;
    }
}

TEST_P(OracleTableTest, AnElementTheDialectCannotHonourIsRefusedByName)
{
    const struct {
        const char *expressao;
        const char *elemento;
    } casos[] = {
        {"to_char(" DIA ", 'DDTH')", "'TH'"},
        {"to_char(" DIA ", 'DD-MM-YYYY HH24:MI:SSxFF')", "'xFF'"},
        {"to_char(" DIA ", 'DL')", "'DL'"},
        {"to_char(5, '99V99')", "'V'"},
        {"to_char(5, '9.9EEEE')", "'EEEE'"},
        {"to_char(5, 'B999')", "'B'"},
        {"to_char(5, '9D9D9')", "'D'"},
        {"to_date('15/12/2026', 'DD/MM/YYYY Q')", "'Q'"},
        {"to_date('15/12/2026 10:00:00.5', 'DD/MM/YYYY HH24:MI:SS.FF')", "'FF'"},
        {"trunc(" DIA ", 'XX')", "'XX'"},
        {"to_char(" DIA ", 'Y,YYY')", "'Y,YYY'"},
        {"to_char(" DIA ", 'YEAR')", "'YEAR'"},
        {"to_char(" DIA ", 'DL')", "'DL'"},
        {"to_char(" DIA ", 'DD-Mon-YYYY AD')", "'AD'"},
        {"to_char(" DIA ", 'IYYY-IW')", "'IYYY'"},
        {"to_date('2026 2027', 'YYYY YYYY')", "ORA-01810"},
        {"to_date('2026 26', 'YYYY RR')", "ORA-01810"},
        {"to_date('10 11', 'HH24 HH')", "ORA-01810"},
        {"instr('abcb', 'b', 1, 2)", "INSTR"},
    };
    for (const auto &c : casos) {
        const QString obtido = avaliar(QString::fromUtf8(c.expressao));
        EXPECT_TRUE(obtido.startsWith(u"<erro>") && obtido.contains(QString::fromUtf8(c.elemento)))
            << c.expressao << " -> " << obtido.toStdString();
    }
}

TEST_P(OracleTableTest, DecodeComputesItsValueOnce)
{
    // A sequence's NEXTVAL as DECODE's value advances the sequence once, whatever the search values.
    const auto proximo = [this] {
        db::Query q;
        q.Add(QStringLiteral("select tervo_pcp.sq_numero_caixa.nextval n from dual"));
        q.Open();
        return q.FieldByName(QStringLiteral("n")).AsInteger();
    };
    const qint64 antes = proximo();
    db::Query q;
    q.Add(QStringLiteral("select decode(tervo_pcp.sq_numero_caixa.nextval - :base, 10, 'a', 20, 'b', 30, 'c', 'd') r "
                         "from dual"));
    q.ParamByName(QStringLiteral("base")) = antes;
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("r")).AsString(), QStringLiteral("d"));
    EXPECT_EQ(proximo(), antes + 2);
    // Its value in a row of a table, and an aggregate of the statement's rows, still compare as they should.
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero) values (1, 2.5)"));
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero) values (2, 4)"));
    EXPECT_EQ(avaliar(QStringLiteral("(select max(decode(numero * 2, 5, 'cinco', 'outro')) from tervo.clausula_in)")),
              QStringLiteral("outro"));
    EXPECT_EQ(avaliar(QStringLiteral("(select min(decode(numero * 2, 5, 'cinco', 'outro')) from tervo.clausula_in)")),
              QStringLiteral("cinco"));
    EXPECT_EQ(avaliar(QStringLiteral("(select decode(count(*), 2, 'duas', 'outra') from tervo.clausula_in)")),
              QStringLiteral("duas"));
}

TEST_P(OracleTableTest, ModelsGivenAsParametersAreCompiledLikeLiteralOnes)
{
    const auto valor = [this](const QString &sql, const QString &modelo) {
        db::Query q;
        q.Add(sql);
        q.ParamByName(QStringLiteral("modelo")) = modelo;
        q.Open();
        return q.FieldByName(QStringLiteral("r")).IsNull() ? QStringLiteral("<null>")
                                                            : q.FieldByName(QStringLiteral("r")).AsString();
    };
    const QString data = QStringLiteral("select to_char(" DIA ", :modelo) r from dual");
    EXPECT_EQ(valor(data, QStringLiteral("DD/MON/RR HH:MI")), QStringLiteral("15/DEZ/26 03:04"));
    EXPECT_EQ(valor(data, QString()), QStringLiteral("<null>"));
    EXPECT_EQ(valor(QStringLiteral("select to_char(to_date('15/12/2026 15:04', :modelo), 'HH24:MI') r from dual"),
                    QStringLiteral("DD/MM/YYYY HH24:MI")),
              QStringLiteral("15:04"));
    EXPECT_THROW(valor(data, QStringLiteral("DDTH")), db::DatabaseError);
}

TEST_P(OracleTableTest, TheSessionsLanguageAndNumericCharactersComeFromAlterSession)
{
    exec(QStringLiteral("ALTER SESSION SET NLS_DATE_LANGUAGE = ENGLISH NLS_NUMERIC_CHARACTERS = '.,' "
                        "NLS_CURRENCY = '$'"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(" DIA ", 'Day DD Mon')")), QStringLiteral("Tuesday   15 Dec"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(1234.5, 'FM9G990D00')")), QStringLiteral("1,234.50"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(1.5)")), QStringLiteral("1.5"));
    // The Oracle documentation's example, in a session of the United States.
    EXPECT_EQ(avaliar(QStringLiteral("to_char(-10000, 'L99G999D99MI')")), QStringLiteral("         $10,000.00-"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(to_date('15-DEC-2026', 'DD-MON-YYYY'), 'DD/MM')")), QStringLiteral("15/12"));
    // The session's format read and printed before it changes, and again after (it is kept compiled).
    EXPECT_EQ(avaliar(QStringLiteral("to_char(" DIA ")")), QStringLiteral("15/12/2026"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(to_date('02/01/2027'), 'DD/MM/YYYY')")), QStringLiteral("02/01/2027"));
    exec(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(" DIA ")")), QStringLiteral("15-DEC-26"));
    EXPECT_EQ(avaliar(QStringLiteral("to_char(to_date('01-JAN-27'), 'DD/MM/YYYY')")), QStringLiteral("01/01/2027"));
    EXPECT_THROW(exec(QStringLiteral("ALTER SESSION SET NLS_DATE_LANGUAGE = KLINGON")), db::DatabaseError);
    EXPECT_THROW(exec(QStringLiteral("ALTER SESSION SET NLS_SORT = BINARY")), db::DatabaseError);
}

TEST_P(OracleTableTest, ColumnKindsComeFromTheStatementNotFromTheFirstRow)
{
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero, data, caracter) values (1, null, null, null)"));
    exec(QStringLiteral("insert into tervo.clausula_in (chave, numero, data, caracter) values (2, 2.5, "
                        "to_date('15/12/2026', 'DD/MM/YYYY'), 'x')"));
    db::Query q;
    q.Add(QStringLiteral("select nvl(numero, null) n, decode(chave, 1, null, data) d, to_char(numero) t, "
                         "numero / 2 m, data + 1 a, chave c"));
    q.Add(QStringLiteral("  from tervo.clausula_in order by chave"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    ASSERT_EQ(q.Rows().kinds.size(), 6);
    // The first row is all null: the kinds still come from what the statement computes, or its other rows.
    EXPECT_EQ(q.Rows().kinds[0], db::FieldKind::Float);
    EXPECT_EQ(q.Rows().kinds[1], db::FieldKind::DateTime);
    EXPECT_EQ(q.Rows().kinds[2], db::FieldKind::Text);
    EXPECT_EQ(q.Rows().kinds[3], db::FieldKind::Float);
    EXPECT_EQ(q.Rows().kinds[4], db::FieldKind::DateTime);
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("m")).AsString(), QStringLiteral("1,25"));
    // Text that looks like a date stays text where the statement says it is text.
    db::Query t;
    t.Add(QStringLiteral("select to_char(data, 'YYYY-MM-DD HH24:MI:SS') t from tervo.clausula_in where chave = 2"));
    t.Open();
    EXPECT_EQ(t.Rows().kinds[0], db::FieldKind::Text);
    EXPECT_EQ(t.FieldByName(QStringLiteral("t")).Value().typeId(), QMetaType::QString);
}

INSTANTIATE_TEST_SUITE_P(Backends, OracleTableTest, TERVO_BACKENDS);
