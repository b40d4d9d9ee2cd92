// A moment as the clock on the user's wall shows it. Asking the operating system for the time
// zone is in a file named for the system (LocalTime_linux.cpp).
#pragma once

#include <cstdint>

namespace logformat {

struct LocalTime {
    int year, month, day, hour, minute, second;
    int offsetMinutes;  // east of UTC
};

// `seconds` since the epoch; the epoch itself, in UTC, where the system cannot say.
LocalTime ToLocalTime(std::int64_t seconds);

}  // namespace logformat
