// What every benchmark program shares: clocks, an order-sensitive checksum of a byte stream,
// child processes that speak a line protocol, and the figure table; what a process costs
// comes from the tests' probes.
//
// A figure is judged inside one run, against a reference measured in the same run, so a
// busy machine changes the numbers but rarely the verdict.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Probe.h"

namespace bench {

// CLOCK_MONOTONIC, the same clock in every process of the machine.
std::uint64_t NowNs();
void SleepUntilNs(std::uint64_t deadline);

// The memory, CPU time and wake-ups of a process: the tests' probes (tests/support/Probe.h).
using support::CpuNs;
using support::ResidentBytes;
using support::VoluntarySwitches;

// A 64-bit checksum of a byte stream that does not depend on how the stream was cut into
// pieces, but changes when bytes are lost, added or reordered.
class StreamHash {
  public:
    void Add(const char* data, std::size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    std::uint64_t Value() const;
    std::uint64_t Size() const { return size_; }

  private:
    void Mix(std::uint64_t word);
    std::uint64_t state_ = 0x243F6A8885A308D3u;
    std::uint64_t carry_ = 0;
    unsigned carried_ = 0;
    std::uint64_t size_ = 0;
};

// `size` pseudo-random bytes in which every one of the 256 values occurs.
std::string RandomBytes(std::size_t size, std::uint64_t seed = 1);

double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);

// A child process whose stdout is read line by line and whose stdin we hold. Killed and
// reaped when destroyed.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // The next line the child printed, without its end; throws when it ends first or
    // nothing comes within timeoutMs.
    std::string ReadLine(int timeoutMs);
    // Reads lines until one starts with `word`; returns that line.
    std::string Expect(std::string_view word, int timeoutMs);
    void Send(std::string_view line);
    // Closes its stdin (the hosts end on that) and waits for it to exit.
    int Finish(int timeoutMs);

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// "key=value key=value" as printed by the hosts.
std::map<std::string, std::string> Fields(std::string_view line);
double Number(const std::map<std::string, std::string>& fields, const std::string& key);

// The figure table every benchmark prints: what, measured, target, verdict.
class Report {
  public:
    explicit Report(std::string title);
    void Figure(const std::string& what, const std::string& measured, const std::string& target,
                bool met);
    void Note(const std::string& what, const std::string& measured);
    // Prints the table; returns 0 when every target was met.
    int Print() const;

  private:
    struct Row {
        std::string what, measured, target;
        int verdict;  // 1 met, 0 missed, -1 no target
    };
    std::string title_;
    std::vector<Row> rows_;
};

std::string Fixed(double value, int decimals);

// Puts the words of SERIPORT_BENCH_WRAP, if set, before a host's command line, to run the
// host under a profiler: SERIPORT_BENCH_WRAP="perf record -g -o /tmp/host.data --".
std::vector<std::string> WithWrapper(std::vector<std::string> argv);

// SERIPORT_CAPTURE, when a driver runs with it, reaches the program under test (children
// inherit the environment), so the flood and rate benchmarks measure the program recording
// what it receives: SERIPORT_CAPTURE=/tmp/capture.bin bash scripts/bench.sh flood rate.
// Each run of the program starts with no such file, and afterwards the file must hold
// exactly what was sent; a path with %-fields names a new file per run and is not checked.
class CaptureCheck {
  public:
    CaptureCheck();
    bool Active() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // Before a run of the program.
    void Reset() const;
    // After it: whether the file holds `size` bytes whose StreamHash is `hash`; true when
    // there is nothing to check.
    bool Holds(std::uint64_t size, std::uint64_t hash) const;
    // For the report's title: "" or ", recording to PATH".
    std::string Title() const;

  private:
    std::string path_;
    bool checkable_ = false;
};

// The directory the benchmark executables are in, for finding the hosts.
std::string ExecutableDir();

// Hosts draw into an X server of the benchmark's own (Xvfb), as on a desktop, rather than
// offscreen; call before the first HostEnvironment(). The X server's CPU time is then the part
// of a window's cost the host's own does not show.
void UseDisplay();
// The X server the hosts draw into, -1 when they run offscreen.
pid_t DisplayServerPid();

// The environment a host process is started in: Qt's offscreen platform, or the display of
// UseDisplay(). With
// SERIPORT_BENCH_ACCESSIBLE=1, the hosts run as under a screen reader instead: in an X server
// of their own (Xvfb), on a private session bus with the accessibility bus behind it, Qt's
// AT-SPI bridge on, and a listener registered for every event as a screen reader registers
// (started once, at the first call, for the whole run).
std::map<std::string, std::string> HostEnvironment();
// With SERIPORT_BENCH_ACCESSIBLE=1, how many accessibility events the listener has heard
// so far; -1 otherwise.
long AccessibilityEventsHeard();

}  // namespace bench
