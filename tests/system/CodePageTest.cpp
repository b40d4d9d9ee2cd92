/*
 * Checks the AnsiString conversions against page 1254. It covers round trips of all 256 bytes,
 * named Turkish letters, bytes the page leaves undefined, "?" for units off the page, and strict
 * versus lenient UTF-8. Every row of a table read from SERIPORT_CP1254_TABLE is checked both ways,
 * one test per row. A sweep of all 65536 UTF-16 units then checks that only the table's units have
 * a byte.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/CodePage.h"

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // All 256 byte values in order; the wide form must keep exactly one unit per byte.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const AnsiString text(all);
    const WideString wide = AnsiToWide(text);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), text);
    // Distinct bytes must give distinct units, or the round trip above could not hold.
    std::u16string sorted = wide;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

struct Letter {
    const char* utf8;
    unsigned char code;
};

class TurkishLetters : public testing::TestWithParam<Letter> {};

TEST_P(TurkishLetters, MapToTheirCodes) {
    const AnsiString text = AnsiString::FromUtf8(GetParam().utf8);
    ASSERT_EQ(text.Length(), 1);
    EXPECT_EQ(text.Code(1), GetParam().code);
    EXPECT_EQ(text.ToUtf8(), GetParam().utf8);
}

// Each letter must be one byte of the page: "ş" reads as one character with code 254 and writes
// back as the same UTF-8.
INSTANTIATE_TEST_SUITE_P(CodePage, TurkishLetters,
                         testing::Values(Letter{"ı", 253}, Letter{"ş", 254}, Letter{"Ğ", 208},
                                         Letter{"İ", 221}, Letter{"Ş", 222}, Letter{"ğ", 240},
                                         Letter{"ç", 231}, Letter{"Ç", 199}, Letter{"ö", 246},
                                         Letter{"ü", 252}, Letter{"€", 128}, Letter{"A", 65}));

TEST(CodePage, UndefinedBytesMapToC1) {
    // Bytes with no character in the page map to the UTF-16 unit of the same value, so 0x81 gives
    // U+0081.
    for (unsigned char c : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
        EXPECT_EQ(codepage::ToWide(c), char16_t{c}) << int(c);
}

TEST(CodePage, UnitsOutsideThePageBecomeQuestionMarks) {
    EXPECT_EQ(WideToAnsi(u"a\u0416b"), AnsiString::FromBytes("a?b"));  // Cyrillic Zhe
    // CanEncode is false when any unit lacks a byte; every unit of the third string is on the
    // page.
    EXPECT_FALSE(codepage::CanEncode(u"\u00D0"));  // Ð is Latin-1 but not in 1254
    EXPECT_TRUE(codepage::CanEncode(u"Ba\u015Flat"));
}

TEST(CodePage, LiteralOutsideThePageIsRefused) {
    EXPECT_THROW(AnsiString::FromUtf8("Ж"), std::invalid_argument);
    // A lead byte with no continuation after it is refused, just like a character off the page.
    EXPECT_THROW(AnsiString::FromUtf8("\xC3"), std::invalid_argument);
}

// Each of these has a character of the page in it only if read carelessly.
TEST(CodePage, MalformedUtf8IsRefusedStrictlyAndReadAsQuestionMarksOtherwise) {
    struct Row {
        const char* why;
        std::string utf8;
    };
    for (const Row& row :
         {Row{"overlong slash", "\xC0\xAF"}, Row{"overlong A", "\xC1\x81"},
          Row{"overlong three bytes", "\xE0\x81\x81"},
          Row{"overlong four bytes", "\xF0\x80\x81\x81"}, Row{"surrogate", "\xED\xA0\x80"},
          Row{"past U+10FFFF", "\xF4\x90\x80\x80"}, Row{"five-byte lead", "\xF8\x88\x80\x80\x80"},
          Row{"lone continuation", "\x80"}}) {
        EXPECT_THROW(AnsiString::FromUtf8(row.utf8), std::invalid_argument) << row.why;
        // The lenient converter must turn each malformed sequence wholly into question marks,
        // leaving no byte that could pass for a character.
        const std::string lenient = Utf8ToAnsi(row.utf8).Bytes();
        EXPECT_EQ(lenient.find_first_not_of('?'), std::string::npos) << row.why << ": " << lenient;
    }
    // The least two-byte form stays: U+0081, one of the bytes 1254 leaves free.
    EXPECT_EQ(AnsiString::FromUtf8("\xC2\x81"), AnsiString::FromBytes("\x81"));
}

// The page as published, read from a file made by another converter: a test that compared the
// page with itself could not see two entries swapped.
struct PublishedRow {
    unsigned char byte;
    char16_t unit;
};

std::vector<PublishedRow> PublishedPage() {
    std::vector<PublishedRow> rows;
    // A missing file gives no rows, which the next test reports as a count other than 256.
    std::ifstream in(SERIPORT_CP1254_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string byte, unit;
        fields >> byte >> unit;
        // Blank and "#" lines were skipped; the byte is read as hex, and the unit's first two
        // characters are dropped before its hex is read.
        rows.push_back({static_cast<unsigned char>(std::stoul(byte, nullptr, 16)),
                        static_cast<char16_t>(std::stoul(unit.substr(2), nullptr, 16))});
    }
    return rows;
}

TEST(CodePage, PublishedTableHasEveryByteOnce) {
    const std::vector<PublishedRow> rows = PublishedPage();
    ASSERT_EQ(rows.size(), 256u) << SERIPORT_CP1254_TABLE;
    // Rows must come in byte order, so row i is byte i, and each byte appears exactly once.
    for (unsigned i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].byte, i);
}

// gtest prints a row with this in failure messages, for example "0x80 -> U+20AC".
void PrintTo(const PublishedRow& row, std::ostream* os) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%02X -> U+%04X", row.byte, unsigned(row.unit));
    *os << text;
}

class PublishedPageRow : public testing::TestWithParam<PublishedRow> {};

TEST_P(PublishedPageRow, MapsBothWays) {
    const auto [byte, unit] = GetParam();
    EXPECT_EQ(codepage::ToWide(byte), unit);
    EXPECT_EQ(codepage::FromWide(unit), byte);
    const AnsiString text = AnsiString::FromBytes(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(AnsiToWide(text), std::u16string(1, unit));
    EXPECT_EQ(WideToAnsi(std::u16string(1, unit)), text);
}

INSTANTIATE_TEST_SUITE_P(CodePage, PublishedPageRow, testing::ValuesIn(PublishedPage()),
                         [](const testing::TestParamInfo<PublishedRow>& row) {
                             char name[16];
                             // Names such as x80_U20AC let a failing row be found by its byte and
                             // unit; each needs 10 of the 16 characters, terminator included.
                             std::snprintf(name, sizeof name, "x%02X_U%04X", row.param.byte,
                                           unsigned(row.param.unit));
                             return std::string(name);
                         });

// The other way round for every unit: only the 256 of the table have a byte.
TEST(CodePage, UnitsOutsideThePublishedTableHaveNoByte) {
    // One flag per UTF-16 unit, set for the units the table maps; FromWide must give a byte for
    // exactly those units.
    std::vector<bool> inTable(0x10000);
    for (const PublishedRow& row : PublishedPage()) inTable[row.unit] = true;
    // ASSERT stops at the first mismatch, so a wrong table does not print thousands of failures.
    for (unsigned u = 0; u < 0x10000; ++u)
        ASSERT_EQ(codepage::FromWide(static_cast<char16_t>(u)).has_value(), bool(inTable[u]))
            << std::hex << "U+" << u;
}
