/*
 * Checks comm::FramingRefused, which compares the line settings asked for with what the kernel
 * kept and gives either nothing, meaning accepted, or the text of the refusal. Each row gives the
 * settings asked, the kernel's line as a KernelLine, whether the device is a pseudo-terminal, and
 * the expected text. The rows require that a pty may keep 8 data bits and no parity, but not a
 * different rate or number of stop bits. A rate within 2 % either way of the one asked for is
 * accepted. 1.5 stop bits are always refused.
 */
#include <gtest/gtest.h>

#include "platform/comm/Framing.h"

namespace {

using comm::KernelLine;
using comm::LineSettings;
using comm::StopBits;

// refused is compared with FramingRefused's text exactly, so it must match character for
// character.
struct FramingRow {
    const char* name;
    LineSettings asked;
    KernelLine kernel;
    bool pseudoTerminal;
    const char* refused;  // nullptr: accepted
};

// Lets googletest print a failing row by its name.
void PrintTo(const FramingRow& row, std::ostream* os) {
    *os << row.name;
}

class Framing : public testing::TestWithParam<FramingRow> {};

TEST_P(Framing, ComparesWhatWasAskedWithWhatTheKernelKept) {
    const FramingRow& row = GetParam();
    const auto refused = comm::FramingRefused(row.asked, row.kernel, row.pseudoTerminal);
    // value_or turns an unexpected acceptance into "(accepted)" in the failure message instead of
    // reading an empty optional.
    if (row.refused)
        EXPECT_EQ(refused.value_or("(accepted)"), row.refused);
    else
        EXPECT_FALSE(refused.has_value()) << *refused;
}

// Fields in order: rate, parity letter, data bits, stop bits; this is 9600 baud, even parity, 7
// data bits, two stop bits.
constexpr LineSettings k7E2{9600, 'e', 7, StopBits::Two};

// Tolerance rows around 115200: 2 % is 2304, so 112896 and 117504 sit exactly on the edge and
// hold, while 112800 and 117600 are 2400 away (about 2.08 %) and are refused. 248000 against
// 250000 is 0.8 %. PtyRateMustHold shows the pty allowance covers data bits and parity only, not
// the rate.
INSTANTIATE_TEST_SUITE_P(
    Framing, Framing,
    testing::Values(
        FramingRow{"DeviceTookEverything", k7E2, {9600, 9600, 7, 'e', true}, false, nullptr},
        FramingRow{"PtyKeeps8NoParity", k7E2, {9600, 9600, 8, 'n', true}, true, nullptr},
        FramingRow{"DeviceKept8DataBits",
                   k7E2,
                   {9600, 9600, 8, 'e', true},
                   false,
                   "the device refused 7 data bits (it kept 8)"},
        FramingRow{"DeviceKeptNoParity",
                   k7E2,
                   {9600, 9600, 7, 'n', true},
                   false,
                   "the device refused even parity (it kept no parity)"},
        FramingRow{"MarkIsNotSpace",
                   {9600, 'm', 8, StopBits::One},
                   {9600, 9600, 8, 's', false},
                   false,
                   "the device refused mark parity (it kept space parity)"},
        FramingRow{"PtyDroppedStopBit",
                   k7E2,
                   {9600, 9600, 8, 'n', false},
                   true,
                   "the device refused 2 stop bits (it kept 1)"},
        FramingRow{"DeviceKeptTwoStopBits",
                   {9600, 'n', 8, StopBits::One},
                   {9600, 9600, 8, 'n', true},
                   false,
                   "the device refused 1 stop bit (it kept 2)"},
        FramingRow{"NoOneAndAHalfInTermios",
                   {9600, 'n', 5, StopBits::OnePointFive},
                   {9600, 9600, 5, 'n', false},
                   false,
                   "1.5 stop bits are not supported on this system"},
        FramingRow{"RateRoundedWithinTolerance",
                   {250000, 'n', 8, StopBits::One},
                   {250000, 248000, 8, 'n', false},
                   false,
                   nullptr},
        // A UART tolerates about 2 % between the two ends: rows just inside and just
        // outside it, below and above the rate asked.
        FramingRow{"RateTwoPercentBelowHolds",
                   {115200, 'n', 8, StopBits::One},
                   {112896, 112896, 8, 'n', false},
                   false,
                   nullptr},
        FramingRow{"RateJustOverTwoPercentBelowIsRefused",
                   {115200, 'n', 8, StopBits::One},
                   {112800, 112800, 8, 'n', false},
                   false,
                   "the device refused 115200 baud (it kept 112800)"},
        FramingRow{"RateTwoPercentAboveHolds",
                   {115200, 'n', 8, StopBits::One},
                   {117504, 117504, 8, 'n', false},
                   false,
                   nullptr},
        FramingRow{"RateJustOverTwoPercentAboveIsRefused",
                   {115200, 'n', 8, StopBits::One},
                   {117600, 117600, 8, 'n', false},
                   false,
                   "the device refused 115200 baud (it kept 117600)"},
        FramingRow{"RateClampedByTheDriver",
                   {4000000, 'n', 8, StopBits::One},
                   {115200, 115200, 8, 'n', false},
                   false,
                   "the device refused 4000000 baud (it kept 115200)"},
        FramingRow{"PtyRateMustHold",
                   {56000, 'n', 8, StopBits::One},
                   {9600, 9600, 8, 'n', false},
                   true,
                   "the device refused 56000 baud (it kept 9600)"}),
    [](const testing::TestParamInfo<FramingRow>& info) { return info.param.name; });

}  // namespace
