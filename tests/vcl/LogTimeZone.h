// The log shows and saves times in local time; the tests fix the zone, so what they expect
// does not depend on the machine's.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace logtest {

// Three hours east of UTC all year, as Türkiye keeps it.
inline void UseTurkishTime() {
    setenv("TZ", "TRT-3", 1);
    tzset();
}

// Milliseconds since 1970 of a UTC date and time.
inline std::int64_t Utc(int year, int month, int day, int hour, int minute, int second, int ms) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc())
        .toMSecsSinceEpoch();
}

}  // namespace logtest
