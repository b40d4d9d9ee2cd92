// The probes the fault tests and the benchmarks judge by: each must see what it claims to,
// or a spinning port would pass as idle.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Probe.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child that keeps making system calls (writes to /dev/null) until it is killed.
class BusyChild {
  public:
    BusyChild() {
        // exec makes yes replace the shell, so the kept pid is the writing process itself, and
        // SIGKILL stops it directly.
        const char* argv[] = {"sh", "-c", "exec yes >/dev/null", nullptr};
        if (::posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    ~BusyChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// Waits, a generous while, until `done` holds.
template <typename Done>
bool Eventually(Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Busy-polls `done`, without sleeping, until it holds or ten seconds have passed.
    while (!done())
        if (std::chrono::steady_clock::now() >= deadline) return false;
    return true;
}

TEST(Probe, SeesTheSystemCallsOfABusyProcess) {
    BusyChild child;
    ASSERT_GT(child.Pid(), 0);
    // One second of tracing a process that writes without pause should see well over 100 calls,
    // write among them.
    support::SystemCallTrace trace(child.Pid(), 1s);
    const support::SystemCalls calls = trace.Finish();
    ASSERT_TRUE(calls.traced);
    EXPECT_GT(calls.total, 100u);
    EXPECT_NE(calls.which.find("write"), std::string::npos) << calls.which;
}

TEST(Probe, SeesNoSystemCallsOfAProcessAsleep) {
    const char* argv[] = {"sleep", "30", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    // Calls made on the way to its sleep are not the trace's to see.
    ASSERT_TRUE(Eventually([&] {
        // The stat fields are the pid, the name in parentheses, and the state; "(sleep)" with
        // state S means the exec has finished and the process is asleep.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, name, state;
        stat >> pidField >> name >> state;
        return name == "(sleep)" && state == "S";
    }));
    // The trace is made and finished in one expression, so strace has let go before the process is
    // killed.
    const support::SystemCalls calls = support::SystemCallTrace(pid, 1s).Finish();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(calls.traced);
    // The restart_syscall caused by the attach is not counted, so a sleeping process leaves the
    // list empty.
    EXPECT_EQ(calls.which, "");
}

TEST(Probe, CountsTheCpuTimeOfAnotherProcess) {
    BusyChild child;
    ASSERT_GT(child.Pid(), 0);
    const std::uint64_t cpu0 = support::CpuNs(child.Pid());
    EXPECT_TRUE(Eventually([&] {
        ::usleep(10000);
        // Sleeping 10 ms per round, waits for the child to use 50 ms more CPU than at the start.
        return support::CpuNs(child.Pid()) > cpu0 + 50'000'000u;
    }));
    EXPECT_GT(support::ResidentBytes(child.Pid()), 0u);
    EXPECT_GE(support::OpenDescriptors(child.Pid()), 3);
}

TEST(Probe, CountsThisProcess) {
    const std::uint64_t cpu0 = support::CpuNs();
    // Eventually's own spinning burns the 50 ms of CPU this waits for.
    EXPECT_TRUE(Eventually([&] { return support::CpuNs() >= cpu0 + 50'000'000u; }));

    const std::uint64_t wakeups0 = support::VoluntarySwitches();
    // Each usleep blocks and wakes the thread, giving at least one voluntary switch apiece.
    for (int i = 0; i < 5; ++i) ::usleep(1000);
    EXPECT_GE(support::VoluntarySwitches(), wakeups0 + 5);

    const int descriptors = support::OpenDescriptors();
    const int fd = ::open("/dev/null", O_RDONLY);
    // Exactly one more descriptor must show, which checks OpenDescriptors' subtraction of its own
    // directory stream.
    EXPECT_EQ(support::OpenDescriptors(), descriptors + 1);
    ::close(fd);

    std::vector<char> block(32 << 20, 1);
    // Filling with 1 touched every page so that it counts as resident; the volatile read keeps the
    // block from being optimised away.
    const volatile char* touched = block.data();
    EXPECT_EQ(touched[block.size() - 1], 1);
    EXPECT_GE(support::ResidentBytes(), block.size());
}

}  // namespace
