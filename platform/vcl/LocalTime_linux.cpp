/*
 * Turns seconds since the epoch into local wall-clock fields with POSIX localtime_r, taking the
 * zone offset from tm_gmtoff.
 */
#include "platform/vcl/LocalTime.h"

#include <ctime>

namespace logformat {

LocalTime ToLocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // If the system cannot convert the time, the epoch in UTC is returned, with offset 0.
    if (!localtime_r(&t, &tm)) return LocalTime{1970, 1, 1, 0, 0, 0, 0};
    return LocalTime{tm.tm_year + 1900,
                     tm.tm_mon + 1,
                     tm.tm_mday,
                     tm.tm_hour,
                     tm.tm_min,
                     tm.tm_sec,
                     static_cast<int>(tm.tm_gmtoff / 60)};
}

}  // namespace logformat
