// The adapter is pulled while the port is open and plugged in again, the way udev shows it
// (tests/support/Adapter.h): the port comes back by itself at the rate the user chose, a
// hundred times over without growing, and waits without a single system call. Meanwhile the
// connection is on as the user sees it: "Durdur" or a new selection ends the wait, and a
// send says the device is not there.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/faults/FaultFixture.h"
#include "tests/faults/Probe.h"
#include "tests/support/Adapter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kBackWithin = 1s;
constexpr std::size_t kResidentSlack = 1u << 20;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine, so resident memory grows by design
// there; its own leak check stands in for this one.
constexpr bool kResidentIsTheProgramsOwn = false;
#else
constexpr bool kResidentIsTheProgramsOwn = true;
#endif
constexpr int kDescriptorSlack = 2;

class Replug : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        adapter = std::make_unique<support::Adapter>(scratch.path().toStdString());
        setenv("SERIPORT_COM1", adapter->Path().c_str(), 1);
        adapter->Plug();
    }
    void TearDown() override {
        FormTest::TearDown();
        adapter.reset();
    }
    AnsiString Caption() { return form->Button3->Caption(); }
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
    void TalkBothWays(const std::string& tag) {
        const std::string in = "in " + tag + "\r\n";
        ASSERT_EQ(adapter->Far().Write(in), in.size());
        ASSERT_TRUE(WaitFor([&] { return faults::LoggedText(form->ListBox1) == in; }))
            << "log: " << faults::LoggedText(form->ListBox1);
        Click(form->BitBtn1);
        const std::string out = "out " + tag + ";";
        form->Edit1->SetText(AnsiString(out));
        Click(form->Button1);
        std::string sent;
        WaitFor([&] {
            sent += adapter->Far().ReadAvailable();
            return sent.size() >= out.size();
        });
        ASSERT_EQ(sent, out);
    }

    QTemporaryDir scratch;
    std::unique_ptr<support::Adapter> adapter;
};

TEST_F(Replug, AHundredReplugsEachReopenWithinASecondAtTheChosenRateWithoutGrowth) {
    constexpr int kCycles = 100;
    constexpr int kBaselineAt = 10;
    Pick(form->ComboBox2, 9);  // 115200
    ASSERT_NO_FATAL_FAILURE(Start());
    std::chrono::duration<double, std::milli> worst{0};
    std::size_t residentAtBaseline = 0;
    int descriptorsAtBaseline = 0;

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NO_FATAL_FAILURE(TalkBothWays(std::to_string(cycle)));
        ASSERT_NO_FATAL_FAILURE(Pull());
        ASSERT_EQ(Caption(), "Durdur"_ansi);
        ASSERT_TRUE(form->MSComm1->PortOpen());

        const auto plugged = Clock::now();
        adapter->Plug();
        ASSERT_TRUE(WaitFor([&] { return adapter->Far().SlaveOpen(); })) << "not opened again";
        worst = std::max<std::chrono::duration<double, std::milli>>(worst, Clock::now() - plugged);
        EXPECT_EQ(adapter->Far().ReadLine().outputRate, 115200u);
        ASSERT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
        if (cycle + 1 == kBaselineAt) {
            faults::IdleFor(10ms);
            residentAtBaseline = faults::ResidentBytes();
            descriptorsAtBaseline = faults::OpenDescriptors();
        }
    }
    faults::IdleFor(10ms);
    const std::size_t resident = faults::ResidentBytes();
    const int descriptors = faults::OpenDescriptors();
    const long long growth =
        static_cast<long long>(resident) - static_cast<long long>(residentAtBaseline);
    std::cout << kCycles << " replugs: worst reopen " << worst.count() << " ms after the link "
              << "was back; resident after " << kBaselineAt << " " << residentAtBaseline / 1024
              << " KiB, after " << kCycles << " " << resident / 1024 << " KiB (" << growth / 1024
              << " KiB); descriptors " << descriptorsAtBaseline << " -> " << descriptors << "\n";
    RecordProperty("worst_reopen_ms", static_cast<int>(worst.count()));
    EXPECT_LT(worst, kBackWithin);
    if (kResidentIsTheProgramsOwn) {
        EXPECT_LE(growth, static_cast<long long>(kResidentSlack));
    }
    EXPECT_LE(descriptors, descriptorsAtBaseline + kDescriptorSlack);
}

// strace's summary: "% time seconds usecs/call calls [errors] syscall" rows, then "total".
std::string CallsIn(const std::string& summary) {
    std::ifstream in(summary);
    std::string line, calls;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> words;
        for (std::string w; row >> w;) words.push_back(w);
        if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos)
            continue;
        // Attaching interrupts the wait the process is in and the kernel restarts it: that
        // call is strace's doing.
        if (words.back() == "total" || words.back() == "restart_syscall") continue;
        calls += (calls.empty() ? "" : ", ") + words.back() + " " + words[3];
    }
    return calls;
}

TEST_F(Replug, WhileTheLinkIsGoneTheProcessMakesNoSystemCalls) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Pull());
    ASSERT_TRUE(form->MSComm1->PortOpen());
    // The message-box watcher wakes every few milliseconds; it rests while this is measured.
    boxes.reset();
    faults::IdleFor(50ms);

    const std::string summary = scratch.filePath(QStringLiteral("strace")).toStdString();
    const std::string pid = std::to_string(::getpid());
    const char* argv[] = {"timeout", "-s", "INT",           "3",  "strace",    "-c",   "-f",
                          "-q",      "-o", summary.c_str(), "-p", pid.c_str(), nullptr};
    pid_t tracer = -1;
    ASSERT_EQ(
        ::posix_spawnp(&tracer, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Blocked in the event loop while strace watches, and a while after it has let go.
    faults::IdleFor(4s);
    int status = 0;
    ASSERT_EQ(::waitpid(tracer, &status, 0), tracer);
    boxes = std::make_unique<BoxWatcher>();
    std::ifstream check(summary);
    ASSERT_TRUE(check.good()) << "strace left no summary";
    EXPECT_EQ(CallsIn(summary), "");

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
