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

} // namespace tervo::db
