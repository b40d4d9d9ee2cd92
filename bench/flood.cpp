// Benchmarks 1 and 2: a flood of random bytes through a pseudo-terminal, taken by the whole
// program (unlimited log and 40-line log) and by a bare QSerialPort reader, in turns, in
// one run. Figures: throughput against the bare reader, bytes lost or reordered, memory
// after the unlimited run against the data received, and how late a 10 ms timer on the
// program's event loop ran during the flood.
//
//   seriport_bench_flood [--mib=64] [--rounds=3] [--only=bare|unlimited|limited]
//   SERIPORT_CAPTURE=PATH seriport_bench_flood   the program records what it receives
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
#include "tests/support/Pty.h"

using namespace bench;

namespace {

// One run's figures, taken from the host's "done" line. `captured` starts true so that bare runs,
// which never check a recording, pass the every-run recording check.
struct Result {
    double mbPerS = 0;
    bool intact = false;
    double latenessP99 = 0;
    // Resident bytes at "done" minus resident bytes at "ready", so the start-up cost is left out.
    double rssGrowth = 0;  // bytes
    double rss = 0;
    double chunks = 0;
    bool captured = true;  // the recording holds every byte, when the program records
};

// Shared by every run: it is reset before each program run starts and checked after that host has
// finished.
const CaptureCheck capture;

// Each run gets its own pseudo-terminal and host process. Throughput runs from the driver's clock
// just before writing to the host's t_last, so both processes' NowNs must read the same clock. For
// example, 64 MiB (67,108,864 bytes) with a last chunk 0.5 s after the start gives 134.2 MB/s,
// where 1 MB is 1e6 bytes.
Result RunOnce(const std::string& mode, const std::string& data, std::uint64_t hash) {
    support::Pty pty;
    const std::string dir = ExecutableDir();
    std::vector<std::string> argv;
    std::map<std::string, std::string> env = HostEnvironment();
    const std::string expect = "--expect=" + std::to_string(data.size());
    // The bare reader is given the device on its command line; the program finds it through
    // SERIPORT_COM1.
    if (mode == "bare") {
        argv = {dir + "/seriport_bench_bare", "--device=" + pty.SlavePath(), expect, "--lateness"};
    } else {
        argv = {dir + "/seriport_bench_form", expect, "--lateness"};
        if (mode == "limited") argv.push_back("--limited");
        env["SERIPORT_COM1"] = pty.SlavePath();
    }
    // Reset before the host starts, so the recording holds only this run's bytes.
    if (mode != "bare") capture.Reset();
    Child host(WithWrapper(argv), env);
    // Timing starts only after "ready", so the host's start-up is not counted.
    host.Expect("ready", 30000);
    const std::uint64_t start = NowNs();
    // Nothing in main catches this exception, so a short write stops the whole benchmark.
    if (pty.Write(data, std::chrono::seconds(300)) != data.size())
        throw std::runtime_error(mode + ": the far end could not write everything");
    const auto done = Fields(host.Expect("done", 300000));
    Result r;
    const double seconds = (Number(done, "t_last") - static_cast<double>(start)) / 1e9;
    r.mbPerS = static_cast<double>(data.size()) / 1e6 / seconds;
    // A run counts as intact only when the byte count and checksum match and the log got no line
    // of the wrong shape.
    r.intact = Number(done, "bytes") == static_cast<double>(data.size()) &&
               done.at("hash") == std::to_string(hash) && Number(done, "bad") == 0;
    r.latenessP99 = Number(done, "late_p99");
    r.rss = Number(done, "rss");
    r.rssGrowth = r.rss - Number(done, "rss_ready");
    r.chunks = Number(done, "chunks");
    // The form host closes the port after its loop ends, and that is when a recording writes what
    // it still holds. So the recording is checked only after Finish.
    host.Finish(10000);
    if (mode != "bare") r.captured = capture.Holds(data.size(), hash);
    std::fprintf(stderr, "  %-9s %7.1f MB/s  %s  %6.0f chunks  p99 late %6.2f ms  rss %.1f MiB%s\n",
                 mode.c_str(), r.mbPerS, r.intact ? "intact" : "DAMAGED", r.chunks, r.latenessP99,
                 r.rss / 1048576.0, r.captured ? "" : "  recording DAMAGED");
    return r;
}

}  // namespace

// Arguments that match no prefix are ignored. --only replaces the mode list with a single name.
int main(int argc, char** argv) {
    std::size_t mib = 64;
    int rounds = 3;
    std::vector<std::string> modes = {"bare", "unlimited", "limited"};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mib=", 6) == 0) mib = std::stoul(argv[i] + 6);
        if (std::strncmp(argv[i], "--only=", 7) == 0) modes = {argv[i] + 7};
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::stoi(argv[i] + 9);
    }
    // For example, --mib=64 gives 67,108,864 bytes. Every run sends the same bytes and is checked
    // against this one hash.
    const std::string data = RandomBytes(mib << 20);
    StreamHash h;
    h.Add(data);
    const std::uint64_t hash = h.Value();

    std::map<std::string, std::vector<Result>> results;
    std::fprintf(stderr, "flood: %zu MiB per run, %d rounds\n", mib, rounds);
    // With the default three modes, round 0 runs bare, unlimited, limited; round 1 runs unlimited,
    // limited, bare; round 2 runs limited, bare, unlimited.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t m = 0; m < modes.size(); ++m) {
            // Each round starts with another mode, so a slow spell of the machine does not
            // fall on one mode only.
            const std::string& mode = modes[(m + static_cast<std::size_t>(round)) % modes.size()];
            results[mode].push_back(RunOnce(mode, data, hash));
        }

    // `median` summarises all runs of a mode. `worst` takes their maximum, starting from 0, so
    // negative values report as 0.
    auto median = [&](const std::string& mode, double Result::*field) {
        std::vector<double> v;
        for (const Result& r : results[mode]) v.push_back(r.*field);
        return Median(v);
    };
    auto worst = [&](const std::string& mode, double Result::*field) {
        double w = 0;
        for (const Result& r : results[mode]) w = std::max(w, r.*field);
        return w;
    };
    // One damaged run in any mode fails the whole figure.
    bool intact = true;
    bool captured = true;
    for (const auto& [mode, rs] : results)
        for (const Result& r : rs) {
            intact = intact && r.intact;
            captured = captured && r.captured;
        }

    Report report("1, 2: flood throughput and responsiveness (" + std::to_string(mib) +
                  " MiB, median of " + std::to_string(rounds) + capture.Title() + ")");
    const double bare = median("bare", &Result::mbPerS);
    report.Note("bare QSerialPort reader", Fixed(bare, 1) + " MB/s");
    for (const std::string mode : {"unlimited", "limited"}) {
        const double mb = median(mode, &Result::mbPerS);
        const std::string name = mode == "limited" ? "40-line log" : "unlimited log";
        // The program must reach at least 80% of the bare reader's median. For example, 85 MB/s
        // against 100 MB/s gives 0.85 and passes.
        report.Figure("program, " + name + " / bare",
                      Fixed(mb / bare, 2) + " (" + Fixed(mb, 1) + " MB/s)", ">= 0.80",
                      mb / bare >= 0.8);
    }
    report.Figure("bytes lost or reordered (checksum, every run)", intact ? "0" : "some", "0",
                  intact);
    if (capture.Active())
        report.Figure("recording holds every byte received (every run)", captured ? "yes" : "no",
                      "yes", captured);
    // For example, 64 MiB of data with 80 MiB of growth in the worst unlimited run gives exactly
    // 1.25, which still passes.
    const double growth = worst("unlimited", &Result::rssGrowth);
    const double received = static_cast<double>(data.size());
    report.Figure("memory growth after unlimited run / data received",
                  Fixed(growth / received, 2) + " (" + Fixed(growth / 1048576.0, 1) + " MiB)",
                  "<= 1.25", growth / received <= 1.25);
    report.Note("resident memory after unlimited run (whole process)",
                Fixed(worst("unlimited", &Result::rss) / 1048576.0, 1) + " MiB");
    for (const std::string mode : {"unlimited", "limited"}) {
        // Each mode is judged by the worst p99 across its runs, not by the median.
        const double p99 = worst(mode, &Result::latenessP99);
        report.Figure("timer lateness p99, " + mode + " (worst run)", Fixed(p99, 1) + " ms",
                      "<= 50 ms", p99 <= 50);
    }
    report.Note("log lines per run, unlimited", Fixed(median("unlimited", &Result::chunks), 0));
    // The note appears only when the count is zero or more; a negative value leaves it out.
    if (const long heard = AccessibilityEventsHeard(); heard >= 0)
        report.Note("on the accessibility bus: events a screen reader heard",
                    std::to_string(heard));
    // The report's result becomes the exit status.
    return report.Print();
}
