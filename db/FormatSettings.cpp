#include "FormatSettings.h"

#include <optional>

namespace tervo::db {

namespace {
// A function-local static: the plug-in sets the date format from its load-time
// constructor, before this file's own initialisers would run and reset a global.
struct Shared {
    std::mutex mutex;  // guards settings
    FormatSettings settings;
};
Shared &shared()
{
    static Shared s;
    return s;
}
} // namespace

FormatSettings formatSettings()
{
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

void setFormatSettings(const FormatSettings &settings)
{
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
}

QString formatNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        // Never an exponent: the 15 significant digits a double holds, written out with zeros
        // (no digits beyond them that the value never had).
        const QString e = QString::number(value, 'e', 14);  // [-]d.dddddddddddddde[+-]xx
        const bool negativo = e.startsWith(u'-');
        const qsizetype marca = e.indexOf(u'e');
        QString digitos = e.mid(negativo ? 1 : 0, marca - (negativo ? 1 : 0)).remove(u'.');
        while (digitos.size() > 1 && digitos.endsWith(u'0'))
            digitos.chop(1);
        const int expoente = e.mid(marca + 1).toInt();  // the first digit's power of ten
        if (expoente >= 0)
            s = expoente + 1 >= digitos.size() ? digitos + QString(expoente + 1 - digitos.size(), u'0')
                                               : digitos.left(expoente + 1) + u'.' + digitos.mid(expoente + 1);
        else
            s = QStringLiteral("0.") + QString(-expoente - 1, u'0') + digitos;
        if (negativo)
            s.prepend(u'-');
    }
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
