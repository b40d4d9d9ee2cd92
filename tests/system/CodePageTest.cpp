#include <algorithm>

#include <gtest/gtest.h>

#include "platform/system/CodePage.h"

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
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

INSTANTIATE_TEST_SUITE_P(CodePage, TurkishLetters,
                         testing::Values(Letter{"ı", 253}, Letter{"ş", 254}, Letter{"Ğ", 208},
                                         Letter{"İ", 221}, Letter{"Ş", 222}, Letter{"ğ", 240},
                                         Letter{"ç", 231}, Letter{"Ç", 199}, Letter{"ö", 246},
                                         Letter{"ü", 252}, Letter{"€", 128}, Letter{"A", 65}));

TEST(CodePage, UndefinedBytesMapToC1) {
    for (unsigned char c : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
        EXPECT_EQ(codepage::ToWide(c), char16_t{c}) << int(c);
}

TEST(CodePage, UnitsOutsideThePageBecomeQuestionMarks) {
    EXPECT_EQ(WideToAnsi(u"a\u0416b"), AnsiString::FromBytes("a?b"));  // Cyrillic Zhe
    EXPECT_FALSE(codepage::CanEncode(u"\u00D0"));  // Ð is Latin-1 but not in 1254
    EXPECT_TRUE(codepage::CanEncode(u"Ba\u015Flat"));
}

TEST(CodePage, LiteralOutsideThePageIsRefused) {
    EXPECT_THROW(AnsiString::FromUtf8("Ж"), std::invalid_argument);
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
        const std::string lenient = Utf8ToAnsi(row.utf8).Bytes();
        EXPECT_EQ(lenient.find_first_not_of('?'), std::string::npos) << row.why << ": " << lenient;
    }
    // The least two-byte form stays: U+0081, one of the bytes 1254 leaves free.
    EXPECT_EQ(AnsiString::FromUtf8("\xC2\x81"), AnsiString::FromBytes("\x81"));
}
