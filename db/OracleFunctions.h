#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tervo::db {

/// Date-time text as the backends store it ("yyyy-MM-dd HH:mm:ss", a date alone,
/// or ISO 8601 with a T); invalid when the text is none of these.
QDateTime parseDateTimeText(const QString &text);

/// Oracle TO_CHAR date masks (DD, MM, YYYY, YY, HH24, HH, MI, SS) to text.
QString oracleFormatDate(const QDateTime &dt, const QString &mask);

/// Oracle TO_DATE with the same masks; invalid on a mismatch.
QDateTime oracleParseDate(const QString &text, const QString &mask);

/// Oracle TO_CHAR of a number with a format model made of FM, 9, 0, D (or .)
/// and G (or ,): rounded half away from zero, one sign position and the model's
/// width unless FM, '#' in every digit position when the number does not fit.
/// D and G print `decimal` and `group`.
QString oracleFormatNumber(double value, const QString &format, QChar decimal = u'.', QChar group = u',');

/// The decimal and group characters of an Oracle NLS text such as
/// "NLS_NUMERIC_CHARACTERS=',.'"; false when it names none.
bool oracleNumericCharacters(const QString &nls, QChar *decimal, QChar *group);

} // namespace tervo::db
