#include "CodePage.h"

#include <array>

namespace {

// 0x80..0x9F; the rest of the page is Latin-1 except the six Turkish letters below.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};

constexpr char16_t Map(unsigned code) {
    if (code >= 0x80 && code < 0xA0) return kHigh[code - 0x80];
    switch (code) {
        case 0xD0:
            return 0x011E;  // Ğ
        case 0xDD:
            return 0x0130;  // İ
        case 0xDE:
            return 0x015E;  // Ş
        case 0xF0:
            return 0x011F;  // ğ
        case 0xFD:
            return 0x0131;  // ı
        case 0xFE:
            return 0x015F;  // ş
        default:
            return static_cast<char16_t>(code);
    }
}

struct Tables {
    std::array<char16_t, 256> toWide{};
    // Every unit to its byte, '?' where the page has none: one load per unit, no branch.
    std::array<unsigned char, 0x10000> toAnsi{};

    constexpr Tables() {
        for (auto& b : toAnsi) b = '?';
        for (unsigned c = 0; c < 256; ++c) {
            toWide[c] = Map(c);
            toAnsi[toWide[c]] = static_cast<unsigned char>(c);
        }
    }
};

constexpr Tables kTables;

}  // namespace

namespace codepage {

char16_t ToWide(unsigned char code) {
    return kTables.toWide[code];
}

std::optional<unsigned char> FromWide(char16_t unit) {
    const unsigned char code = kTables.toAnsi[unit];
    if (code == '?' && unit != u'?') return std::nullopt;
    return code;
}

bool CanEncode(std::u16string_view text) {
    for (char16_t u : text)
        if (!FromWide(u)) return false;
    return true;
}

}  // namespace codepage

WideString AnsiToWide(const AnsiString& text) {
    const std::string& bytes = text.Bytes();
    WideString out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = kTables.toWide[static_cast<unsigned char>(bytes[i])];
    return out;
}

AnsiString WideToAnsi(std::u16string_view text) {
    // Straight from the table: every received chunk passes through here.
    std::string out(text.size(), '\0');
    char* to = out.data();
    for (const char16_t unit : text) *to++ = static_cast<char>(kTables.toAnsi[unit]);
    return AnsiString(std::move(out));
}
