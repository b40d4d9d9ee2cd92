/*
 * Reads what a process costs from the kernel. For this process it uses getrusage; for another it
 * sums per-thread files under /proc/<pid>/task. SystemCallTrace spawns strace under timeout, which
 * writes its summary to a temporary file named in summary_. Finish reaps the tracer and parses
 * that file. The destructor calls Finish again before removing the file, and that second call
 * returns an empty result because tracer_ is already -1.
 */
#include "tests/support/Probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace support {
namespace {

// pid 0 maps to /proc/self: (0, "fd") gives /proc/self/fd, and (42, "status") gives
// /proc/42/status.
std::string ProcPath(pid_t pid, const std::string& rest) {
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/" + rest;
}

// Skips names starting with a dot, so "." and ".." are left out; an unreadable directory gives an
// empty list.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The colon check stops a key from matching a longer key that shares its prefix; stoull skips the
// whitespace after the colon and stops at a unit such as " kB". Returns 0 when the file or the key
// is missing.
std::uint64_t StatusField(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':')
            return std::stoull(line.substr(key.size() + 1));
    return 0;
}

rusage Self() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r;
}

std::uint64_t Ns(const timeval& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(t.tv_usec) * 1000u;
}

}  // namespace

std::uint64_t CpuNs(pid_t pid) {
    if (pid == 0) {
        const rusage r = Self();
        return Ns(r.ru_utime) + Ns(r.ru_stime);
    }
    std::uint64_t total = 0;
    for (const std::string& task : Entries(ProcPath(pid, "task"))) {
        // The first number in schedstat is the thread's time on a CPU in nanoseconds; a thread
        // that ends between listing and reading fails the read and adds nothing.
        std::ifstream in(ProcPath(pid, "task/" + task + "/schedstat"));
        std::uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

std::uint64_t VoluntarySwitches(pid_t pid) {
    if (pid == 0) return static_cast<std::uint64_t>(Self().ru_nvcsw);
    std::uint64_t total = 0;
    for (const std::string& task : Entries(ProcPath(pid, "task")))
        total += StatusField(ProcPath(pid, "task/" + task + "/status"), "voluntary_ctxt_switches");
    return total;
}

std::size_t ResidentBytes(pid_t pid) {
    // VmRSS is given in kB, hence the factor 1024.
    return StatusField(ProcPath(pid, "status"), "VmRSS") * 1024;
}

int OpenDescriptors(pid_t pid) {
    const std::string dir = ProcPath(pid, "fd");
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    int count = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++count;
    ::closedir(d);
    // Looking at this process's own descriptors opens one more: the directory stream.
    return pid == 0 ? count - 1 : count;
}

SystemCallTrace::SystemCallTrace(pid_t pid, std::chrono::seconds span) {
    // mkstemp only reserves a unique name; the file is closed at once, and strace writes its
    // summary there through -o.
    char name[] = "/tmp/seriport-strace-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return;
    ::close(fd);
    summary_ = name;
    const std::string seconds = std::to_string(span.count());
    const std::string target = std::to_string(pid == 0 ? ::getpid() : pid);
    // timeout sends SIGINT after `span` seconds, and strace then detaches and writes its -c
    // summary; -f follows all threads. A pid of 0 was replaced by getpid(), since strace needs a
    // real pid.
    const char* argv[] = {"timeout", "-s", "INT", seconds.c_str(),  "strace", "-c",
                          "-f",      "-q", "-o",  summary_.c_str(), "-p",     target.c_str(),
                          nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&tracer_, "timeout", &quiet, nullptr, const_cast<char**>(argv), environ) !=
        0)
        tracer_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
}

SystemCallTrace::~SystemCallTrace() {
    Finish();
    if (!summary_.empty()) std::remove(summary_.c_str());
}

// strace's summary: "% time seconds usecs/call calls [errors] syscall" rows, then "total".
SystemCalls SystemCallTrace::Finish() {
    SystemCalls calls;
    if (tracer_ < 0) return calls;
    int status = 0;
    // Retries a wait that a signal interrupted; the tracer is reaped once, and tracer_ is reset so
    // that later calls return an empty result.
    while (::waitpid(tracer_, &status, 0) < 0 && errno == EINTR) {
    }
    tracer_ = -1;
    // timeout says 124 when it ended strace at the end of the span; anything else is strace
    // missing or refused the process. A process that made no call leaves an empty summary.
    calls.traced = WIFEXITED(status) && WEXITSTATUS(status) == 124;
    std::ifstream in(summary_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> words;
        for (std::string w; row >> w;) words.push_back(w);
        // Only rows with at least five words whose first word is numeric (the % time column) are
        // counts; header and separator lines fail this test.
        if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos)
            continue;
        const std::string& name = words.back();
        if (name == "total" || name == "restart_syscall") continue;
        // Calls are always the fourth word, whether or not an errors column follows: "0.00
        // 0.000010 5 2 1 read" counts 2 reads.
        const std::uint64_t n = std::stoull(words[3]);
        calls.total += n;
        calls.which += (calls.which.empty() ? "" : ", ") + name + " " + std::to_string(n);
    }
    return calls;
}

}  // namespace support
