// What every kind of port keeps, whatever carries its bytes: a pseudo-terminal opened as a
// local device, and the same pseudo-terminal served by a real ser2net as rfc2217:// and as
// socket://. The test holds the pty's master, so it sees what reached the device: every byte
// each way, the rate and stop bits where the kind carries them, the device held only while
// the port is open, a process asleep while nothing happens, and what is left when the far end
// goes away. Each test is one rule; each row is a kind that keeps it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <tuple>

#include "tests/comm/ControlFixture.h"
#include "tests/comm/RemoteServers.h"
#include "tests/support/IdleProbe.h"
#include "tests/support/Pty.h"

namespace {

using commtest::AllByteValues;
using commtest::ErrorOf;
using commtest::ScopedEnv;
using commtest::Ser2net;
using namespace std::chrono_literals;

enum class Kind {
    Pty,      // the pty's slave as the device of port 1
    Rfc2217,  // ser2net serving the slave with Telnet and Com Port Control
    Socket,   // ser2net serving the slave as a raw byte stream
};

std::string NameOf(Kind kind) {
    switch (kind) {
        case Kind::Pty:
            return "Pty";
        case Kind::Rfc2217:
            return "Rfc2217";
        default:
            return "Socket";
    }
}

void PrintTo(Kind kind, std::ostream* os) {
    *os << NameOf(kind);
}

// Bytes with every value, 255 (Telnet's escape) among them far more often than in text.
std::string Mixed(std::size_t size) {
    std::string data;
    for (std::size_t i = 0; data.size() < size; ++i)
        data += static_cast<char>(i % 3 == 0 ? 255 : (i * 7 + i / 256) % 256);
    return data;
}

WideString WideOf(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

// One kind of port over the pty the test holds.
class PortKind : public commtest::ControlTest {
  protected:
    void Serve(Kind kind) {
        if (kind != Kind::Pty) {
            server = std::make_unique<Ser2net>(pty.SlavePath(), kind == Kind::Rfc2217
                                                                    ? Ser2net::Mode::Rfc2217
                                                                    : Ser2net::Mode::Raw);
            if (!announced_) std::printf("[ remote   ] against %s\n", Ser2net::Version().c_str());
            announced_ = true;
        }
        env = std::make_unique<ScopedEnv>("SERIPORT_COM1", Url());
    }
    std::string Url() const { return server ? server->Url() : pty.SlavePath(); }

    // Opens the port and waits until the device is held: ser2net opens it only once the
    // control has connected.
    void OpenAndWaitForTheDevice() {
        SetPortOpen(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pty.SlaveOpen(); }, 5000));
    }
    // Takes the far end away: the pty's master closed, or the server killed.
    void TakeTheFarEndAway() {
        if (server)
            server->Stop();
        else
            pty.CloseMaster();
    }
    std::string ReadFromMaster(std::size_t count) { return commtest::ReadFromMaster(pty, count); }
    std::string ReceiveThroughOnComm(std::size_t count) {
        std::string received;
        onComm = [&] { received += Input(); };
        (void)QTest::qWaitFor([&] { return received.size() >= count; }, 10000);
        onComm = nullptr;
        return received;
    }
    // A server sets the pty when it has the request; wait until it shows.
    support::Pty::Line LineOnPty(std::uint32_t rate) {
        (void)QTest::qWaitFor([&] { return pty.ReadLine().outputRate == rate; }, 5000);
        return pty.ReadLine();
    }

    support::Pty pty;
    std::unique_ptr<Ser2net> server;
    std::unique_ptr<ScopedEnv> env;

  private:
    static inline bool announced_ = false;
};

class PortContract : public PortKind, public testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        PortKind::SetUp();
        Serve(GetParam());
    }
};

std::string KindName(const testing::TestParamInfo<Kind>& info) {
    return NameOf(info.param);
}

const auto kEveryKind = testing::Values(Kind::Pty, Kind::Rfc2217, Kind::Socket);
// The kinds that carry the line: a local device, and Com Port Control.
const auto kLineKinds = testing::Values(Kind::Pty, Kind::Rfc2217);

// ---- the device held only while the port is open

using HoldsTheDevice = PortContract;

TEST_P(HoldsTheDevice, WhileOpenAndReleasesItOnClose) {
    ASSERT_FALSE(pty.SlaveOpen());
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pty.SlaveOpen(); }, 5000));
    SetPortOpen(false);
    EXPECT_FALSE(PortOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pty.SlaveOpen(); }, 5000));
    // And the next open works: nothing was left half-open.
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Link, HoldsTheDevice, kLineKinds, KindName);

// ---- every byte each way

using EveryByte = PortContract;

TEST_P(EveryByte, ValueSentArrivesExactly) {
    SetPortOpen(true);
    Output(AllByteValues());
    EXPECT_EQ(ReadFromMaster(256), AllByteValues());
}

TEST_P(EveryByte, ValueReceivedIsReadAcrossNotifications) {
    std::string received;
    onComm = [&] {
        ASSERT_EQ(Get(comm::kDispCommEvent).AsInt16(), comm::kComEvReceive);
        received += Input();
    };
    ASSERT_NO_FATAL_FAILURE(OpenAndWaitForTheDevice());
    const std::string all = AllByteValues();
    ASSERT_EQ(pty.Write(all.substr(0, 128)), 128u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 128; }));
    ASSERT_EQ(pty.Write(all.substr(128)), 128u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 256; }));
    EXPECT_EQ(received, all);
    EXPECT_GE(events, 2);
}

INSTANTIATE_TEST_SUITE_P(Link, EveryByte, kEveryKind, KindName);

// Much more than one read or write takes, to a reader slower than the sender, both ways.
struct BulkRow {
    Kind kind;
    std::size_t out, in;
};

void PrintTo(const BulkRow& row, std::ostream* os) {
    *os << NameOf(row.kind);
}

class ManyBytes : public PortKind, public testing::WithParamInterface<BulkRow> {
  protected:
    void SetUp() override {
        PortKind::SetUp();
        Serve(GetParam().kind);
    }
};

TEST_P(ManyBytes, PassBothWaysWholeAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(OpenAndWaitForTheDevice());
    const std::string out = Mixed(GetParam().out);
    Output(out);
    EXPECT_EQ(ReadFromMaster(out.size()), out);
    // The far end writes what the device takes, as a sender at the line's speed would.
    const std::string in = Mixed(GetParam().in + 1).substr(1);
    std::string received;
    onComm = [&] { received += Input(); };
    std::size_t written = 0;
    (void)QTest::qWaitFor(
        [&] {
            if (written < in.size())
                written += pty.Write(std::string_view(in).substr(written), 0ms);
            return received.size() >= in.size();
        },
        10000);
    onComm = nullptr;
    std::size_t at = 0;
    while (at < received.size() && at < in.size() && received[at] == in[at]) ++at;
    EXPECT_EQ(received.size(), in.size());
    EXPECT_EQ(at, in.size()) << "first difference at " << at << " of " << received.size()
                             << ": got " << int(static_cast<unsigned char>(received[at]))
                             << " sent " << int(static_cast<unsigned char>(in[at]));
}

INSTANTIATE_TEST_SUITE_P(Link, ManyBytes,
                         testing::Values(BulkRow{Kind::Pty, (1u << 20) + 4321, 99999},
                                         BulkRow{Kind::Rfc2217, 200000, 99999}),
                         [](const testing::TestParamInfo<BulkRow>& info) {
                             return NameOf(info.param.kind);
                         });

// ---- the line: rates and stop bits reach the device, at open and while open

class Rates : public PortKind, public testing::WithParamInterface<std::tuple<Kind, int, int>> {
  protected:
    void SetUp() override {
        PortKind::SetUp();
        Serve(std::get<0>(GetParam()));
    }
};

TEST_P(Rates, SetAtOpenReachTheDeviceExactly) {
    const auto [kind, rate, stop] = GetParam();
    SetSettings(WideOf(std::to_string(rate) + ",n,8," + std::to_string(stop)).c_str());
    SetPortOpen(true);
    const support::Pty::Line line = LineOnPty(static_cast<std::uint32_t>(rate));
    EXPECT_EQ(line.outputRate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(line.inputRate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(line.twoStopBits, stop == 2);
}

std::string RateName(const testing::TestParamInfo<std::tuple<Kind, int, int>>& info) {
    return NameOf(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)) + "_" +
           std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Pty, Rates,
                         testing::Combine(testing::Values(Kind::Pty),
                                          testing::Values(1200, 2400, 4800, 9600, 19200, 28800,
                                                          38400, 56000, 57600, 115200),
                                          testing::Values(1, 2)),
                         RateName);
INSTANTIATE_TEST_SUITE_P(Remote, Rates,
                         testing::Combine(testing::Values(Kind::Rfc2217),
                                          testing::Values(1200, 4800, 19200, 28800, 56000, 115200),
                                          testing::Values(1, 2)),
                         RateName);

using LineWhileOpen = PortContract;

TEST_P(LineWhileOpen, ChangedSettingsReachTheDevice) {
    SetSettings(u"9600,n,8,1");
    SetPortOpen(true);
    EXPECT_EQ(LineOnPty(9600).outputRate, 9600u);
    SetSettings(u"56000,n,8,2");
    const support::Pty::Line changed = LineOnPty(56000);
    EXPECT_EQ(changed.outputRate, 56000u);
    EXPECT_TRUE(changed.twoStopBits);
    // A pty keeps 8N whatever is asked; asking for 7E must not fail the change of rate.
    SetSettings(u"28800,e,7,1");
    const support::Pty::Line again = LineOnPty(28800);
    EXPECT_EQ(again.outputRate, 28800u);
    EXPECT_FALSE(again.twoStopBits);
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"28800,e,7,1");
    EXPECT_TRUE(PortOpen());
}

// 1.5 stop bits, which a pty cannot do, are refused, not faked; the line stays as it was.
TEST_P(LineWhileOpen, StopBitsTheDeviceCannotDoAreRefusedAndTheLineKept) {
    SetSettings(u"4800,n,8,2");
    SetPortOpen(true);
    const std::string error = ErrorOf([&] { SetSettings(u"9600,n,8,1.5"); });
    if (GetParam() == Kind::Pty) {
        EXPECT_EQ(error, "Cannot apply 9600,n,8,1.5 to " + pty.SlavePath() +
                             ": 1.5 stop bits are not supported on this system");
    } else {
        // ser2net 4 leaves 1.5 stop bits on Linux unanswered; a server that answers with
        // what it kept is a refusal just as well.
        EXPECT_TRUE(std::regex_match(
            error, std::regex("Cannot apply 9600,n,8,1\\.5 to " + Url() +
                              ": the server (did not confirm 1\\.5 stop bits within 3 s|refused "
                              "1\\.5 stop bits \\(it set .*\\))")))
            << error;
    }
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"4800,n,8,2");
    const support::Pty::Line line = LineOnPty(4800);
    EXPECT_EQ(line.outputRate, 4800u);
    EXPECT_TRUE(line.twoStopBits);
}

INSTANTIATE_TEST_SUITE_P(Link, LineWhileOpen, kLineKinds, KindName);

// ---- at rest: an open port with nothing arriving lets the process sleep

using AtRest = PortContract;

TEST_P(AtRest, AnOpenIdlePortMakesTheProcessSleep) {
    SetPortOpen(true);
    Settle();
    const support::IdleUse idle = support::IdleFor(1s);
    // A loop that polled modem lines or ran a timer would wake every few milliseconds.
    EXPECT_LE(idle.wakeups, 5u);
    EXPECT_LT(idle.cpuSeconds, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Link, AtRest, kEveryKind, KindName);

// ---- the far end gone while open

struct GoneRow {
    const char* name;
    Kind kind;
    bool reconnect;         // SERIPORT_RECONNECT left on
    bool closes;            // the port closes for good, or waits for the far end
    std::uint64_t wakeups;  // at most, in the second after
};

void PrintTo(const GoneRow& row, std::ostream* os) {
    *os << row.name;
}

class FarEndGone : public PortKind, public testing::WithParamInterface<GoneRow> {
  protected:
    void SetUp() override {
        PortKind::SetUp();
        if (!GetParam().reconnect) off = std::make_unique<ScopedEnv>("SERIPORT_RECONNECT", "0");
        Serve(GetParam().kind);
    }
    std::unique_ptr<ScopedEnv> off;
};

TEST_P(FarEndGone, LeavesNothingSpinning) {
    const GoneRow& row = GetParam();
    SetPortOpen(true);
    TakeTheFarEndAway();
    if (row.closes) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !PortOpen(); }, 5000));
    } else {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ErrorOf([&] { Output("x"); }).find("not there") != std::string::npos; },
            5000));
        EXPECT_TRUE(PortOpen());
    }
    // A hung-up QSerialPort left open reports errors at full speed: about a second of CPU.
    // A server waited for is tried at growing intervals: a few wake-ups a second at first.
    const support::IdleUse idle = support::IdleFor(1s);
    EXPECT_LT(idle.cpuSeconds, 0.2);
    EXPECT_LE(idle.wakeups, row.wakeups);
    if (row.closes) {
        EXPECT_EQ(ErrorOf([&] { Output("x"); }), "Operation valid only when the port is open");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Link, FarEndGone,
    testing::Values(
        // A pty named by its own node never comes back: the port closes for good.
        GoneRow{"PtyMasterClosed", Kind::Pty, true, true, 5},
        GoneRow{"Rfc2217ServerStoppedIsWaitedFor", Kind::Rfc2217, true, false, 8},
        GoneRow{"SocketServerStoppedWithReconnectOffCloses", Kind::Socket, false, true, 5}),
    [](const testing::TestParamInfo<GoneRow>& info) { return info.param.name; });

}  // namespace
