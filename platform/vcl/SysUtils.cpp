/*
 * Converts between int and text with its own parsers and formatters. Every rejected input goes
 * through NotAnInteger, so each failure raises the same EConvertError quoting the whole original
 * text, blanks included. StrToInt takes a hexadecimal or a signed decimal path and accumulates in
 * 64 bits, so the range can be tested after each digit.
 */
#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <string>

namespace {

[[noreturn]] void NotAnInteger(const AnsiString& text) {
    throw EConvertError(AnsiString::FromBytes("'") + text +
                        AnsiString::FromBytes("' is not a valid integer value"));
}

// Accepts either letter case; -1 marks a non-digit, which the caller turns into the conversion
// error.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

int StrToInt(const AnsiString& text) {
    const std::string& s = text.Bytes();
    std::size_t i = 0;
    // Only the blank counts as leading space; a tab or a line break is an error.
    while (i < s.size() && s[i] == ' ') ++i;

    bool hex = false;
    // The one-character prefixes are tested first; "0x" needs a second character, so a lone "0"
    // stays decimal and reads as zero.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (hex) {
        // Up to 32 bits of digits; $FFFFFFFF reads as -1, the two's complement IntToHex shows.
        if (i == s.size()) NotAnInteger(text);
        std::uint64_t value = 0;
        for (; i < s.size(); ++i) {
            const int digit = HexDigit(static_cast<unsigned char>(s[i]));
            if (digit < 0) NotAnInteger(text);
            value = value * 16 + static_cast<unsigned>(digit);
            // Before the multiply the value is at most 0xFFFFFFFF, so the 64-bit product cannot
            // wrap. Leading zeros are free: "$000000FF" is 255.
            if (value > 0xFFFFFFFFu) NotAnInteger(text);
        }
        return static_cast<int>(static_cast<std::uint32_t>(value));
    }

    // A sign is read only on this path, so "-$10" raises while "-10" is -10.
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) NotAnInteger(text);
    // The magnitude may reach 2^31 only for a negative value.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < '0' || c > '9') NotAnInteger(text);
        value = value * 10 + (c - '0');
        if (value > limit) NotAnInteger(text);
    }
    // For "-2147483648" the magnitude 2147483648 is negated in 64 bits before narrowing, which
    // gives INT_MIN without overflowing an int.
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}

AnsiString IntToHex(int value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::uint32_t v = static_cast<std::uint32_t>(value);
    std::string out;
    // Runs at least once, so zero gives "0" rather than an empty string.
    do {
        out.insert(out.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    // Padding only widens: IntToHex(5, 2) is "05", while IntToHex(-1, 2) keeps all eight digits.
    if (static_cast<int>(out.size()) < digits)
        out.insert(out.begin(), static_cast<std::size_t>(digits) - out.size(), '0');
    return AnsiString(std::move(out));
}

AnsiString IntToStr(int value) {
    return AnsiString(std::to_string(value));
}
