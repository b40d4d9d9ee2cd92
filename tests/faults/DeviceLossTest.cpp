// With SERIPORT_RECONNECT=0, the adapter is pulled while the port is open, a hundred times
// over: the control notices by itself and lets go of the device for good, the process goes
// quiet, the button keeps the user's state, and once the device is back "Durdur" then
// "Başlat" talks to it again both ways. (Coming back by itself: ReplugTest.cpp.)
#include <algorithm>
#include <chrono>
#include <iostream>

#include "tests/faults/FarEnd.h"
#include "tests/faults/FaultFixture.h"

namespace {

using namespace std::chrono_literals;
using faults::FarEndKind;

struct LossCase {
    const char* name;
    FarEndKind kind;
    int cycles;
};

void PrintTo(const LossCase& row, std::ostream* os) {
    *os << row.name;
}

class DeviceLoss : public faults::DeviceCycles, public testing::WithParamInterface<LossCase> {
  protected:
    void SetUp() override {
        DeviceCycles::SetUp();
        far = faults::MakeFarEnd(GetParam().kind, scratch.path().toStdString());
        setenv("SERIPORT_COM1", far->Path().c_str(), 1);
        setenv("SERIPORT_RECONNECT", "0", 1);
    }
    void TearDown() override {
        unsetenv("SERIPORT_RECONNECT");
        DeviceCycles::TearDown();
        far.reset();
    }

    std::unique_ptr<faults::FarEnd> far;
};

// Generous: the loss is seen from the event loop as soon as the kernel reports the hangup;
// the worst case is printed, and only a control that never notices fails.
constexpr auto kLossBound = 2000ms;
// A port that spins after a hangup keeps one core busy; an idle process does not wake.
constexpr double kIdleShare = 0.10;

TEST_P(DeviceLoss, EachTimeThePortClosesItselfAndReopensOnceTheDeviceIsBack) {
    const int cycles = GetParam().cycles;
    const int baselineAt = std::max(1, cycles / 10);
    std::chrono::duration<double, std::milli> worstLoss{0};
    double worstShare = 0, idleCpu = 0, idleWall = 0;
    Footprint baseline{};

    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NO_THROW(far->Come());
        if (cycle > 0) {
            // The port closed itself; the first press only brings the caption back.
            Click(form->Button3);
            ASSERT_EQ(Caption(), "Başlat"_ansi);
            ASSERT_FALSE(PortOpen());
        }
        Click(form->Button3);
        // The box says only that it failed; the control says why.
        if (!boxes->Boxes().empty())
            FAIL() << boxes->Boxes()[0].text.toStdString()
                   << "; the control: " << faults::OpenError(form->MSComm1);
        ASSERT_EQ(Caption(), "Durdur"_ansi);
        ASSERT_TRUE(PortOpen());
        ASSERT_TRUE(faults::HeldHere(far->Device()));

        ASSERT_NO_FATAL_FAILURE(TalkBothWays(*far, std::to_string(cycle)));

        const auto lostAt = std::chrono::steady_clock::now();
        far->Go();
        ASSERT_TRUE(WaitFor([&] { return !PortOpen(); }, static_cast<int>(kLossBound.count())))
            << "the control did not notice the device was gone";
        worstLoss = std::max<std::chrono::duration<double, std::milli>>(
            worstLoss, std::chrono::steady_clock::now() - lostAt);
        EXPECT_FALSE(faults::HeldHere(far->Device())) << "the lost device is still held open";
        EXPECT_EQ(Caption(), "Durdur"_ansi);

        support::IdleUse idle = Quiet(100ms);
        // A port that spins does so in every window; a loaded machine's burst (a sanitizer's
        // own work, another test beside this one) does not come back in the next.
        if (idle.Share() >= kIdleShare) idle = Quiet(100ms);
        worstShare = std::max(worstShare, idle.Share());
        idleCpu += idle.cpuSeconds;
        idleWall += idle.wallSeconds;
        EXPECT_LT(idle.Share(), kIdleShare) << idle.cpuSeconds << " s of CPU while idle";

        // The user tries to send meanwhile: the program says the port is closed.
        Click(form->Button1);
        ASSERT_EQ(boxes->Boxes().size(), 1u);
        EXPECT_EQ(boxes->Boxes()[0].text, QString::fromUtf8("Seri port kapalı"));
        boxes->Clear();
        Click(form->BitBtn1);

        if (cycle + 1 == baselineAt) baseline = Measure();
        if (HasFatalFailure()) return;
    }

    const Footprint now = Measure();
    std::cout << GetParam().name << ": " << cycles << " cycles; worst close after loss "
              << worstLoss.count() << " ms; idle CPU " << 100 * idleCpu / idleWall
              << "% of wall (worst window " << 100 * worstShare << "%); resident after "
              << baselineAt << " cycles " << baseline.resident / 1024 << " KiB, after " << cycles
              << " " << now.resident / 1024 << " KiB; descriptors " << baseline.descriptors
              << " -> " << now.descriptors << "\n";
    RecordProperty("worst_loss_ms", static_cast<int>(worstLoss.count()));
    ExpectNoGrowth(baseline, now);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceLoss,
                         testing::Values(LossCase{"PtyMasterClosed", FarEndKind::PtyMaster, 100},
                                         LossCase{"SocatKilled", FarEndKind::SocatKilled, 100},
                                         LossCase{"SocatStopped", FarEndKind::SocatStopped, 20}),
                         [](const testing::TestParamInfo<LossCase>& info) {
                             return info.param.name;
                         });

}  // namespace
