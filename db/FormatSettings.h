#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <mutex>
#include <optional>

namespace tervo::db {

/// The process-wide regional settings that conversions between values and
/// text use (the plants run with a decimal comma and day-first dates).
struct FormatSettings {
    QChar decimalSeparator = u',';
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
};

/// Current settings, copied under a lock (threads read while the UI may set).
FormatSettings formatSettings();
void setFormatSettings(const FormatSettings &settings);

/// Null for binding: an empty variant, or a date that holds no date.
bool isNullValue(const QVariant &value);

/// Value to text the way the station shows and binds it.
QString formatNumber(double value);
QString formatDateTime(const QDateTime &value);
QString variantToText(const QVariant &value);
/// Text to number with the regional decimal separator (a dot is accepted too).
std::optional<double> parseNumber(const QString &text);

} // namespace tervo::db
