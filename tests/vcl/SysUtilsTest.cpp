/*
 * Table tests for StrToInt, whose accepted text and error message are checked row by row, and for
 * the IntToHex and IntToStr formatters. Each parameterised suite pairs an input with its expected
 * output, and PrintTo prints valid rows quoted so that leading spaces are visible in failures.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/vcl/SysUtils.h"

namespace {

struct Valid {
    const char* text;
    int value;
};

void PrintTo(const Valid& row, std::ostream* os) {
    *os << '"' << row.text << '"';
}

class VclStrToIntValid : public testing::TestWithParam<Valid> {};

TEST_P(VclStrToIntValid, Converts) {
    EXPECT_EQ(StrToInt(AnsiString::FromBytes(GetParam().text)), GetParam().value);
}

// Leading spaces are allowed; $, x, X, 0x and 0X start hexadecimal; hex is read as a 32-bit
// pattern, so $FFFFFFFF gives -1 and $80000000 gives INT_MIN; leading zeros do not count toward
// the limit, as in $000000041.
INSTANTIATE_TEST_SUITE_P(Grammar, VclStrToIntValid,
                         testing::Values(Valid{"065", 65}, Valid{"013", 13}, Valid{"255", 255},
                                         Valid{"300", 300}, Valid{"-01", -1}, Valid{"+7", 7},
                                         Valid{"0", 0}, Valid{"000", 0}, Valid{" 65", 65},
                                         Valid{"   -5", -5}, Valid{"$41", 65}, Valid{"x41", 65},
                                         Valid{"X41", 65}, Valid{"0x41", 65}, Valid{"0X41", 65},
                                         Valid{"$0d", 13}, Valid{"$0D", 13}, Valid{"$aF", 175},
                                         Valid{" $41", 65}, Valid{"2147483647", INT_MAX},
                                         Valid{"-2147483648", INT_MIN}, Valid{"$7FFFFFFF", INT_MAX},
                                         Valid{"$FFFFFFFF", -1}, Valid{"$80000000", INT_MIN},
                                         Valid{"$000000041", 65},
                                         Valid{"0000000000000000000042", 42}));

class VclStrToIntInvalid : public testing::TestWithParam<const char*> {};

// The message quotes the text exactly as given and has no final period.
TEST_P(VclStrToIntInvalid, RaisesWithTheTextInTheMessage) {
    const AnsiString text = AnsiString::FromBytes(GetParam());
    try {
        const int value = StrToInt(text);
        FAIL() << "converted to " << value;
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), AnsiString::FromBytes("'") + text +
                                       AnsiString::FromBytes("' is not a valid integer value"));
    }
}

// Refused: trailing spaces, whitespace other than spaces, a sign before a hex prefix, decimal
// beyond int and hex beyond 32 bits. The last literal is split so the \xFD escape does not swallow
// the 1 as another hex digit.
INSTANTIATE_TEST_SUITE_P(Grammar, VclStrToIntInvalid,
                         testing::Values("", " ", "-", "+", "$", "x", "X", "0x", "0X", "65 ", "6 5",
                                         "-$41", "+$41", "-0x41", "- 5", "\t65", "\n65", "G1",
                                         "$G1", "$4G", "12a", "1.5", "--1", "+-1", "0x-1", "$$41",
                                         "2147483648", "-2147483649", "99999999999999999999",
                                         "$100000000", "0x1FFFFFFFF",
                                         "\xFD"
                                         "1"));

TEST(VclStrToInt, MessageKeepsEightBitText) {
    // A non-ASCII byte in the text must reach the message unchanged.
    const AnsiString text = "ş1"_ansi;
    try {
        StrToInt(text);
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'ş1' is not a valid integer value"_ansi);
    }
}

struct Hex {
    int value;
    int digits;
    const char* text;
};

class VclIntToHex : public testing::TestWithParam<Hex> {};

// digits is a minimum width: 0xABC with 2 gives ABC and is not cut, 0 or a negative width pads
// nothing, and negative values print as their 32-bit pattern.
TEST_P(VclIntToHex, UpperCaseZeroPadded) {
    EXPECT_EQ(IntToHex(GetParam().value, GetParam().digits).Bytes(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, VclIntToHex,
                         testing::Values(Hex{65, 2, "41"}, Hex{0, 2, "00"}, Hex{10, 2, "0A"},
                                         Hex{255, 2, "FF"}, Hex{0xABC, 2, "ABC"}, Hex{0xd, 2, "0D"},
                                         Hex{1, 4, "0001"}, Hex{0, 0, "0"}, Hex{-1, 2, "FFFFFFFF"},
                                         Hex{INT_MIN, 2, "80000000"}, Hex{0x1F, -3, "1F"}));

struct Dec {
    int value;
    const char* text;
};

class VclIntToStr : public testing::TestWithParam<Dec> {};

TEST_P(VclIntToStr, NoLeadingZeros) {
    // INT_MIN must print in full, with its sign and no overflow.
    EXPECT_EQ(IntToStr(GetParam().value).Bytes(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, VclIntToStr,
                         testing::Values(Dec{0, "0"}, Dec{10, "10"}, Dec{65, "65"}, Dec{255, "255"},
                                         Dec{-1, "-1"}, Dec{INT_MAX, "2147483647"},
                                         Dec{INT_MIN, "-2147483648"}));

}  // namespace
