// The far end stops reading: a megabyte sent to it waits in the program without holding up
// the window, and arrives whole and in order once the far end reads again. Closing with
// output still waiting gives it a bounded time and then closes, whichever way the user
// closes, and even when the device goes away meanwhile.
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "tests/faults/FarEnd.h"
#include "tests/faults/FaultFixture.h"
#include "tests/support/IdleProbe.h"
#include "tests/support/Probe.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMegabyte = 1u << 20;

class StalledReader : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        Click(form->Button3);
        ASSERT_TRUE(port1->SlaveOpen());
        big = faults::Numbered(kMegabyte);
    }
    void Send(const std::string& text) {
        form->Edit1->SetText(AnsiString(text));
        Click(form->Button1);
    }
    // Reads from the far end, turning the program's event loop, until `count` bytes came.
    std::string ReadAll(std::size_t count, int ms = 60000) {
        std::string got;
        WaitFor(
            [&] {
                got += port1->ReadAvailable();
                return got.size() >= count;
            },
            ms);
        return got;
    }
    // Opens port 1 again on a fresh device and sends `text`: what arrives there.
    std::string SendOnANewDevice(const std::string& text) {
        port1 = std::make_unique<support::Pty>();
        setenv("SERIPORT_COM1", port1->SlavePath().c_str(), 1);
        if (form->Button3->Caption() == "Durdur"_ansi) Click(form->Button3);
        Click(form->Button3);
        if (!form->MSComm1->PortOpen()) return "<not open>";
        Send(text);
        std::string got = ReadAll(text.size(), 5000);
        QTest::qWait(50);
        return got + port1->ReadAvailable();
    }

    std::string big;
};

TEST_F(StalledReader, AMegabyteWaitsWithoutHoldingUpTheWindowAndArrivesWholeLater) {
    // Should sending wait for the far end, nothing below would run; a reader that starts
    // after a grace period turns that hang into a failure.
    std::atomic<bool> released{false};
    std::string rescued;
    std::thread rescue([&] {
        const auto until = Clock::now() + 5s;
        while (!released && Clock::now() < until) std::this_thread::sleep_for(10ms);
        if (!released) rescued = port1->Read(kMegabyte, 60s);
    });

    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Filling the field is the user's paste, not part of the send.
    form->Edit1->SetText(AnsiString(big));
    QTest::qWait(20);
    const auto start = Clock::now();
    timer.start();
    Click(form->Button1);
    // The far end still talks while it does not read; the log keeps up.
    ASSERT_EQ(port1->Write("still here"), 10u);
    const bool logged =
        WaitFor([&] { return faults::LoggedText(form->ListBox1) == "still here"; }, 5000);
    const auto left = 1s - (Clock::now() - start);
    if (left > 0s)
        QTest::qWait(
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    timer.stop();
    released = true;
    rescue.join();

    std::cout << "timer ticks over the first second of the stall: " << ticks << " of ~100\n";
    // Counted, not timed: a blocked event loop gets at most one tick in.
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(rescued.empty()) << "sending waited until the far end read";
    EXPECT_TRUE(logged) << faults::LoggedText(form->ListBox1);
    EXPECT_TRUE(boxes->Boxes().empty());

    // A second send waits behind the first.
    Send("<end>");
    const std::string expected = big + "<end>";
    const std::string got = rescued + ReadAll(expected.size() - rescued.size());
    const std::size_t lost = got.size() < expected.size() ? expected.size() - got.size() : 0;
    std::cout << "sent " << expected.size() << " bytes to a reader that stalled; lost " << lost
              << "\n";
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << faults::FirstDifference(got, expected);
}

class ClosingWithOutputWaiting;

// How the user ends a connection while output is still waiting.
struct CloseCase {
    const char* name;
    void (*close)(ClosingWithOutputWaiting& test);
    bool windowStays;
};

void PrintTo(const CloseCase& row, std::ostream* os) {
    *os << row.name;
}

class ClosingWithOutputWaiting : public StalledReader,
                                 public testing::WithParamInterface<CloseCase> {
  public:
    // What the rows do, as the user does it.
    void Stop() { Click(form->Button3); }
    void PickARate() { Pick(form->ComboBox2, 3); }
    void Exit() { Click(form->Button2); }
    void StopWhileTheDeviceGoes() {
        std::thread unplug([&] {
            std::this_thread::sleep_for(300ms);
            port1->CloseMaster();
        });
        Click(form->Button3);
        unplug.join();
    }
};

TEST_P(ClosingWithOutputWaiting, ClosesWithinTheDrainBoundAndLeavesNothingForLater) {
    Send(big);
    QTest::qWait(20);
    const std::string device = port1->SlavePath();
    ASSERT_TRUE(faults::HeldHere(device));

    const auto start = Clock::now();
    GetParam().close(*this);
    const std::chrono::duration<double> took = Clock::now() - start;
    std::cout << GetParam().name << ": closing with output waiting took " << took.count() << " s\n";
    // The drain bound is 2 s; this only catches a close that hangs.
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(faults::HeldHere(device));
    EXPECT_FALSE(form->MSComm1->PortOpen());
    EXPECT_TRUE(boxes->Boxes().empty());
    if (!GetParam().windowStays) {
        EXPECT_FALSE(form->Window()->isVisible());
        return;
    }
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    // What did not leave in time went with the connection: none of it reaches the next.
    EXPECT_EQ(SendOnANewDevice("fresh"), "fresh");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClosingWithOutputWaiting,
    testing::Values(CloseCase{"Stop", [](ClosingWithOutputWaiting& t) { t.Stop(); }, true},
                    CloseCase{"NewRate", [](ClosingWithOutputWaiting& t) { t.PickARate(); }, true},
                    CloseCase{"ExitButton", [](ClosingWithOutputWaiting& t) { t.Exit(); }, false},
                    CloseCase{"DeviceGoesDuringTheDrain",
                              [](ClosingWithOutputWaiting& t) { t.StopWhileTheDeviceGoes(); },
                              true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(StalledReader, DeviceLostWithOutputWaitingClosesQuietlyAndKeepsNothing) {
    Send(big);
    QTest::qWait(20);
    const std::string device = port1->SlavePath();
    port1->CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !form->MSComm1->PortOpen(); }, 2000));
    EXPECT_FALSE(faults::HeldHere(device));
    boxes.reset();  // its timer would be all the process did
    const support::IdleUse idle = support::IdleFor(200ms);
    boxes = std::make_unique<BoxWatcher>();
    EXPECT_LT(idle.Share(), 0.10) << idle.cpuSeconds << " s of CPU while idle";
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    EXPECT_EQ(SendOnANewDevice("fresh"), "fresh");
}

}  // namespace
