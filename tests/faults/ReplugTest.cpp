// The adapter is pulled while the port is open and plugged in again, the way udev shows it
// (tests/support/Adapter.h): the port comes back by itself at the rate the user chose, a
// hundred times over without growing, and waits without a single system call. Meanwhile the
// connection is on as the user sees it: "Durdur" or a new selection ends the wait, and a
// send says the device is not there.

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <algorithm>
#include <chrono>
#include <iostream>

#include "tests/faults/FaultFixture.h"
#include "tests/support/Adapter.h"
#include "tests/support/IdleProbe.h"
#include "tests/support/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kBackWithin = 1s;

class Replug : public faults::DeviceCycles {
  protected:
    void SetUp() override {
        DeviceCycles::SetUp();
        adapter = std::make_unique<support::Adapter>(scratch.path().toStdString());
        setenv("SERIPORT_COM1", adapter->Path().c_str(), 1);
        adapter->Plug();
    }
    void TearDown() override {
        DeviceCycles::TearDown();
        adapter.reset();
    }
    void Start() {
        Click(form->Button3);
        ASSERT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
        ASSERT_EQ(Caption(), "Durdur"_ansi);
    }
    // Pulls the adapter and waits until the program has let go of its node.
    void Pull() {
        const std::string node = adapter->Node();
        adapter->Unplug();
        ASSERT_TRUE(WaitFor([&] { return !support::HeldHere(node); }))
            << "the program still holds " << node;
    }
    // Plugs it back and waits until the change has reached this process, so that anyone
    // else here watching the folder has been told as well.
    void PlugBackAndLetItSettle() {
        QFileSystemWatcher folder({scratch.filePath(QStringLiteral("serial"))});
        bool told = false;
        QObject::connect(&folder, &QFileSystemWatcher::directoryChanged, [&] { told = true; });
        adapter->Plug();
        ASSERT_TRUE(WaitFor([&] { return told; }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<support::Adapter> adapter;
};

TEST_F(Replug, AHundredReplugsEachReopenWithinASecondAtTheChosenRateWithoutGrowth) {
    constexpr int kCycles = 100;
    constexpr int kBaselineAt = 10;
    Pick(form->ComboBox2, 9);  // 115200
    ASSERT_NO_FATAL_FAILURE(Start());
    std::chrono::duration<double, std::milli> worst{0};
    Footprint baseline{};

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NO_FATAL_FAILURE(TalkBothWays(adapter->Far(), std::to_string(cycle)));
        ASSERT_NO_FATAL_FAILURE(Pull());
        ASSERT_EQ(Caption(), "Durdur"_ansi);
        ASSERT_TRUE(form->MSComm1->PortOpen());

        const auto plugged = Clock::now();
        adapter->Plug();
        ASSERT_TRUE(WaitFor([&] { return adapter->Far().SlaveOpen(); })) << "not opened again";
        worst = std::max<std::chrono::duration<double, std::milli>>(worst, Clock::now() - plugged);
        EXPECT_EQ(adapter->Far().ReadLine().outputRate, 115200u);
        ASSERT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
        if (cycle + 1 == kBaselineAt) baseline = Measure();
    }
    const Footprint now = Measure();
    std::cout << kCycles << " replugs: worst reopen " << worst.count() << " ms after the link "
              << "was back; resident after " << kBaselineAt << " " << baseline.resident / 1024
              << " KiB, after " << kCycles << " " << now.resident / 1024 << " KiB; descriptors "
              << baseline.descriptors << " -> " << now.descriptors << "\n";
    RecordProperty("worst_reopen_ms", static_cast<int>(worst.count()));
    EXPECT_LT(worst, kBackWithin);
    ExpectNoGrowth(baseline, now);
}

TEST_F(Replug, WhileTheLinkIsGoneTheProcessMakesNoSystemCalls) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Pull());
    ASSERT_TRUE(form->MSComm1->PortOpen());
    // The message-box watcher wakes every few milliseconds; it rests while this is measured.
    boxes.reset();
    support::IdleFor(50ms);

    support::SystemCallTrace trace(0, 3s);
    // Blocked in the event loop while strace watches, and a while after it has let go.
    support::IdleFor(4s);
    const support::SystemCalls calls = trace.Finish();
    boxes = std::make_unique<BoxWatcher>();
    ASSERT_TRUE(calls.traced) << "strace left no summary";
    EXPECT_EQ(calls.which, "");

    // And it still comes back.
    const auto plugged = Clock::now();
    adapter->Plug();
    ASSERT_TRUE(WaitFor([&] { return adapter->Far().SlaveOpen(); }));
    EXPECT_LT(Clock::now() - plugged, kBackWithin);
}

// What ends a connection ends the wait as well; nothing opens once the adapter is back.
enum class Ending { Durdur, NewRate, NewPort };

class EndingTheWait : public Replug, public testing::WithParamInterface<Ending> {};

TEST_P(EndingTheWait, LeavesThePortClosedWhenTheAdapterComesBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Pull());
    switch (GetParam()) {
        case Ending::Durdur:
            Click(form->Button3);
            break;
        case Ending::NewRate:
            Pick(form->ComboBox2, 3);
            break;
        case Ending::NewPort:
            Pick(form->ComboBox1, 1);
            break;
    }
    EXPECT_EQ(Caption(), "Başlat"_ansi);
    EXPECT_FALSE(form->MSComm1->PortOpen());
    EXPECT_TRUE(boxes->Boxes().empty());
    ASSERT_NO_FATAL_FAILURE(PlugBackAndLetItSettle());
    EXPECT_FALSE(adapter->Far().SlaveOpen());
    EXPECT_FALSE(form->MSComm1->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingTheWait,
                         testing::Values(Ending::Durdur, Ending::NewRate, Ending::NewPort),
                         [](const testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                                 case Ending::Durdur:
                                     return "Durdur";
                                 case Ending::NewRate:
                                     return "NewRate";
                                 default:
                                     return "NewPort";
                             }
                         });

TEST_F(Replug, ASendWhileAwaySaysTheDeviceIsNotThereAndNothingOfItGoesOutLater) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Pull());
    form->Edit1->SetText("while away"_ansi);
    Click(form->Button1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_NE(boxes->Boxes()[0].text.indexOf(QStringLiteral("the device is not there")), -1)
        << boxes->Boxes()[0].text.toStdString();
    EXPECT_EQ(boxes->Boxes()[0].icon, QMessageBox::Critical);
    boxes->Clear();

    adapter->Plug();
    ASSERT_TRUE(WaitFor([&] { return adapter->Far().SlaveOpen(); }));
    form->Edit1->SetText("now"_ansi);
    Click(form->Button1);
    std::string sent;
    WaitFor([&] {
        sent += adapter->Far().ReadAvailable();
        return sent.size() >= 3;
    });
    EXPECT_EQ(sent, "now");
    EXPECT_TRUE(boxes->Boxes().empty());
}

}  // namespace
