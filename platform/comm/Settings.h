// The settings string: "rate,parity,data,stop", e.g. "9600,n,8,1". Pure functions, no I/O,
// so they can be tested and fuzzed on their own.
//
//   rate    a whole number of bits per second from 110 to 4000000 (Linux sets any rate in
//           between exactly; 28800 and 56000 are common non-standard ones)
//   parity  n (none), e (even), o (odd), m (mark), s (space), either case
//   data    5, 6, 7 or 8
//   stop    1, 1.5 or 2
//
// Exactly four fields, no blanks anywhere.
#pragma once

#include <string>
#include <string_view>

namespace comm {

enum class StopBits { One, OnePointFive, Two };

struct LineSettings {
    int baud = 9600;
    char parity = 'n';  // always lower case: n, e, o, m or s
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

inline constexpr int kMinBaud = 110;
inline constexpr int kMaxBaud = 4000000;

// Raises EOleException "Invalid Settings string: <why>" for anything malformed.
LineSettings ParseSettings(std::u16string_view text);
// The canonical text: lower-case parity, "1.5" for one and a half stop bits.
std::u16string FormatSettings(const LineSettings& settings);

}  // namespace comm
