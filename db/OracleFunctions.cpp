/*
 * Implements Oracle-style date and number behaviour over plain values. It covers parsing and
 * printing DataHora text, 15-significant-digit decimal arithmetic on doubles, TO_CHAR number and
 * date formatting, TO_DATE parsing, and date arithmetic, truncation and rounding. Decimal15 is the
 * shared form: a double becomes a sign, up to 15 significant digits and an exponent, and fixar
 * turns it into a fixed-point Fixo at a given number of places, which ROUND, TRUNC, MOD and the
 * number formatter all go through. Arithmetic first tries an exact path through millionths,
 * otherwise aligns whole mantissas in 128-bit integers, rounds back to 15 digits and lets strtod
 * parse the decimal text. Date parsing matches a regex from expressaoEntrada and reads its
 * captures in the order of a parallel list of field names.
 */
#include "OracleFunctions.h"

#include "DbError.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <cstdlib>

namespace tervo::db {

namespace {

int diasNoMes(int ano, int mes) { return QDate(ano, mes, 1).daysInMonth(); }

/// Digits at `texto[de..de+n)` as a number; -1 when any is not a digit.
int digitos(QStringView texto, qsizetype de, qsizetype n)
{
    // A range past the end of the text also yields -1, so callers can probe fixed positions of
    // short text without checking its length first; e.g. digitos("2024-05", 0, 4) is 2024.
    if (de + n > texto.size())
        return -1;
    int v = 0;
    for (qsizetype i = de; i < de + n; ++i) {
        const char16_t c = texto[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

constexpr qint64 kSegundosDia = 86400;

// Seconds counted from Julian day zero, so differences and additions of whole seconds cross month
// and year ends without calendar logic.
qint64 segundosTotais(const DataHora &d) { return d.data().toJulianDay() * kSegundosDia + d.segundosDoDia(); }

DataHora deSegundos(qint64 total, int micro = 0)
{
    // Floor division: C++ truncates toward zero, so a negative remainder is moved into the day
    // before; e.g. total -1 gives day -1 with 86399 seconds.
    qint64 dia = total / kSegundosDia;
    qint64 resto = total % kSegundosDia;
    if (resto < 0) {
        resto += kSegundosDia;
        --dia;
    }
    return DataHora::de(QDate::fromJulianDay(dia), resto, micro);
}

} // namespace

// --- Date-time values ------------------------------------------------------

QDateTime DataHora::paraQDateTime() const
{
    // Microseconds are cut down to milliseconds, the finest unit QTime holds.
    return QDateTime(data(), QTime(hora, minuto, segundo, micro / 1000));
}

DataHora DataHora::de(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The reverse only has milliseconds to give, so the last three digits of micro come back as
    // zeros.
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() * 1000};
}

DataHora DataHora::de(const QDate &d, qint64 segundosDoDia, int micro)
{
    // Splits seconds of the day into clock fields; e.g. 45296 gives 12:34:56.
    return {d.year(), d.month(), d.day(), int(segundosDoDia / 3600), int(segundosDoDia / 60 % 60),
            int(segundosDoDia % 60), micro};
}

std::optional<DataHora> lerDataHoraTexto(QStringView t)
{
    // Accepts "YYYY-MM-DD", then optionally " HH:MM" or "THH:MM", ":SS" and a fraction of 1 to 9
    // digits, with surrounding spaces and a trailing Z ignored. Before the size checks, the date
    // part is read at fixed positions; a text too short makes digitos return -1 and fails the
    // first check.
    while (!t.isEmpty() && t.front().isSpace())
        t = t.mid(1);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    if (t.endsWith(u'Z'))
        t.chop(1);
    DataHora d;
    d.ano = digitos(t, 0, 4);
    d.mes = digitos(t, 5, 2);
    d.dia = digitos(t, 8, 2);
    if (d.ano < 1 || d.mes < 1 || d.dia < 1 || t[4] != u'-' || t[7] != u'-' || !QDate::isValid(d.ano, d.mes, d.dia))
        return std::nullopt;
    // A bare date keeps the default time fields.
    if (t.size() == 10)
        return d;
    if (t.size() < 16 || (t[10] != u' ' && t[10] != u'T') || t[13] != u':')
        return std::nullopt;
    d.hora = digitos(t, 11, 2);
    d.minuto = digitos(t, 14, 2);
    if (t.size() > 16) {
        if (t.size() < 19 || t[16] != u':')
            return std::nullopt;
        d.segundo = digitos(t, 17, 2);
        if (t.size() > 19) {
            if (t[19] != u'.' || t.size() == 20 || t.size() > 29)
                return std::nullopt;
            // Only the first six fraction digits are kept; digits seven to nine must still be
            // digits but are dropped.
            const qsizetype n = t.size() - 20;
            const int f = digitos(t, 20, std::min<qsizetype>(n, 6));
            if (f < 0 || (n > 6 && digitos(t, 26, n - 6) < 0))
                return std::nullopt;
            d.micro = f;
            // A short fraction is scaled up to microseconds; e.g. ".5" gives 5 and then 500000.
            for (qsizetype k = n; k < 6; ++k)
                d.micro *= 10;
        }
    }
    if (d.hora < 0 || d.hora > 23 || d.minuto < 0 || d.minuto > 59 || d.segundo < 0 || d.segundo > 59)
        return std::nullopt;
    return d;
}

QDateTime parseDateTimeText(const QString &text)
{
    const auto d = lerDataHoraTexto(text);
    // A text that does not parse gives a null QDateTime rather than an error.
    return d ? d->paraQDateTime() : QDateTime();
}

QString textoDataHora(const DataHora &d)
{
    char buf[40];
    // The fraction is printed, always as six digits, only when there is one, so whole-second
    // values read back identically through lerDataHoraTexto.
    if (d.micro)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.ano, d.mes, d.dia, d.hora, d.minuto,
                      d.segundo, d.micro);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.ano, d.mes, d.dia, d.hora, d.minuto,
                      d.segundo);
    return QString::fromLatin1(buf);
}

// --- Numbers ---------------------------------------------------------------

Decimal15 Decimal15::de(double v)
{
    Decimal15 d;
    // Zero, infinities and NaN all give the empty digit string, which the rest of the file treats
    // as the value zero.
    if (v == 0 || !std::isfinite(v))
        return d;
    char buf[40];
    // The fixed layout of %.14e lets the pieces be cut by position: the leading digit at 0,
    // fourteen digits from 2, and the signed exponent from 17.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde+XX
    d.negativo = v < 0;
    d.digitos = QByteArray(buf, 1) + QByteArray(buf + 2, 14);
    // The value is read as 0.digits x 10^expoente, hence the +1; e.g. 123.45 gives
    // "1.23450000000000e+02", digits "12345" and expoente 3.
    d.expoente = std::atoi(buf + 17) + 1;
    while (d.digitos.endsWith('0'))
        d.digitos.chop(1);
    return d;
}

bool Fixo::zero() const
{
    // Empty digit strings count as zero, as fixar produces for values that round away entirely.
    return std::all_of(inteiros.begin(), inteiros.end(), [](char c) { return c == '0'; })
           && std::all_of(fracao.begin(), fracao.end(), [](char c) { return c == '0'; });
}

double Fixo::valor() const
{
    // The appended '0' keeps at least one digit after the point, and an empty integer part becomes
    // "0"; e.g. "123" with no fraction parses from "123.0".
    const QByteArray t = (negativo ? "-" : "") + (inteiros.isEmpty() ? QByteArray("0") : inteiros) + '.' + fracao + '0';
    return std::strtod(t.constData(), nullptr);
}

Fixo fixar(const Decimal15 &d, int casas, bool truncar)
{
    // value x 10^casas as whole digits, then the first digit cut off decides the rounding.
    const qsizetype n = d.digitos.size();
    // k is how many digits the value x 10^casas has before its point. E.g. digits "12345" with
    // expoente 3 and casas 1 give k 4, escalado "1234", and the cut digit '5' rounds it to "1235",
    // i.e. 123.5.
    const qsizetype k = qsizetype(d.expoente) + casas;
    QByteArray escalado;
    bool sobe = false;
    if (k >= n) {
        escalado = d.digitos + QByteArray(k - n, '0');
    } else if (k >= 0) {
        escalado = d.digitos.left(k);
        sobe = !truncar && d.digitos[k] >= '5';
    }
    if (sobe) {
        // Carry from the right: trailing nines become zeros, and a carry out of the top adds a new
        // leading 1, e.g. "999" becomes "1000".
        qsizetype i = escalado.size() - 1;
        for (; i >= 0 && escalado[i] == '9'; --i)
            escalado[i] = '0';
        if (i < 0)
            escalado.prepend('1');
        else
            ++escalado[i];
    }
    Fixo f;
    if (casas > 0) {
        // Pads on the left so the fraction has all its places; e.g. "5" at two places becomes
        // "05", giving 0.05.
        if (escalado.size() < casas)
            escalado = QByteArray(casas - escalado.size(), '0') + escalado;
        f.fracao = escalado.right(casas);
        f.inteiros = escalado.left(escalado.size() - casas);
    } else {
        // Negative casas round to tens, hundreds and so on, and the dropped positions come back as
        // zeros; e.g. 1234 at -2 gives "12" then "1200".
        f.inteiros = escalado.isEmpty() ? escalado : escalado + QByteArray(-casas, '0');
    }
    while (f.inteiros.startsWith('0'))
        f.inteiros.remove(0, 1);
    // A value that rounds to zero loses its sign, so -0.001 at two places is not shown as
    // negative.
    f.negativo = d.negativo && !f.zero();
    return f;
}

namespace {

/// mantissa x 10^expoente (mantissa whole) rounded to 15 significant digits, as a double.
double arredondar15(bool negativo, unsigned __int128 mantissa, int expoente)
{
    if (mantissa == 0)
        return 0;
    QByteArray digitos;
    for (; mantissa > 0; mantissa /= 10)
        digitos.prepend(char('0' + int(mantissa % 10)));
    Decimal15 d;
    d.negativo = negativo;
    // The same 0.digits x 10^expoente reading as Decimal15; e.g. mantissa 1234 with expoente -2 is
    // "0.1234e2", i.e. 12.34.
    d.expoente = expoente + int(digitos.size());
    if (digitos.size() > 15) {
        const bool sobe = digitos[15] >= '5';
        digitos.truncate(15);
        if (sobe) {
            qsizetype i = 14;
            for (; i >= 0 && digitos[i] == '9'; --i)
                digitos[i] = '0';
            // All fifteen digits were nines: the result is 1 followed by zeros, so one digit is
            // dropped to keep fifteen and the exponent grows by one.
            if (i < 0) {
                digitos.prepend('1');
                digitos.chop(1);
                ++d.expoente;
            } else {
                ++digitos[i];
            }
        }
    }
    const QByteArray texto = (negativo ? "-0." : "0.") + digitos + 'e' + QByteArray::number(d.expoente);
    return std::strtod(texto.constData(), nullptr);
}

/// A 15-digit decimal as a whole mantissa and the power of ten it is scaled by.
struct Escalado {
    bool negativo;
    unsigned __int128 mantissa;
    int expoente;
};

// value = mantissa x 10^expoente; e.g. digits "12345" with expoente 3 give 12345 x 10^-2 = 123.45.
Escalado escalado(const Decimal15 &d)
{
    return {d.negativo, d.digitos.isEmpty() ? 0 : (unsigned __int128)d.digitos.toULongLong(),
            d.expoente - int(d.digitos.size())};
}

unsigned __int128 potencia10(int n)
{
    unsigned __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

/// A value that is a decimal of at most six places below a billion, as its millionths: then
/// its 15-digit decimal is that, and sums and small products need no decimal text at all.
bool milionesimos(double v, qint64 *out)
{
    // The negated test also rejects NaN. Below 1e9 with six places a value has at most 15 digits,
    // so its millionths are its exact decimal.
    if (!(std::fabs(v) < 1e9))
        return false;
    const double escalado = v * 1e6;
    const qint64 n = qint64(std::llround(escalado));
    // Only values whose millionths convert back to exactly the same double qualify; e.g. 0.1 gives
    // 100000, but 1e-7 rounds to 0 and is refused.
    if (double(n) / 1e6 != v)
        return false;
    *out = n;
    return true;
}

} // namespace

double somaDecimal(double a, double b)
{
    qint64 x6 = 0, y6 = 0;
    if (milionesimos(a, &x6) && milionesimos(b, &y6))
        return double(x6 + y6) / 1e6;  // exact below 2^53, and at most 15 digits
    // Exact path not available: both values as 15-digit mantissas, aligned below.
    Escalado x = escalado(Decimal15::de(a)), y = escalado(Decimal15::de(b));
    if (x.mantissa == 0 || y.mantissa == 0)
        return x.mantissa == 0 ? arredondar15(y.negativo, y.mantissa, y.expoente)
                               : arredondar15(x.negativo, x.mantissa, x.expoente);
    // After the swap x has the larger exponent, and its mantissa is scaled down to y's exponent so
    // the two can be added as integers; e.g. 1e20 + 0.1 aligns as 10^21 + 1 at 10^-1 and rounds
    // back to 1e20.
    if (x.expoente < y.expoente)
        std::swap(x, y);
    const int diferenca = x.expoente - y.expoente;
    // Past 22 places the smaller value lies below the larger's 15th digit. The limit also keeps
    // the scaled mantissa, under 10^15 x 10^22, inside 128 bits.
    if (diferenca > 22)
        return arredondar15(x.negativo, x.mantissa, x.expoente);  // the other is below the 15th digit
    x.mantissa *= potencia10(diferenca);
    if (x.negativo == y.negativo)
        return arredondar15(x.negativo, x.mantissa + y.mantissa, y.expoente);
    // Opposite signs subtract the smaller magnitude from the larger and keep the larger one's
    // sign.
    return x.mantissa >= y.mantissa ? arredondar15(x.negativo, x.mantissa - y.mantissa, y.expoente)
                                    : arredondar15(y.negativo, y.mantissa - x.mantissa, y.expoente);
}

double produtoDecimal(double a, double b)
{
    qint64 x6 = 0, y6 = 0;
    // E.g. 1.5 x 2.25: millionths 1500000 x 2250000 = 3375000000000, under 10^15, so the result is
    // 3375000000000 / 1e12 = 3.375.
    if (milionesimos(a, &x6) && milionesimos(b, &y6)) {
        __int128 p = __int128(x6) * y6;
        if (p < 0)
            p = -p;
        if (p < __int128(1000000000000000LL))  // 15 digits at most: the exact product is the answer
            return double(__int128(x6) * y6) / 1e12;
    }
    const Escalado x = escalado(Decimal15::de(a)), y = escalado(Decimal15::de(b));
    // Two mantissas under 10^15 multiply to under 10^30, inside 128 bits, and the exponents add.
    return arredondar15(x.negativo != y.negativo, x.mantissa * y.mantissa, x.expoente + y.expoente);
}

double quocienteDecimal(double a, double b)
{
    const Decimal15 da = Decimal15::de(a), db = Decimal15::de(b);
    if (da.digitos.isEmpty())
        return 0;
    // a = A x 10^(ea - la), b = B x 10^(eb - lb), with A and B whole numbers of at most 15 digits.
    const qint64 A = da.digitos.toLongLong(), B = db.digitos.toLongLong();
    // The exponent of the quotient of the two whole mantissas; e.g. 10/4 has A 1 with exponent 1,
    // and B 4 with exponent 0, so 1.
    int expoente = (da.expoente - int(da.digitos.size())) - (db.expoente - int(db.digitos.size()));
    // Long division: 16 significant digits, the last one only to round the 15th.
    QByteArray digitos = QByteArray::number(A / B);
    qint64 resto = A % B;
    if (digitos == "0")
        digitos.clear();
    // The exponent counts integer digits of the quotient, so the result reads as 0.digits x
    // 10^expoente. E.g. 10/4: A/B is 0 (cleared), the loop gives "25" then zeros, and 0.25e1 is
    // 2.5.
    expoente += int(digitos.size());
    while (digitos.size() < 16) {
        resto *= 10;
        const char d = char('0' + resto / B);
        resto %= B;
        if (digitos.isEmpty() && d == '0') {
            --expoente;  // leading zeros of a quotient below one are no significant digits
            continue;
        }
        digitos += d;
    }
    Decimal15 q;
    q.negativo = da.negativo != db.negativo;
    q.digitos = digitos.left(15);
    q.expoente = expoente;
    // The 16th digit rounds the 15th with the same carry as arredondar15; a full carry leaves 16
    // digits whose last is 0, which parses to the same value.
    if (digitos[15] >= '5') {
        qsizetype i = 14;
        for (; i >= 0 && q.digitos[i] == '9'; --i)
            q.digitos[i] = '0';
        if (i < 0) {
            q.digitos.prepend('1');
            ++q.expoente;
        } else {
            ++q.digitos[i];
        }
    }
    const QByteArray texto = (q.negativo ? "-0." : "0.") + q.digitos + 'e' + QByteArray::number(q.expoente);
    return std::strtod(texto.constData(), nullptr);
}

double restoDecimal(double a, double b)
{
    // MOD by zero returns the dividend unchanged.
    if (b == 0)
        return a;
    const Decimal15 da = Decimal15::de(a), db = Decimal15::de(b);
    // Both as whole numbers of the same scale, their remainder exact.
    const auto casas = [](const Decimal15 &d) { return std::max(0, int(d.digitos.size()) - d.expoente); };
    const int escala = std::max(casas(da), casas(db));
    // Truncation at the larger scale loses nothing, because both values have at most that many
    // places.
    const Fixo fa = fixar(da, escala, true), fb = fixar(db, escala, true);
    const QByteArray ta = fa.inteiros + fa.fracao, tb = fb.inteiros + fb.fracao;
    // More than 36 digits no longer fits an __int128, so such values fall back to the floating
    // remainder.
    if (ta.size() > 36 || tb.size() > 36)
        return std::fmod(a, b);
    const auto inteiro = [](const QByteArray &t) {
        __int128 v = 0;
        for (const char c : t)
            v = v * 10 + (c - '0');
        return v;
    };
    // Both integers are non-negative magnitudes, so the remainder is too, and it takes the
    // dividend's sign below. E.g. 7.5 mod 2 at scale 1 is 75 % 20 = 15, printed "1.5".
    __int128 r = inteiro(ta) % inteiro(tb);
    QByteArray digitos;
    for (; r > 0; r /= 10)
        digitos.prepend(char('0' + int(r % 10)));
    // Pads so at least one digit stands before the point; a zero remainder becomes "0" followed by
    // zeros.
    if (digitos.size() <= escala)
        digitos = QByteArray(escala - digitos.size() + 1, '0') + digitos;
    const QByteArray texto = (fa.negativo ? "-" : "") + digitos.left(digitos.size() - escala) + '.' + digitos.right(escala);
    return std::strtod(texto.constData(), nullptr);
}

double arredondarNumero(double v, int casas) { return fixar(Decimal15::de(v), casas, false).valor(); }
double truncarNumero(double v, int casas) { return fixar(Decimal15::de(v), casas, true).valor(); }

QString textoNumero(double v, QChar decimal)
{
    const Decimal15 d = Decimal15::de(v);
    if (d.digitos.isEmpty())
        return QStringLiteral("0");
    const QString dig = QString::fromLatin1(d.digitos);
    const qsizetype n = dig.size();
    QString t;
    if (d.expoente >= n)
        t = dig + QString(d.expoente - n, u'0');
    else if (d.expoente > 0)
        t = dig.left(d.expoente) + decimal + dig.mid(d.expoente);
    else
        t = decimal + QString(-d.expoente, u'0') + dig;
    return d.negativo ? u'-' + t : t;
}

QString formatarNumero(double v, const ModeloNumero &m, const NlsSessao &nls, const NlsArgumento &arg)
{
    using Sinal = ModeloNumero::Sinal;
    const QChar decimal = arg.decimal.value_or(nls.decimal);
    const QChar grupo = arg.grupo.value_or(nls.grupo);
    // '$' prints a literal dollar, 'L' the local currency from the argument or else the session;
    // any other model prints none.
    const QString moeda = m.moeda == u'$' ? QStringLiteral("$") : m.moeda == u'L' ? arg.moeda.value_or(nls.moeda) : QString();
    const int digitosInteiros = int(std::count_if(m.inteiros.begin(), m.inteiros.end(),
                                                  [](QChar c) { return c == u'9' || c == u'0'; }));
    // The full width: every position, the sign's, and ten for the local currency symbol.
    const int largura = int(m.inteiros.size()) + (m.decimal.isNull() ? 0 : 1) + int(m.fracao.size())
                        + (m.sinal == Sinal::PR ? 2 : 1) + (m.moeda == u'$' ? 1 : m.moeda == u'L' ? 10 : 0);
    const Fixo f = fixar(Decimal15::de(v), int(m.fracao.size()), false);
    // More integer digits than the model has 9 and 0 positions fill the whole width with '#'.
    if (f.inteiros.size() > digitosInteiros)
        return QString(largura, u'#');

    // Digits printed: the significant ones, or from the first 0 of the model on;
    // a zero value shows one zero in its integer part.
    int impressos = int(f.inteiros.size());
    // A 0 position forces digits from there on; e.g. model "0999" with value 5 prints "0005".
    const qsizetype primeiroZero = m.inteiros.indexOf(u'0');
    if (primeiroZero >= 0) {
        const int posicoesDepois = int(std::count_if(m.inteiros.begin() + primeiroZero, m.inteiros.end(),
                                                     [](QChar c) { return c == u'9' || c == u'0'; }));
        impressos = std::max(impressos, posicoesDepois);
    }
    QString decimais = QString::fromLatin1(f.fracao);
    if (m.fm) {
        // Under FM the zeros of 9 positions at the end go; those up to a 0 position stay.
        const qsizetype ficam = m.fracao.lastIndexOf(u'0') + 1;
        while (decimais.size() > ficam && decimais.endsWith(u'0'))
            decimais.chop(1);
    }
    // A zero value shows one 0 where nothing else would show a digit: a model without a
    // decimal element, or FM leaving no decimals ('99.99' prints "   .00").
    if (impressos == 0 && digitosInteiros > 0 && f.zero() && (m.decimal.isNull() || decimais.isEmpty()))
        impressos = 1;
    const QString valorInteiro = QString::fromLatin1(f.inteiros).rightJustified(impressos, u'0');
    QString corpo;
    int restantes = digitosInteiros;
    // Digits are placed from the right: a position prints only once the remaining position count
    // reaches the printed digits. Separators before the first printed digit are skipped, and the
    // result is right-justified later. E.g. 1234.5 with "9G999D99" and Brazilian settings gives "
    // 1.234,50" in a width of 9.
    for (const QChar c : m.inteiros) {
        if (c == u'9' || c == u'0') {
            if (restantes <= impressos)
                corpo += valorInteiro[impressos - restantes];
            --restantes;
        } else if (!corpo.isEmpty()) {
            corpo += c == u'G' ? grupo : QChar(u',');
        }
    }
    if (!m.decimal.isNull()) {
        corpo += (m.decimal == u'D' ? decimal : QChar(u'.')) + decimais;
    }
    const bool negativo = f.negativo;
    QString antes, depois;
    // Padrao and FimMI print a blank for positive values unless FM, S always prints + or -, and PR
    // wraps negatives in angle brackets with blanks otherwise.
    switch (m.sinal) {
    case Sinal::Padrao:
        antes = negativo ? QStringLiteral("-") : m.fm ? QString() : QStringLiteral(" ");
        break;
    case Sinal::InicioS:
        antes = negativo ? QStringLiteral("-") : QStringLiteral("+");
        break;
    case Sinal::FimS:
        depois = negativo ? QStringLiteral("-") : QStringLiteral("+");
        break;
    case Sinal::FimMI:
        depois = negativo ? QStringLiteral("-") : m.fm ? QString() : QStringLiteral(" ");
        break;
    case Sinal::PR:
        antes = negativo ? QStringLiteral("<") : m.fm ? QString() : QStringLiteral(" ");
        depois = negativo ? QStringLiteral(">") : m.fm ? QString() : QStringLiteral(" ");
        break;
    }
    const QString texto = m.moedaNoFim ? antes + corpo + moeda + depois : antes + moeda + corpo + depois;
    // FM returns the text at its natural length; otherwise it is padded on the left to the full
    // model width.
    return m.fm ? texto : texto.rightJustified(largura, u' ');
}

// --- Date models -----------------------------------------------------------

namespace {

const char *const kRomanos[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

// Qt numbers Monday 1 to Sunday 7; the modulo turns Sunday into 1 and Saturday into 7.
int diaDaSemana(const QDate &d) { return d.dayOfWeek() % 7 + 1; }  // Sunday is 1, as in the plants' territory

qint64 valorCampo(const DataHora &d, CampoData c)
{
    switch (c) {
    case CampoData::Ano:
        return d.ano;
    case CampoData::Mes:
        return d.mes;
    case CampoData::Dia:
        return d.dia;
    case CampoData::DiaAno:
        return d.data().dayOfYear();
    case CampoData::DiaSemana:
        return diaDaSemana(d.data());
    case CampoData::Hora24:
        return d.hora;
    case CampoData::Hora12:
        // Maps 0 to 12 and 13 to 1, as on a 12-hour clock.
        return (d.hora + 11) % 12 + 1;
    case CampoData::Minuto:
        return d.minuto;
    case CampoData::Segundo:
        return d.segundo;
    case CampoData::Fracao:
        return d.micro;
    case CampoData::Trimestre:
        // E.g. May: (5 - 1) / 3 + 1 = 2.
        return (d.mes - 1) / 3 + 1;
    case CampoData::SegundosDia:
        return d.segundosDoDia();
    }
    return 0;
}

int maiorNome(const QStringList &l)
{
    int m = 0;
    for (const QString &s : l)
        m = std::max(m, int(s.size()));
    return m;
}

QString nomeDoItem(const ItemData &i, const QStringList &lista, int indice)
{
    const QString nome = emCaixa(lista[indice], i.caixa);
    // Without FM every name is padded to the longest in its list, so all month or day names take
    // the same width.
    return i.fm ? nome : nome.leftJustified(maiorNome(lista), u' ');
}

} // namespace

QString formatarData(const DataHora &d, const ModeloData &m, const NomesData &nomes)
{
    QString out;
    for (const ItemData &i : m.itens) {
        switch (i.tipo) {
        case ItemData::Tipo::Texto:
            out += i.texto;
            break;
        case ItemData::Tipo::Numero: {
            qint64 v = valorCampo(d, i.campo);
            if (i.campo == CampoData::Fracao) {
                // The fraction's first digits, never shortened by FM (that would change its value).
                for (int k = i.largura; k < 6; ++k)
                    v /= 10;
                for (int k = 6; k < i.largura; ++k)
                    v *= 10;
                out += QString::number(v).rightJustified(i.largura, u'0');
                break;
            }
            // A modulo keeps the last digits, as for short years; e.g. 2024 with modulo 100 prints
            // 24.
            if (i.modulo)
                v %= i.modulo;
            const QString t = QString::number(v);
            out += i.fm ? t : t.rightJustified(i.largura, u'0');
            break;
        }
        case ItemData::Tipo::Mes:
            out += nomeDoItem(i, i.abreviado ? nomes.mesesAbrev : nomes.meses, d.mes - 1);
            break;
        case ItemData::Tipo::DiaSemana:
            out += nomeDoItem(i, i.abreviado ? nomes.diasAbrev : nomes.dias, diaDaSemana(d.data()) - 1);
            break;
        case ItemData::Tipo::MesRomano: {
            const QString r = QString::fromLatin1(kRomanos[d.mes - 1]);
            const QString t = i.caixa == 'L' ? r.toLower() : r;
            out += i.fm ? t : t.leftJustified(4, u' ');
            break;
        }
        case ItemData::Tipo::Meridiano: {
            QString t = emCaixa(d.hora < 12 ? nomes.am : nomes.pm, i.caixa);
            // Puts a point after each letter; e.g. "AM" becomes "A.M.".
            if (i.pontos) {
                QString p;
                for (const QChar c : std::as_const(t))
                    p += c + QStringLiteral(".");
                t = p;
            }
            out += t;
            break;
        }
        }
    }
    return out;
}

namespace {

[[noreturn]] void erroOracle(const char *texto) { throw Error(QString::fromLatin1(texto)); }

int anoRR(int dois, int atual)
{
    // Two-digit years near the current year. In 2024, 30 gives 2030 and 75 gives 1975. In 2060, 30
    // gives 2130 and 75 gives 2075.
    const int seculo = atual - atual % 100;
    const bool atualBaixo = atual % 100 < 50;
    if (dois < 50)
        return atualBaixo ? seculo + dois : seculo + 100 + dois;
    return atualBaixo ? seculo - 100 + dois : seculo + dois;
}

int indiceNome(const QString &texto, const QStringList &a, const QStringList &b)
{
    // Matches full or abbreviated names in upper case; the 1-based index, or 0 when neither list
    // matches, which the caller reports as an invalid month.
    const QString t = texto.toUpper();
    for (int i = 0; i < a.size(); ++i)
        if (a[i] == t || b[i] == t)
            return i + 1;
    return 0;
}

} // namespace

QRegularExpression expressaoEntrada(const ModeloEntrada &m)
{
    // Month and day names and AM/PM match in any letter case.
    return QRegularExpression(m.regex, QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

DataHora lerData(const QString &texto, const QRegularExpression &re, const QStringList &campos, const NomesData &nomes,
                 const QDate &hoje)
{
    const QRegularExpressionMatch r = re.match(texto);
    if (!r.hasMatch())
        erroOracle("ORA-01861: literal does not match format string");
    int ano = -1, mes = -1, dia = -1, diaAno = -1, hora = 0, minuto = 0, segundo = 0, micro = 0, hora12 = -1,
        segundosDia = -1;
    QChar meridiano;
    // campos[i] names the field that regex capture i + 1 holds; a capture left empty leaves that
    // field at its default.
    for (qsizetype i = 0; i < campos.size(); ++i) {
        const QString t = r.captured(int(i) + 1);
        if (t.isEmpty())
            continue;
        const QString &c = campos[i];
        const int n = t.toInt();
        if (c == u"ano") {
            ano = n;
        } else if (c == u"a1") {
            // One or three year digits replace the last digits of the current year; e.g. in 2024,
            // "7" gives 2027.
            ano = hoje.year() - hoje.year() % 10 + n;
        } else if (c == u"a3") {
            ano = hoje.year() - hoje.year() % 1000 + n;
        } else if (c == u"aa") {
            ano = hoje.year() - hoje.year() % 100 + n;
        } else if (c == u"rr" || c == u"rrrr") {
            ano = t.size() <= 2 ? anoRR(n, hoje.year()) : n;
        } else if (c == u"mes" || c == u"nmes" || c == u"rmes") {
            // An unknown Roman numeral leaves find_if at the end of the twelve entries, making mes
            // 13, so it fails the month check below.
            if (c == u"nmes")
                mes = indiceNome(t, nomes.meses, nomes.mesesAbrev);
            else if (c == u"rmes")
                mes = int(std::find_if(std::begin(kRomanos), std::end(kRomanos),
                                       [&](const char *x) { return t.toUpper() == QLatin1String(x); })
                          - std::begin(kRomanos)) + 1;
            else
                mes = n;
            if (mes < 1 || mes > 12)
                erroOracle("ORA-01843: not a valid month");
        } else if (c == u"dia") {
            if (n < 1 || n > 31)
                erroOracle("ORA-01847: day of month must be between 1 and last day of month");
            dia = n;
        } else if (c == u"ddd") {
            if (n < 1 || n > 366)
                erroOracle("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
            diaAno = n;
        } else if (c == u"h24") {
            if (n > 23)
                erroOracle("ORA-01850: hour must be between 0 and 23");
            hora = n;
        } else if (c == u"h12") {
            if (n < 1 || n > 12)
                erroOracle("ORA-01849: hour must be between 1 and 12");
            hora12 = n;
        } else if (c == u"mi") {
            if (n > 59)
                erroOracle("ORA-01851: minutes must be between 0 and 59");
            minuto = n;
        } else if (c == u"ss") {
            if (n > 59)
                erroOracle("ORA-01852: seconds must be between 0 and 59");
            segundo = n;
        } else if (c == u"sssss") {
            if (n > 86399)
                erroOracle("ORA-01853: seconds in day must be between 0 and 86399");
            segundosDia = n;
        } else if (c == u"mer") {
            // Only the first letter matters, so "PM" and "P.M." both select the afternoon.
            meridiano = t[0].toUpper();
        } else if (c == u"ff") {
            // The fraction's first six digits, padded on the right; e.g. "5" gives 500000
            // microseconds.
            micro = t.left(6).leftJustified(6, u'0').toInt();
        }
    }
    if (hora12 >= 0)
        hora = hora12 % 12 + (meridiano == u'P' ? 12 : 0);
    // Seconds of the day, when given, override any hour, minute and second read.
    if (segundosDia >= 0) {
        hora = segundosDia / 3600;
        minuto = segundosDia / 60 % 60;
        segundo = segundosDia % 60;
    }
    // Missing parts default to the current year and month and to day one.
    if (ano < 0)
        ano = hoje.year();
    if (ano < 1 || ano > 9999)
        erroOracle("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    // A day of the year decides month and day together, replacing any read separately.
    if (diaAno > 0) {
        if (diaAno > QDate(ano, 1, 1).daysInYear())
            erroOracle("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
        const QDate d = QDate(ano, 1, 1).addDays(diaAno - 1);
        mes = d.month();
        dia = d.day();
    }
    if (mes < 0)
        mes = hoje.month();
    if (dia < 0)
        dia = 1;
    // Day ranges were only checked against 31 above; the real month length is checked here, once
    // year and month are known.
    if (dia > diasNoMes(ano, mes))
        erroOracle("ORA-01839: date not valid for month specified");
    return {ano, mes, dia, hora, minuto, segundo, micro};
}

// --- Date arithmetic -------------------------------------------------------

DataHora somarDias(const DataHora &d, double dias)
{
    // Days become whole seconds, rounded through the 15-digit decimal so that e.g. 1/24 lands on
    // exactly 3600. Fractions of a second, and the input's micro, do not survive into the result.
    const Fixo s = fixar(Decimal15::de(dias * double(kSegundosDia)), 0, false);
    return deSegundos(segundosTotais(d) + qint64(s.valor()));
}

double diasEntre(const DataHora &a, const DataHora &b)
{
    const double segundos = double(segundosTotais(a) - segundosTotais(b));
    // Equal fractions leave whole seconds, divided exactly in decimal; e.g. 43200 seconds is 0.5
    // days.
    if (a.micro == b.micro)
        return quocienteDecimal(segundos, double(kSegundosDia));
    return (segundos + (a.micro - b.micro) / 1e6) / double(kSegundosDia);
}

DataHora adicionarMeses(const DataHora &d, double meses)
{
    // Only whole months count, truncated toward zero; the month index mixes years and months so
    // that borrows across years come out of division.
    const int n = int(std::trunc(meses));
    const int total = d.ano * 12 + (d.mes - 1) + n;
    DataHora r = d;
    r.ano = total / 12;
    r.mes = total % 12 + 1;
    const int ultimo = diasNoMes(r.ano, r.mes);
    // The last day of a month goes to the last day of the other.
    if (d.dia == diasNoMes(d.ano, d.mes) || d.dia > ultimo)
        r.dia = ultimo;
    return r;
}

DataHora ultimoDiaDoMes(const DataHora &d)
{
    DataHora r = d;
    r.dia = diasNoMes(d.ano, d.mes);
    return r;
}

double mesesEntre(const DataHora &a, const DataHora &b)
{
    const int meses = (a.ano - b.ano) * 12 + (a.mes - b.mes);
    const bool ultimos = a.dia == diasNoMes(a.ano, a.mes) && b.dia == diasNoMes(b.ano, b.mes);
    // Same day of month, or both on the last day of their month, gives whole months; e.g. 29 Feb
    // 2024 against 31 Jan 2024 is exactly 1.
    if (a.dia == b.dia || ultimos)
        return meses;
    // The rest on a month of 31 days, time of day included.
    const double segundos = double(a.dia - b.dia) * double(kSegundosDia) + double(a.segundosDoDia() - b.segundosDoDia());
    const double mes = 31.0 * double(kSegundosDia);
    // E.g. 15 Mar against 1 Feb at the same time: 1 month plus 14 days over 31 gives 45/31, about
    // 1.4516.
    return quocienteDecimal(meses * mes + segundos, mes);
}

DataHora truncarData(const DataHora &d, const QString &u)
{
    const QDate dia = d.data();
    if (u == u"DD")
        return DataHora::de(dia);
    if (u == u"HH")
        return {d.ano, d.mes, d.dia, d.hora, 0, 0, 0};
    if (u == u"MI")
        return {d.ano, d.mes, d.dia, d.hora, d.minuto, 0, 0};
    if (u == u"MM")
        return {d.ano, d.mes, 1};
    if (u == u"YYYY")
        return {d.ano, 1, 1};
    if (u == u"Q")
        return {d.ano, (d.mes - 1) / 3 * 3 + 1, 1};
    // Centuries start at year 1; e.g. 2024 truncates to 2001.
    if (u == u"CC")
        return {(d.ano - 1) / 100 * 100 + 1, 1, 1};
    // DY goes back to Sunday, IW to Monday. WW uses the weekday of 1 January and W that of the
    // month's first day.
    if (u == u"DY")
        return DataHora::de(dia.addDays(-(diaDaSemana(dia) - 1)));
    if (u == u"IW")
        return DataHora::de(dia.addDays(-(dia.dayOfWeek() - 1)));
    if (u == u"WW")
        return DataHora::de(dia.addDays(-((dia.dayOfYear() - 1) % 7)));
    if (u == u"W")
        return DataHora::de(dia.addDays(-((d.dia - 1) % 7)));
    throw Error(QStringLiteral("Unidade de data desconhecida: %1").arg(u));
}

DataHora arredondarData(const DataHora &d, const QString &u)
{
    const QDate dia = d.data();
    // Noon or later rounds up to the next day.
    if (u == u"DD")
        return DataHora::de(d.hora >= 12 ? dia.addDays(1) : dia);
    if (u == u"HH")
        return deSegundos(segundosTotais(truncarData(d, u)) + (d.minuto >= 30 ? 3600 : 0));
    if (u == u"MI")
        return deSegundos(segundosTotais(truncarData(d, u)) + (d.segundo >= 30 ? 60 : 0));
    // The 16th onward rounds to the next month, and July onward to the next year.
    if (u == u"MM")
        return d.dia >= 16 ? adicionarMeses(DataHora{d.ano, d.mes, 1}, 1) : DataHora{d.ano, d.mes, 1};
    if (u == u"YYYY")
        return {d.mes >= 7 ? d.ano + 1 : d.ano, 1, 1};
    if (u == u"Q") {
        const int noTrimestre = (d.mes - 1) % 3;
        const DataHora inicio = truncarData(d, u);
        // The third month of a quarter, or its second from the 16th, rounds up to the next
        // quarter.
        return noTrimestre == 2 || (noTrimestre == 1 && d.dia >= 16) ? adicionarMeses(inicio, 3) : inicio;
    }
    if (u == u"CC") {
        const DataHora inicio = truncarData(d, u);
        // 50 or more years into the century rounds up; e.g. 2051 becomes 2101.
        return d.ano - inicio.ano >= 50 ? DataHora{inicio.ano + 100, 1, 1} : inicio;
    }
    // Weeks: the nearest start, half a week either way.
    return truncarData(deSegundos(segundosTotais(d) + 3 * kSegundosDia + kSegundosDia / 2), u);
}

QString oracleFormatNumber(double value, const QString &format, QChar decimal, QChar group)
{
    // The given separators override those of a default session, and the model is compiled anew on
    // each call.
    NlsArgumento arg;
    arg.decimal = decimal;
    arg.grupo = group;
    return formatarNumero(value, compilarModeloNumero(format), NlsSessao(), arg);
}

} // namespace tervo::db
