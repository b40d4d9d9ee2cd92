// Benchmark 4: at rest. The whole program with port 1 open and nothing arriving, and the
// bare reader beside it: voluntary context switches over 10 s (from /proc), then every
// system call over another 10 s (strace -c -f attached to the running process).
//
//   seriport_bench_idle [--seconds=10]
#include <chrono>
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

struct Result {
    std::uint64_t switches = 0;
    std::uint64_t calls = 0;
    std::string which;  // the calls strace saw, by name
};

Result Run(const std::string& mode, int seconds) {
    support::Pty pty;
    const std::string dir = ExecutableDir();
    std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "offscreen"}};
    std::vector<std::string> argv;
    if (mode == "bare") {
        argv = {dir + "/seriport_bench_bare", "--device=" + pty.SlavePath()};
    } else {
        argv = {dir + "/seriport_bench_form"};
        env["SERIPORT_COM1"] = pty.SlavePath();
    }
    Child host(argv, env);
    host.Expect("ready", 30000);
    SleepUntilNs(NowNs() + 2000000000u);  // start-up work (fonts, first paints) ends

    Result r;
    const std::uint64_t s0 = VoluntarySwitches(host.Pid());
    SleepUntilNs(NowNs() + static_cast<std::uint64_t>(seconds) * 1000000000u);
    r.switches = VoluntarySwitches(host.Pid()) - s0;

    const support::SystemCalls calls =
        support::SystemCallTrace(host.Pid(), std::chrono::seconds(seconds)).Finish();
    if (!calls.traced) throw std::runtime_error("strace left no summary");
    r.calls = calls.total;
    r.which = calls.which;
    host.Finish(10000);
    std::fprintf(stderr, "  %-7s %llu switches, %llu system calls %s\n", mode.c_str(),
                 static_cast<unsigned long long>(r.switches),
                 static_cast<unsigned long long>(r.calls), r.which.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::stoi(argv[i] + 10);
    std::fprintf(stderr, "idle: port open, nothing arriving, %d s each\n", seconds);
    const Result program = Run("program", seconds);
    const Result bare = Run("bare", seconds);

    const std::string span = " in " + std::to_string(seconds) + " s";
    Report report("4: idle, port open, nothing arriving");
    report.Figure(
        "program: system calls" + span,
        std::to_string(program.calls) + (program.which.empty() ? "" : " (" + program.which + ")"),
        "0", program.calls == 0);
    report.Figure("program: voluntary context switches" + span, std::to_string(program.switches),
                  "0", program.switches == 0);
    report.Note("bare reader: system calls / switches" + span,
                std::to_string(bare.calls) + " / " + std::to_string(bare.switches));
    return report.Print();
}
