// One log line per receive notification: the first character's code in hexadecimal and in
// decimal, then the received text exactly as it came.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/system/AnsiString.h"

namespace exchange {

// " 41    65    A" for "A". `received` must not be empty: a notification that brought no
// characters has no first code, and adds no line.
AnsiString ReceiveLine(const AnsiString& received);

// Where the received text starts in a receive line: after " 41    65    ". A line of
// another shape is all received text (0).
std::size_t ReceivedStart(std::string_view line);

// With "Ekranı Kaydır" checked the log keeps the newest 40 lines: after an addition, the
// oldest line goes when there are more.
constexpr int kLogLimit = 40;
inline bool ShouldTrimOldest(bool limited, int lineCount) {
    return limited && lineCount > kLogLimit;
}

}  // namespace exchange
