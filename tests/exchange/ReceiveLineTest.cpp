/*
 * Checks the log line built for received bytes: the first byte's code in two-digit uppercase hex,
 * then in decimal, then every received byte unchanged. It also checks that `ReceivedStart` finds
 * where that text begins, and gives 0 for any other shape. A last test checks that the oldest line
 * is trimmed only when the log is limited and holds more than 40 lines.
 */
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

// What the log's tools take as the line's received bytes is exactly what came.
TEST_P(ReceiveLines, TellWhereTheReceivedTextStarts) {
    const Row& row = GetParam();
    // For " 41    65    A", ReceivedStart is 13: three characters of hex, four spaces, two digits,
    // four spaces.
    EXPECT_EQ(row.line.substr(exchange::ReceivedStart(row.line)), row.received);
}

using namespace std::string_literals;

// Each row's `name` becomes its test's name.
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

TEST(Exchange, LinesOfAnotherShapeAreAllReceivedText) {
    // Lowercase hex, three spaces, a leading "x", and codes that don't match the first byte (66
    // against 0x41) all count as received text from offset 0.
    for (const std::string line : {"", " ", "A", " 41", " 41    65", " 41    66    A",
                                   " 4a    74    J", " 41   65    A", "x41    65    A"})
        EXPECT_EQ(exchange::ReceivedStart(line), 0u) << '"' << line << '"';
}

TEST(Exchange, TrimsOnlyWhenLimitedAndOverForty) {
    // 40 is the edge: 40 keeps every line, 41 trims.
    EXPECT_FALSE(exchange::ShouldTrimOldest(true, 40));
    EXPECT_TRUE(exchange::ShouldTrimOldest(true, 41));
    EXPECT_FALSE(exchange::ShouldTrimOldest(false, 41));
    EXPECT_FALSE(exchange::ShouldTrimOldest(false, 1000000));
}

}  // namespace
