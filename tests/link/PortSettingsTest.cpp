/*
 * Checks the plain helpers behind the settings lists: the COM number for a selected port index,
 * the settings string built from the chosen rate, parity, data-bit and stop-bit items, the parity
 * letter for an index, and which caption counts as stopped. The tables hold the lists' texts, so
 * each row's indexes pick the same strings a user would.
 */
#include <gtest/gtest.h>

#include "src/link/PortSettings.h"
#include "src/link/StartStop.h"

namespace {

// The lists' items, in their order, so a row reads like what the user picks.
const char* const kRates[] = {"1200",  "2400",  "4800",  "9600",  "19200",
                              "28800", "38400", "56000", "57600", "115200"};
// Counts down from 8, so index 3 is 5 bits, as the Port4OddFiveBits row expects.
const char* const kDataBits[] = {"8", "7", "6", "5"};
const char* const kStopBits[] = {"1", "2"};

struct Selection {
    const char* name;
    int port, rate, parity, dataBits, stopBits;  // selected indexes
    // Expected COM number; in every row it is the port index plus one.
    int commPort;
    const char* settings;
};

class SettingsFromSelections : public testing::TestWithParam<Selection> {};

TEST_P(SettingsFromSelections, GiveThePortAndTheSettingsString) {
    const Selection& s = GetParam();
    EXPECT_EQ(seriallink::CommPortFor(s.port), s.commPort);
    const AnsiString settings = seriallink::SettingsString(
        AnsiString::FromBytes(kRates[s.rate]), seriallink::ParityLetter(s.parity),
        AnsiString::FromBytes(kDataBits[s.dataBits]), AnsiString::FromBytes(kStopBits[s.stopBits]));
    EXPECT_EQ(settings.Bytes(), s.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Link, SettingsFromSelections,
    testing::Values(Selection{"StartSelections", 0, 0, 0, 0, 0, 1, "1200,n,8,1"},
                    Selection{"Port3EvenSevenTwo", 2, 3, 1, 1, 1, 3, "9600,e,7,2"},
                    Selection{"Port4OddFiveBits", 3, 9, 2, 3, 0, 4, "115200,o,5,1"},
                    Selection{"NonStandardRate28800", 1, 5, 0, 0, 1, 2, "28800,n,8,2"},
                    Selection{"NonStandardRate56000", 0, 7, 1, 2, 0, 1, "56000,e,6,1"},
                    Selection{"Rate57600", 0, 8, 0, 0, 0, 1, "57600,n,8,1"}),
    [](const auto& info) { return info.param.name; });

// Only 0 and 1 give n and e; any other index, whether negative or past the list, gives o.
TEST(Link, ParityLetterIsOddForEveryOtherIndex) {
    EXPECT_EQ(seriallink::ParityLetter(0).Bytes(), "n");
    EXPECT_EQ(seriallink::ParityLetter(1).Bytes(), "e");
    EXPECT_EQ(seriallink::ParityLetter(2).Bytes(), "o");
    EXPECT_EQ(seriallink::ParityLetter(-1).Bytes(), "o");
    EXPECT_EQ(seriallink::ParityLetter(7).Bytes(), "o");
}

// Compared byte for byte: a lower-case first letter or a plain s in place of ş both count as
// running.
TEST(Link, OnlyTheExactStartCaptionMeansStopped) {
    EXPECT_TRUE(seriallink::IsStopped("Başlat"_ansi));
    EXPECT_FALSE(seriallink::IsStopped("Durdur"_ansi));
    EXPECT_FALSE(seriallink::IsStopped("başlat"_ansi));
    EXPECT_FALSE(seriallink::IsStopped("Baslat"_ansi));
    EXPECT_FALSE(seriallink::IsStopped(AnsiString()));
    EXPECT_EQ(seriallink::StartCaption().Bytes(), "Ba\xFElat");  // ş is 254 in the code page
}

}  // namespace
