/*
 * Checks the binary block that holds a control's persisted state: the exact bytes of the default
 * block, that an empty or default block decodes to the default state, that every field survives
 * encode then decode, and that each spoiled block is refused. The block is 60 bytes long; the
 * spoiling rows show the size field at bytes 0 and 1, the version at byte 2, the port at byte 4,
 * handshaking at byte 12, flags at byte 14, two buffer sizes at bytes 16 and 20, the settings text
 * at bytes 24 to 55 and a reserved tail up to byte 59.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/comm/PersistedState.h"
#include "tests/comm/ControlFixture.h"

namespace {

using Block = std::vector<std::uint8_t>;

// Read little-endian: 60,0 is the block size 60; 0x00,0x04,0,0 at byte 16 is 1024 and
// 0x00,0x02,0,0 at byte 20 is 512.
TEST(PersistedState, DefaultBlockLayout) {
    const Block block = comm::DefaultPersistedBlock();
    Block expected = {60, 0, 1, 0, 1,    0,    1, 0, 0,    0,    0, 0,
                      0,  0, 3, 0, 0x00, 0x04, 0, 0, 0x00, 0x02, 0, 0};
    // The settings text starts at byte 24; resize pads it with zeros up to the 60-byte block.
    for (char c : std::string("9600,n,8,1")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.resize(60, 0);
    EXPECT_EQ(block, expected);
}

TEST(PersistedState, EmptyAndDefaultBlockGiveTheDefaults) {
    EXPECT_EQ(comm::DecodePersistedState({}), comm::PersistedState());
    EXPECT_EQ(comm::DecodePersistedState(comm::DefaultPersistedBlock()), comm::PersistedState());
}

// Values chosen at the edges: port 16 is the highest accepted, 300 and 70000 need more than one
// and two bytes, and 0x01020304 has distinct bytes so a swapped order shows.
TEST(PersistedState, EveryFieldSurvivesTheRoundTrip) {
    comm::PersistedState state;
    state.commPort = 16;
    state.rThreshold = 0;
    state.sThreshold = 7;
    state.inputLen = 300;
    state.handshaking = comm::Handshake::RtsCtsXonXoff;
    state.dtrEnable = false;
    state.rtsEnable = true;
    state.nullDiscard = true;
    state.inBufferSize = 70000;
    state.outBufferSize = 0x01020304;
    state.settings = {4000000, 'm', 5, comm::StopBits::OnePointFive};
    EXPECT_EQ(comm::DecodePersistedState(comm::EncodePersistedState(state)), state);
}

struct BadBlock {
    const char* name;
    std::function<void(Block&)> spoil;
};

void PrintTo(const BadBlock& row, std::ostream* os) {
    *os << row.name;
}

class InvalidPersistedState : public testing::TestWithParam<BadBlock> {};

// Every spoiled block, whatever is wrong, gives the same message.
TEST_P(InvalidPersistedState, IsRefused) {
    Block block = comm::DefaultPersistedBlock();
    GetParam().spoil(block);
    EXPECT_EQ(commtest::ErrorOf([&] { comm::DecodePersistedState(block); }),
              "Invalid persisted control state");
}

// Zeroes the 32-byte settings field at bytes 24 to 55 first, so text shorter than the default
// leaves no old characters behind.
void Settings(Block& b, const std::string& text) {
    std::fill(b.begin() + 24, b.begin() + 56, 0);
    std::copy(text.begin(), text.end(), b.begin() + 24);
}

// HandshakingFour shows 0 to 3 are the accepted values; UnknownFlag sets bit 0x08 on top of the
// default 3; BytesAfterTheTerminator puts a '1' at byte 40, past the zero that ends "9600,n,8,1".
INSTANTIATE_TEST_SUITE_P(
    PersistedState, InvalidPersistedState,
    testing::Values(BadBlock{"OneByteShort", [](Block& b) { b.pop_back(); }},
                    BadBlock{"OneByteLong", [](Block& b) { b.push_back(0); }},
                    BadBlock{"SizeFieldWrong", [](Block& b) { b[0] = 59; }},
                    BadBlock{"VersionTwo", [](Block& b) { b[2] = 2; }},
                    BadBlock{"VersionZero", [](Block& b) { b[2] = 0; }},
                    BadBlock{"PortZero", [](Block& b) { b[4] = 0; }},
                    BadBlock{"PortSeventeen", [](Block& b) { b[4] = 17; }},
                    BadBlock{"HandshakingFour", [](Block& b) { b[12] = 4; }},
                    BadBlock{"UnknownFlag", [](Block& b) { b[14] |= 0x08; }},
                    BadBlock{"NoInBuffer", [](Block& b) { b[17] = 0; }},
                    BadBlock{"NoOutBuffer", [](Block& b) { b[21] = 0; }},
                    BadBlock{"ReservedNotZero", [](Block& b) { b[59] = 1; }},
                    BadBlock{"SettingsEmpty", [](Block& b) { Settings(b, ""); }},
                    BadBlock{"SettingsMalformed", [](Block& b) { Settings(b, "9600,x,8,1"); }},
                    BadBlock{"SettingsWithBlank", [](Block& b) { Settings(b, "9600, n,8,1"); }},
                    BadBlock{"SettingsNotAscii",
                             [](Block& b) {
                                 Settings(b, "9600,n,8,1");
                                 // Keeps a well-formed setting but replaces its first byte with
                                 // one above 127.
                                 b[24] = 0xB9;
                             }},
                    BadBlock{"BytesAfterTheTerminator", [](Block& b) { b[40] = '1'; }}),
    [](const testing::TestParamInfo<BadBlock>& info) { return info.param.name; });

}  // namespace
