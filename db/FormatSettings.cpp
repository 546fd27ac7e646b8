#include "FormatSettings.h"

#include <optional>

namespace tervo::db {

namespace {
std::mutex g_mutex;  // guards g_settings
FormatSettings g_settings;
} // namespace

FormatSettings formatSettings()
{
    std::lock_guard lock(g_mutex);
    return g_settings;
}

void setFormatSettings(const FormatSettings &settings)
{
    std::lock_guard lock(g_mutex);
    g_settings = settings;
}

QString formatNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(value, 'f', 6);
    return s.replace(u'.', formatSettings().decimalSeparator);
}

QString formatDateTime(const QDateTime &value)
{
    const FormatSettings fs = formatSettings();
    if (value.time() == QTime(0, 0))
        return value.date().toString(fs.shortDateFormat);
    return value.toString(fs.shortDateFormat + QStringLiteral(" HH:mm:ss"));
}

bool isNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QDateTime)
        return !value.toDateTime().isValid();
    if (value.typeId() == QMetaType::QDate)
        return !value.toDate().isValid();
    return false;
}

QString variantToText(const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime());
    case QMetaType::QDate:
        return value.toDate().toString(formatSettings().shortDateFormat);
    default:
        return value.toString();
    }
}

std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    const QChar sep = formatSettings().decimalSeparator;
    if (sep != u'.')
        t.replace(sep, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace tervo::db
