#include <gtest/gtest.h>

#include "src/exchange/ReceiveLine.h"

namespace {

struct Row {
    const char* name;
    std::string received;  // bytes
    std::string line;      // bytes
};

class ReceiveLines : public testing::TestWithParam<Row> {};

TEST_P(ReceiveLines, ShowTheFirstCodeThenTheWholeText) {
    const Row& row = GetParam();
    EXPECT_EQ(exchange::ReceiveLine(AnsiString(row.received)).Bytes(), row.line);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Exchange, ReceiveLines,
    testing::Values(Row{"Letter", "A", " 41    65    A"},
                    Row{"Word", "Hello", " 48    72    Hello"},
                    Row{"LineFeedFirst", "\nx", " 0A    10    \nx"},
                    Row{"NulFirstKeepsTheRest", "\0AB"s, " 00    0    \0AB"s},
                    Row{"HighestCode", "\xFF", " FF    255    \xFF"},
                    Row{"TurkishLetters", "\xFE\xFD\xF0", " FE    254    \xFE\xFD\xF0"},
                    Row{"ReturnsAndFeedsStayInside", "a\r\nb\r", " 61    97    a\r\nb\r"},
                    Row{"NulInsideKeepsWhatFollows", "A\0B"s, " 41    65    A\0B"s}),
    [](const auto& info) { return info.param.name; });

TEST(Exchange, TrimsOnlyWhenLimitedAndOverForty) {
    EXPECT_FALSE(exchange::ShouldTrimOldest(true, 40));
    EXPECT_TRUE(exchange::ShouldTrimOldest(true, 41));
    EXPECT_FALSE(exchange::ShouldTrimOldest(false, 41));
    EXPECT_FALSE(exchange::ShouldTrimOldest(false, 1000000));
}

}  // namespace
