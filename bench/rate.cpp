// Benchmark 3: CPU at the fastest listed rate. The far end writes 11,520 bytes/s (115200
// baud, 8N1) for a while, once in 64-byte chunks (as a USB adapter delivers them) and once
// a byte at a time, to the whole program and to a bare QSerialPort reader. The program draws
// into an X server of the benchmark's own (Xvfb). Figures: the process CPU time over the
// interval against the wall time, with the X server's beside it, the program against the bare
// reader (and, in 64-byte chunks, against the bare reader in a widget application with an
// empty window shown: what the wake-ups cost any program with a window), the size of the chunks the
// log shows, and what the gathering of small reads adds to the time a lone byte takes to reach the
// log.
//
//   seriport_bench_rate [--seconds=20]
//   SERIPORT_BENCH_OFFSCREEN=1 seriport_bench_rate   the hosts offscreen, no X server
//   SERIPORT_CAPTURE=PATH seriport_bench_rate   the program records what it receives
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
#include "tests/support/Pty.h"

using namespace bench;

namespace {

constexpr double kBytesPerSecond = 11520;

struct Result {
    double cpuPercent = 0;
    double displayPercent = 0;  // the X server's, over the same interval
    double bytesPerChunk = 0;
    double latencyMs = 0;  // median, lone bytes
    bool captured = true;  // the recording holds every byte, when the program records
};

const CaptureCheck capture;

std::unique_ptr<Child> StartHost(const std::string& mode, support::Pty& pty) {
    const std::string dir = ExecutableDir();
    std::map<std::string, std::string> env = HostEnvironment();
    std::vector<std::string> argv;
    if (mode == "bare" || mode == "window") {
        argv = {dir + "/seriport_bench_bare", "--device=" + pty.SlavePath(), "--rate=115200"};
        if (mode == "window") argv.push_back("--window");
    } else {
        argv = {dir + "/seriport_bench_form", "--rate=115200"};
        env["SERIPORT_COM1"] = pty.SlavePath();
    }
    auto host = std::make_unique<Child>(WithWrapper(argv), env);
    host->Expect("ready", 30000);
    return host;
}

Result Run(const std::string& mode, std::size_t chunk, double seconds) {
    support::Pty pty;
    const bool program = mode == "program";
    if (program) capture.Reset();
    auto host = StartHost(mode, pty);
    SleepUntilNs(NowNs() + 500000000u);  // let start-up work settle

    const std::string data = RandomBytes(static_cast<std::size_t>(kBytesPerSecond * seconds), 3);
    const double interval = 1e9 * static_cast<double>(chunk) / kBytesPerSecond;
    const pid_t display = DisplayServerPid();
    const std::uint64_t cpu0 = CpuNs(host->Pid());
    const std::uint64_t display0 = display > 0 ? CpuNs(display) : 0;
    const std::uint64_t start = NowNs();
    for (std::size_t sent = 0, n = 0; sent < data.size(); sent += chunk, ++n) {
        SleepUntilNs(start + static_cast<std::uint64_t>(interval * static_cast<double>(n)));
        pty.Write(std::string_view(data).substr(sent, chunk));
    }
    // The last bytes are in once the host has counted them.
    std::map<std::string, std::string> stats;
    for (int i = 0; i < 200; ++i) {
        host->Send("stats");
        stats = Fields(host->Expect("stats", 5000));
        if (Number(stats, "bytes") >= static_cast<double>(data.size())) break;
        SleepUntilNs(NowNs() + 5000000u);
    }
    const std::uint64_t cpu1 = CpuNs(host->Pid());
    const std::uint64_t display1 = display > 0 ? CpuNs(display) : 0;
    const std::uint64_t end = NowNs();
    Result r;
    r.cpuPercent = 100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(end - start);
    r.displayPercent =
        100.0 * static_cast<double>(display1 - display0) / static_cast<double>(end - start);
    r.bytesPerChunk = Number(stats, "bytes") / std::max(1.0, Number(stats, "chunks"));
    if (Number(stats, "bytes") != static_cast<double>(data.size()) || Number(stats, "bad") != 0)
        throw std::runtime_error(mode + ": bytes went missing");

    // Lone bytes, well apart: how long until the reader has them.
    host->Send("latency");
    host->Expect("latency", 5000);
    std::vector<double> delays;
    StreamHash sent;
    sent.Add(data);
    for (int i = 0; i < 30; ++i) {
        SleepUntilNs(NowNs() + 40000000u);
        const std::uint64_t sentAt = NowNs();
        const std::string lone(1, static_cast<char>('a' + i % 26));
        pty.Write(lone);
        sent.Add(lone);
        const auto chunkLine = Fields(host->Expect("chunk", 5000));
        delays.push_back((Number(chunkLine, "t") - static_cast<double>(sentAt)) / 1e6);
    }
    r.latencyMs = Median(delays);
    host->Finish(10000);
    if (program) r.captured = capture.Holds(sent.Size(), sent.Value());
    std::fprintf(stderr,
                 "  %-7s %2zu-byte chunks: cpu %5.2f%%  X server %5.2f%%  %6.1f bytes per read  "
                 "lone byte %.2f ms%s\n",
                 mode.c_str(), chunk, r.cpuPercent, r.displayPercent, r.bytesPerChunk, r.latencyMs,
                 r.captured ? "" : "  recording DAMAGED");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::stod(argv[i] + 10);
    // The pacing of single bytes needs the sleeps to end on time.
    prctl(PR_SET_TIMERSLACK, 1);
    // A window costs the X server work too: the program draws into one, as on a desktop.
    // SERIPORT_BENCH_OFFSCREEN=1 keeps the hosts offscreen, as the figures before were taken.
    const char* offscreen = std::getenv("SERIPORT_BENCH_OFFSCREEN");
    if (!offscreen || std::string(offscreen) != "1") UseDisplay();

    std::fprintf(stderr, "rate: 11520 bytes/s for %.0f s per run\n", seconds);
    std::map<std::string, Result> r;
    for (std::size_t chunk : {std::size_t{64}, std::size_t{1}})
        for (const std::string mode : {"bare", "window", "program"})
            if (mode != "window" || chunk == 64)
                r[mode + std::to_string(chunk)] = Run(mode, chunk, seconds);

    Report report("3: CPU at 115200 baud (11,520 bytes/s, " + Fixed(seconds, 0) + " s" +
                  capture.Title() + ")");
    report.Note("bare reader, 64-byte chunks", Fixed(r["bare64"].cpuPercent, 2) + " % of a core");
    report.Note("bare reader in a shown window, 64-byte chunks",
                Fixed(r["window64"].cpuPercent, 2) + " %, X server " +
                    Fixed(r["window64"].displayPercent, 2) + " %");
    report.Figure("program, 64-byte chunks", Fixed(r["program64"].cpuPercent, 2) + " % of a core",
                  "<= 1 %", r["program64"].cpuPercent <= 1.0);
    const double together = r["program64"].cpuPercent + r["program64"].displayPercent;
    report.Figure(
        "program + X server, 64-byte chunks",
        Fixed(together, 2) + " % (X server " + Fixed(r["program64"].displayPercent, 2) + " %)",
        "<= 1.5 %", together <= 1.5);
    report.Note("bare reader, a byte at a time", Fixed(r["bare1"].cpuPercent, 2) + " % of a core");
    const double ratio = r["program1"].cpuPercent / r["bare1"].cpuPercent;
    report.Figure("program / bare reader, a byte at a time",
                  Fixed(ratio, 2) + " (" + Fixed(r["program1"].cpuPercent, 2) + " %)", "<= 0.40",
                  ratio <= 0.4);
    report.Note("bytes per log line, a byte at a time", Fixed(r["program1"].bytesPerChunk, 1));
    report.Note("bytes per log line, 64-byte chunks", Fixed(r["program64"].bytesPerChunk, 1));
    const double added = r["program1"].latencyMs - r["bare1"].latencyMs;
    report.Figure("latency a lone byte gains over the bare reader (median)",
                  Fixed(added, 2) + " ms (" + Fixed(r["program1"].latencyMs, 2) + " vs " +
                      Fixed(r["bare1"].latencyMs, 2) + ")",
                  "<= 5 ms", added <= 5.0);
    if (const long heard = AccessibilityEventsHeard(); heard >= 0)
        report.Note("on the accessibility bus: events a screen reader heard",
                    std::to_string(heard));
    if (capture.Active()) {
        const bool captured = r["program64"].captured && r["program1"].captured;
        report.Figure("recording holds every byte received (every run)", captured ? "yes" : "no",
                      "yes", captured);
    }
    return report.Print();
}
