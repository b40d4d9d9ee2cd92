// StrToInt on arbitrary 8-bit text, against a reference reading of its grammar: leading
// blanks, then [+-]?digits or a hexadecimal number after '$', 'x', 'X', "0x" or "0X", with
// nothing after the digits and a value that fits 32 bits. It either returns exactly what the
// reference reads or raises EConvertError with the class library's message; and what
// IntToStr and IntToHex write, StrToInt reads back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "platform/vcl/SysUtils.h"

namespace {

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDecimal(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits without their leading zeros, or nothing when `digits` is empty or holds another
// character.
std::optional<std::string_view> Significant(std::string_view digits, bool hex) {
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (hex ? HexValue(c) < 0 : !IsDecimal(c)) return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

std::optional<std::int32_t> Reference(std::string_view s) {
    s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
    std::size_t prefix = 0;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        prefix = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        prefix = 2;
    if (prefix > 0) {
        const auto digits = Significant(s.substr(prefix), true);
        if (!digits || digits->size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : *digits) value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
        return static_cast<std::int32_t>(value);
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const auto digits = Significant(s, false);
    if (!digits || digits->size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *digits) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<int> Parse(const AnsiString& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError& e) {
        const AnsiString expected = AnsiString::FromBytes("'") + text +
                                    AnsiString::FromBytes("' is not a valid integer value");
        FUZZ_CHECK(e.Message() == expected);
        return std::nullopt;
    }
}

// "0" or -?[1-9][0-9]*: the one way IntToStr writes a number.
bool IsCanonicalDecimal(std::string_view s) {
    if (s == "0") return true;
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    if (s.empty() || s[0] == '0') return false;
    for (char c : s)
        if (!IsDecimal(c)) return false;
    return true;
}

void CheckWriters(int value, int digits) {
    const AnsiString decimal = IntToStr(value);
    FUZZ_CHECK(decimal.Bytes() == std::to_string(value));
    FUZZ_CHECK(Parse(decimal) == value);

    const AnsiString hex = IntToHex(value, digits);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%0*X", digits, static_cast<unsigned>(value));
    FUZZ_CHECK(hex.Bytes() == expected);
    FUZZ_CHECK(Parse(AnsiString::FromBytes("$") + hex) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AnsiString text = AnsiString::FromBytes(bytes);

    const std::optional<int> got = Parse(text);
    FUZZ_CHECK(got == Reference(bytes));
    if (got) {
        FUZZ_CHECK(Parse(IntToStr(*got)) == *got);
        if (IsCanonicalDecimal(bytes)) FUZZ_CHECK(IntToStr(*got).Bytes() == bytes);
    }

    // The writers, for a number taken straight from the input and for what was read.
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i) word |= std::uint32_t{data[i]} << (8 * i);
    const int digits = size > 4 ? data[4] % 12 : 2;
    CheckWriters(static_cast<int>(word), digits);
    if (got) CheckWriters(*got, digits);
    return 0;
}
