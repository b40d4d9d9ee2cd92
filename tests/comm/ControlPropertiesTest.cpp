// The control's properties and their errors, where no device is needed (loop:// where an
// open port is).
#include "tests/comm/ControlFixture.h"

namespace {

using commtest::ControlTest;
using commtest::ErrorOf;
using commtest::ScopedEnv;

// The same message is expected for Input and Output on a closed port, and again after the port is
// closed.
constexpr const char* kNotOpen = "Operation valid only when the port is open";

// SetUp builds the control from a default PersistedState, which here yields port 1, settings
// "9600,n,8,1" and CommEvent 0.
TEST_F(ControlTest, StartsClosedWithTheDefaults) {
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(Get(comm::kDispCommPort).AsInt16(), 1);
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"9600,n,8,1");
    EXPECT_EQ(Get(comm::kDispCommEvent).AsInt16(), 0);
}

TEST_F(ControlTest, UnknownMembersAreRefused) {
    // The ids include 0, negative and large values. Both get and put must report the same error
    // for each.
    for (DispId id : {0, 1, 5, 19, 21, 24, 28, 1000, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ErrorOf([&] { Get(id); }), "Member not found");
        EXPECT_EQ(ErrorOf([&] { Put(id, Variant(std::int16_t{1})); }), "Member not found");
    }
}

// Input and CommEvent refuse writes; Output refuses reads.
TEST_F(ControlTest, ReadOnlyAndWriteOnlyProperties) {
    EXPECT_EQ(ErrorOf([&] { Put(comm::kDispInput, Variant(u"x")); }), "Property is read-only");
    EXPECT_EQ(ErrorOf([&] { Put(comm::kDispCommEvent, Variant(std::int16_t{2})); }),
              "Property is read-only");
    EXPECT_EQ(ErrorOf([&] { Get(comm::kDispOutput); }), "Property is write-only");
}

struct PortRow {
    Variant value;
    // accepted holds the value expected back; 0 doubles as the refusal flag, which works because 0
    // is itself refused.
    int accepted;  // 0: refused with "Invalid port number"
};

void PrintTo(const PortRow& row, std::ostream* os) {
    *os << WideToAnsi(row.value.AsWideString()).ToUtf8();
}

class CommPort : public ControlTest, public testing::WithParamInterface<PortRow> {};

TEST_P(CommPort, AcceptsOneToSixteen) {
    const PortRow& row = GetParam();
    // Port 5 is set first because no row expects 5. An accepted row therefore shows a change, and
    // a refused row shows the old value kept.
    Put(comm::kDispCommPort, Variant(std::int16_t{5}));
    const std::string error = ErrorOf([&] { Put(comm::kDispCommPort, row.value); });
    if (row.accepted) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(Get(comm::kDispCommPort).AsInt16(), row.accepted);
    } else {
        EXPECT_EQ(error, "Invalid port number");
        EXPECT_EQ(Get(comm::kDispCommPort).AsInt16(), 5) << "a refused port must not stick";
    }
}

// u"3" is accepted as 3, but u"COM1" is refused. Cut to 16 bits, 65537 would read as 1; refusing
// it shows that the range check sees the full value.
INSTANTIATE_TEST_SUITE_P(
    Control, CommPort,
    testing::Values(PortRow{Variant(std::int16_t{1}), 1}, PortRow{Variant(std::int16_t{4}), 4},
                    PortRow{Variant(std::int16_t{16}), 16}, PortRow{Variant(u"3"), 3},
                    PortRow{Variant(std::int16_t{0}), 0}, PortRow{Variant(std::int16_t{17}), 0},
                    PortRow{Variant(std::int16_t{-1}), 0}, PortRow{Variant(std::int32_t{65537}), 0},
                    PortRow{Variant(u"COM1"), 0}, PortRow{Variant(), 0}));

TEST_F(ControlTest, SettingsAreKeptInCanonicalForm) {
    // The parity letter is stored lower-cased ("E" becomes "e"); rate, data and stop come back as
    // written.
    SetSettings(u"19200,E,7,2");
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"19200,e,7,2");
}

TEST_F(ControlTest, MalformedSettingsAreRefusedAndTheOldOnesKept) {
    SetSettings(u"1200,n,8,1");
    // The message counts the fields found, 3 here, against the 4 required.
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"1200,n,8"); }),
              "Invalid Settings string: expected 4 fields rate,parity,data,stop but found 3");
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"1200,n,8,1");
}

TEST_F(ControlTest, InputAndOutputNeedAnOpenPort) {
    EXPECT_EQ(ErrorOf([&] { Output("x"); }), kNotOpen);
    EXPECT_EQ(ErrorOf([&] { Input(); }), kNotOpen);
}

TEST_F(ControlTest, PortOpenTakesOnlyBooleans) {
    // Text is refused as a type mismatch rather than parsed, and the port stays closed.
    EXPECT_EQ(ErrorOf([&] { Put(comm::kDispPortOpen, Variant(u"maybe")); }), "Type mismatch");
    EXPECT_FALSE(PortOpen());
}

TEST_F(ControlTest, ClosingAClosedPortDoesNothing) {
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(false); }), "");
    EXPECT_FALSE(PortOpen());
}

TEST_F(ControlTest, OpenPortRefusesASecondOpenAndAPortChange) {
    ScopedEnv env("SERIPORT_COM1", "loop://");
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }), "Port already open");
    EXPECT_EQ(ErrorOf([&] { Put(comm::kDispCommPort, Variant(std::int16_t{2})); }),
              "Port already open");
    EXPECT_TRUE(PortOpen());
    SetPortOpen(false);
    EXPECT_EQ(ErrorOf([&] { Input(); }), kNotOpen);
    Put(comm::kDispCommPort, Variant(std::int16_t{2}));
    EXPECT_EQ(Get(comm::kDispCommPort).AsInt16(), 2);
}

TEST(ControlCreation, ByClassIdInAnyCaseWithItsPersistedState) {
    comm::PersistedState state;
    state.commPort = 3;
    state.settings = {2400, 'o', 7, comm::StopBits::Two};
    // The class id is passed as literal lower-case text. Port 3 and settings {2400, 'o', 7, Two}
    // read back as 3 and "2400,o,7,2".
    const auto control =
        CreateControl("{648a5600-2c6e-101b-82b6-000000000014}", comm::EncodePersistedState(state));
    EXPECT_EQ(control->GetProperty(comm::kDispCommPort).AsInt16(), 3);
    EXPECT_EQ(control->GetProperty(comm::kDispSettings).AsWideString(), u"2400,o,7,2");
}

TEST(ControlCreation, InvalidPersistedStateIsRefused) {
    // A block of 60 zero bytes is refused at creation with an error, and no control is returned.
    EXPECT_EQ(
        ErrorOf([] { CreateControl(comm::kCommControlClassId, std::vector<std::uint8_t>(60, 0)); }),
        "Invalid persisted control state");
}

}  // namespace
