/*
 * Table-driven tests of comm::ParseSettings and comm::FormatSettings for "rate,parity,data,stop"
 * strings. Each valid row must parse to the given LineSettings and format back to its canonical
 * text. Each malformed row must raise an error whose message is the fixed prefix followed by the
 * row's reason, as returned by commtest::ErrorOf. The PrintTo overloads decide how gtest shows a
 * parameter, and the final lambda makes each malformed row's name its test name.
 */
#include <gtest/gtest.h>

#include "platform/automation/Dispatch.h"
#include "platform/comm/Settings.h"
#include "tests/comm/ControlFixture.h"

namespace {

using comm::LineSettings;
using comm::StopBits;

// The canonical text is what formatting must give, which differs from the input where parity is
// upper case: "56000,M,5,1.5" parses to 'm' and formats as "56000,m,5,1.5".
struct ValidRow {
    const char16_t* text;
    LineSettings parsed;
    const char16_t* canonical;
};

// Shows the row's input text, converted to UTF-8, when a case fails.
void PrintTo(const ValidRow& row, std::ostream* os) {
    *os << WideToAnsi(row.text).ToUtf8();
}

class ValidSettings : public testing::TestWithParam<ValidRow> {};

TEST_P(ValidSettings, ParseAndFormatBack) {
    const ValidRow& row = GetParam();
    EXPECT_EQ(comm::ParseSettings(row.text), row.parsed);
    EXPECT_EQ(comm::FormatSettings(row.parsed), row.canonical);
}

// The rows cover both ends of the accepted range (110 and 4000000) and a rate outside the usual
// list (12345), so any whole number in range must be kept.
INSTANTIATE_TEST_SUITE_P(
    Settings, ValidSettings,
    testing::Values(
        ValidRow{u"9600,n,8,1", {9600, 'n', 8, StopBits::One}, u"9600,n,8,1"},
        ValidRow{u"1200,n,8,1", {1200, 'n', 8, StopBits::One}, u"1200,n,8,1"},
        ValidRow{u"9600,e,7,2", {9600, 'e', 7, StopBits::Two}, u"9600,e,7,2"},
        ValidRow{u"28800,o,6,1", {28800, 'o', 6, StopBits::One}, u"28800,o,6,1"},
        ValidRow{u"56000,M,5,1.5", {56000, 'm', 5, StopBits::OnePointFive}, u"56000,m,5,1.5"},
        ValidRow{u"115200,S,8,2", {115200, 's', 8, StopBits::Two}, u"115200,s,8,2"},
        ValidRow{u"110,N,8,1", {110, 'n', 8, StopBits::One}, u"110,n,8,1"},
        ValidRow{u"4000000,E,8,1", {4000000, 'e', 8, StopBits::One}, u"4000000,e,8,1"},
        ValidRow{u"12345,n,8,1", {12345, 'n', 8, StopBits::One}, u"12345,n,8,1"}));

// text is a std::u16string so a row can hold an embedded NUL, as the ControlCharacter row builds
// with an explicit length of 11.
struct MalformedRow {
    const char* name;
    std::u16string text;
    const char* why;
};

// Prints only the name, which is also the test-name suffix and must therefore be unique within the
// suite.
void PrintTo(const MalformedRow& row, std::ostream* os) {
    *os << row.name;
}

class MalformedSettings : public testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedSettings, RaiseWithTheReason) {
    const MalformedRow& row = GetParam();
    // The whole message is compared, so the reason must match exactly, quotes included.
    EXPECT_EQ(commtest::ErrorOf([&] { comm::ParseSettings(row.text); }),
              std::string("Invalid Settings string: ") + row.why);
}

// The expected reasons require, among others, that a trailing comma counts as a fifth empty field,
// that "08" is rejected although it is a number, that a huge rate is shown cut to sixteen digits
// and "...", and that NUL and non-ASCII digits are shown as '?'.
INSTANTIATE_TEST_SUITE_P(
    Settings, MalformedSettings,
    testing::Values(
        MalformedRow{"Empty", u"", "the text is empty"},
        MalformedRow{"BlankAfterComma", u"9600, n,8,1", "blanks are not allowed"},
        MalformedRow{"TrailingBlank", u"9600,n,8,1 ", "blanks are not allowed"},
        MalformedRow{"Tab", u"9600,n,8,\t1", "blanks are not allowed"},
        MalformedRow{"ThreeFields", u"9600,n,8",
                     "expected 4 fields rate,parity,data,stop but found 3"},
        MalformedRow{"FiveFields", u"9600,n,8,1,x",
                     "expected 4 fields rate,parity,data,stop but found 5"},
        MalformedRow{"TrailingComma", u"9600,n,8,1,",
                     "expected 4 fields rate,parity,data,stop but found 5"},
        MalformedRow{"Semicolons", u"9600;n;8;1",
                     "expected 4 fields rate,parity,data,stop but found 1"},
        MalformedRow{"RateMissing", u",n,8,1", "rate is missing"},
        MalformedRow{"RateNotNumber", u"fast,n,8,1", "rate 'fast' is not a whole number"},
        MalformedRow{"RateSigned", u"+9600,n,8,1", "rate '+9600' is not a whole number"},
        MalformedRow{"RateNegative", u"-9600,n,8,1", "rate '-9600' is not a whole number"},
        MalformedRow{"RateFraction", u"9600.5,n,8,1", "rate '9600.5' is not a whole number"},
        MalformedRow{"RateZero", u"0,n,8,1", "rate '0' is outside 110..4000000"},
        MalformedRow{"RateTooLow", u"109,n,8,1", "rate '109' is outside 110..4000000"},
        MalformedRow{"RateTooHigh", u"4000001,n,8,1", "rate '4000001' is outside 110..4000000"},
        MalformedRow{"RateOverflowsEveryInteger", u"99999999999999999999999,n,8,1",
                     "rate '9999999999999999...' is outside 110..4000000"},
        MalformedRow{"ParityUnknown", u"9600,x,8,1", "parity 'x' is not one of n, e, o, m, s"},
        MalformedRow{"ParityWord", u"9600,none,8,1", "parity 'none' is not one of n, e, o, m, s"},
        MalformedRow{"ParityEmpty", u"9600,,8,1", "parity '' is not one of n, e, o, m, s"},
        MalformedRow{"DataBitsFour", u"9600,n,4,1", "data bits '4' are not one of 5, 6, 7, 8"},
        MalformedRow{"DataBitsNine", u"9600,n,9,1", "data bits '9' are not one of 5, 6, 7, 8"},
        MalformedRow{"DataBitsTwoDigits", u"9600,n,08,1",
                     "data bits '08' are not one of 5, 6, 7, 8"},
        MalformedRow{"StopBitsThree", u"9600,n,8,3", "stop bits '3' are not one of 1, 1.5, 2"},
        MalformedRow{"StopBitsComma", u"9600,n,8,1,5",
                     "expected 4 fields rate,parity,data,stop but found 5"},
        MalformedRow{"StopBitsSloppy", u"9600,n,8,1.50",
                     "stop bits '1.50' are not one of 1, 1.5, 2"},
        MalformedRow{"ControlCharacterShownAsQuestionMark", std::u16string(u"9600,n,8,1\0", 11),
                     "stop bits '1?' are not one of 1, 1.5, 2"},
        MalformedRow{"NonAsciiDigits", u"\u0669\u0666\u0660\u0660,n,8,1",
                     "rate '\?\?\?\?' is not a whole number"}),
    [](const testing::TestParamInfo<MalformedRow>& info) { return info.param.name; });

}  // namespace
