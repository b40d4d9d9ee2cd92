// Soak: the whole program left running with traffic. The far end writes 11,520 bytes/s
// (115200 baud, 8N1) in 64-byte chunks for an hour, with the log in 40-line mode, and the
// program's resident memory is read every minute. A log, a queue or a cache that keeps a
// little of every chunk shows as growth after the first minute, when start-up is over.
//
//   seriport_bench_soak [--minutes=60]
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/support/Bench.h"
#include "tests/support/Pty.h"

using namespace bench;

namespace {

constexpr double kBytesPerSecond = 11520;
constexpr std::size_t kChunk = 64;
constexpr std::uint64_t kMinuteNs = 60'000'000'000u;

}  // namespace

int main(int argc, char** argv) {
    int minutes = 60;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--minutes=", 10) == 0) minutes = std::stoi(argv[i] + 10);
    prctl(PR_SET_TIMERSLACK, 1);

    support::Pty pty;
    Child host(
        WithWrapper({ExecutableDir() + "/seriport_bench_form", "--limited", "--rate=115200"}),
        {{"QT_QPA_PLATFORM", "offscreen"}, {"SERIPORT_COM1", pty.SlavePath()}});
    host.Expect("ready", 30000);

    std::fprintf(stderr, "soak: 11520 bytes/s in %zu-byte chunks, 40-line log, %d min\n", kChunk,
                 minutes);
    const std::string pattern = RandomBytes(1 << 20, 7);
    StreamHash sent;
    std::uint64_t firstMinuteRss = 0, lastRss = 0, peakRss = 0;
    const double interval = 1e9 * static_cast<double>(kChunk) / kBytesPerSecond;
    const std::uint64_t start = NowNs();
    std::size_t offset = 0;
    for (std::uint64_t n = 0, minute = 1; minute <= static_cast<std::uint64_t>(minutes); ++n) {
        const std::uint64_t due =
            start + static_cast<std::uint64_t>(interval * static_cast<double>(n));
        if (due >= start + minute * kMinuteNs) {
            lastRss = ResidentBytes(host.Pid());
            if (minute == 1) firstMinuteRss = lastRss;
            peakRss = std::max(peakRss, lastRss);
            host.Send("stats");
            const auto stats = Fields(host.Expect("stats", 5000));
            std::fprintf(
                stderr, "  minute %3llu  rss %8.1f KiB  growth %+7.1f KiB  bytes %.0f\n",
                static_cast<unsigned long long>(minute), lastRss / 1024.0,
                (static_cast<double>(lastRss) - static_cast<double>(firstMinuteRss)) / 1024.0,
                Number(stats, "bytes"));
            ++minute;
        }
        SleepUntilNs(due);
        if (offset + kChunk > pattern.size()) offset = 0;
        const std::string_view chunk = std::string_view(pattern).substr(offset, kChunk);
        offset += kChunk;
        sent.Add(chunk);
        pty.Write(chunk);
    }

    // Everything written must have reached the log, in order.
    std::map<std::string, std::string> stats;
    for (int i = 0; i < 200; ++i) {
        host.Send("stats");
        stats = Fields(host.Expect("stats", 5000));
        if (Number(stats, "bytes") >= static_cast<double>(sent.Size())) break;
        SleepUntilNs(NowNs() + 10000000u);
    }
    const bool intact = Number(stats, "bytes") == static_cast<double>(sent.Size()) &&
                        stats.at("hash") == std::to_string(sent.Value()) &&
                        Number(stats, "bad") == 0;
    host.Finish(10000);

    const double growth = static_cast<double>(peakRss) - static_cast<double>(firstMinuteRss);
    Report report("soak: " + std::to_string(minutes) + " min at 115200 baud, 40-line log");
    report.Note("bytes received", Fixed(static_cast<double>(sent.Size()), 0));
    report.Figure("bytes lost or reordered (checksum)", intact ? "0" : "some", "0", intact);
    report.Note("resident memory after the first minute",
                Fixed(firstMinuteRss / 1024.0, 0) + " KiB");
    report.Figure("largest growth after the first minute", Fixed(growth / 1024.0, 1) + " KiB",
                  "<= 1024 KiB", growth <= 1024.0 * 1024.0);
    return report.Print();
}
