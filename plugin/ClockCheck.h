#pragma once

#include <QDateTime>

namespace tervo {

/// Whether the server clock is close enough to the local one to open the
/// station modally: within 0.125 day (3 h) either way, the bound itself allowed.
inline bool clockWithinTolerance(const QDateTime &server, const QDateTime &local)
{
    constexpr qint64 kToleranceMs = 3LL * 60 * 60 * 1000;  // 0.125 day
    const qint64 diff = server.msecsTo(local);
    return diff <= kToleranceMs && diff >= -kToleranceMs;
}

} // namespace tervo
