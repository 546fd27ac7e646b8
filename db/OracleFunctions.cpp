#include "OracleFunctions.h"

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

} // namespace tervo::db
