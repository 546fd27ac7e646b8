#include "OracleFunctions.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tervo::db {

QDateTime parseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

namespace {
/// Oracle mask pieces to Qt's, longest first.
QString toQtMask(const QString &mask)
{
    static const std::pair<const char *, const char *> map[] = {
        {"HH24", "HH"}, {"YYYY", "yyyy"}, {"HH12", "hh"}, {"YY", "yy"}, {"MM", "MM"},
        {"DD", "dd"},   {"MI", "mm"},     {"SS", "ss"},   {"HH", "hh"},
    };
    QString out;
    const QString up = mask.toUpper();
    for (qsizetype i = 0; i < mask.size();) {
        bool matched = false;
        for (const auto &[ora, qt] : map) {
            const QLatin1String o(ora);
            if (up.mid(i, o.size()) == o) {
                out += QLatin1String(qt);
                i += o.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            const QChar c = mask[i++];
            out += c.isLetter() ? QStringLiteral("'%1'").arg(c) : QString(c);
        }
    }
    return out;
}
} // namespace

QString oracleFormatDate(const QDateTime &dt, const QString &mask)
{
    return dt.toString(toQtMask(mask));
}

QDateTime oracleParseDate(const QString &text, const QString &mask)
{
    const QString qm = toQtMask(mask);
    QDateTime dt = QDateTime::fromString(text.trimmed(), qm);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.trimmed(), qm);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

QString oracleFormatNumber(double value, const QString &format, QChar decimal, QChar group)
{
    QString fmt = format.trimmed();
    const bool fm = fmt.startsWith(QLatin1String("FM"), Qt::CaseInsensitive);
    if (fm)
        fmt = fmt.mid(2);
    const auto isDigit = [](QChar c) { return c == u'9' || c == u'0'; };
    const auto isDecimal = [](QChar c) { return c.toUpper() == u'D' || c == u'.'; };
    const auto isGroup = [](QChar c) { return c.toUpper() == u'G' || c == u','; };
    qsizetype corte = fmt.size();
    for (qsizetype i = 0; i < fmt.size(); ++i)
        if (isDecimal(fmt[i])) {
            corte = i;
            break;
        }
    const QString inteira = fmt.left(corte);
    const QString fracao = corte < fmt.size() ? fmt.mid(corte + 1) : QString();
    const int digitosInteiros = int(std::count_if(inteira.begin(), inteira.end(), isDigit));
    const int digitosFracao = int(std::count_if(fracao.begin(), fracao.end(), isDigit));

    // Round half away from zero on the decimal value the double stands for.
    const double escala = std::pow(10.0, digitosFracao);
    const double escalado = std::fabs(value) * escala;
    double arredondado = std::floor(escalado);
    if (escalado - arredondado >= 0.5 - 1e-9)
        arredondado += 1;
    const QString digitos = QString::number(arredondado, 'f', 0).rightJustified(digitosFracao + 1, u'0');
    const QString parteInteira = digitos.left(digitos.size() - digitosFracao);
    const QString parteFracao = digitos.right(digitosFracao);
    const bool negativo = value < 0 && arredondado != 0;

    const int significativos = parteInteira == u"0" ? 0 : int(parteInteira.size());
    if (significativos > digitosInteiros) {
        QString cheio = fm ? QString() : QStringLiteral(" ");
        for (const QChar c : std::as_const(fmt))
            cheio += isDigit(c) ? u'#' : isDecimal(c) ? decimal : isGroup(c) ? group : c;
        return cheio;
    }
    // Digits printed: the significant ones, or from the first 0 of the model on.
    int impressos = significativos;
    int posicao = 0;
    for (const QChar c : inteira) {
        if (!isDigit(c))
            continue;
        if (c == u'0') {
            impressos = std::max(impressos, digitosInteiros - posicao);
            break;
        }
        ++posicao;
    }
    if (impressos == 0 && digitosFracao == 0 && digitosInteiros > 0)
        impressos = 1;
    const QString valorInteiro = parteInteira.right(impressos).rightJustified(impressos, u'0');

    QString brancos;
    QString texto;
    posicao = 0;
    bool imprimindo = false;
    for (const QChar c : inteira) {
        if (isDigit(c)) {
            const int restantes = digitosInteiros - posicao++;
            if (restantes <= impressos) {
                imprimindo = true;
                texto += valorInteiro[impressos - restantes];
            } else if (!fm) {
                brancos += u' ';
            }
        } else if (isGroup(c)) {
            if (imprimindo)
                texto += group;
            else if (!fm)
                brancos += u' ';
        }
    }
    if (corte < fmt.size()) {
        QString decimais;
        qsizetype ultimoZero = -1;  // digits up to a 0 of the model stay under FM
        int k = 0;
        for (const QChar c : fracao) {
            if (!isDigit(c))
                continue;
            decimais += parteFracao[k++];
            if (c == u'0')
                ultimoZero = decimais.size();
        }
        if (fm)
            while (decimais.size() > ultimoZero && decimais.endsWith(u'0'))
                decimais.chop(1);
        texto += decimal + decimais;
    }
    if (fm)
        return (negativo ? QStringLiteral("-") : QString()) + texto;
    return brancos + (negativo ? u'-' : u' ') + texto;
}

bool oracleNumericCharacters(const QString &nls, QChar *decimal, QChar *group)
{
    static const QRegularExpression re(QStringLiteral("NLS_NUMERIC_CHARACTERS\\s*=\\s*'(.)(.)'"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(nls);
    if (!m.hasMatch())
        return false;
    *decimal = m.captured(1)[0];
    *group = m.captured(2)[0];
    return true;
}

} // namespace tervo::db
