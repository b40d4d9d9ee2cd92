/*
 * Shared tools for the benchmarks: monotonic timing and absolute sleeps for pacing, a stream hash
 * whose value does not depend on how the bytes were split, seeded test data, percentiles, a child
 * process driven line by line over its stdin and stdout, a result table, and a check of a
 * recording file. A host is started as a Child, awaited with Expect, asked with Send and Expect,
 * and its answers are parsed with Fields and Number. It ends with Finish or the destructor. The
 * display helpers at the end start one Xvfb lazily, only once UseDisplay was called or
 * SERIPORT_BENCH_ACCESSIBLE is 1; otherwise hosts get an offscreen environment.
 */
#include "bench/support/Bench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

// Read so that a child starts with the parent's whole environment, with the given entries laid
// over it.
extern char** environ;

namespace bench {

// The monotonic clock is used so a change of the wall clock never stretches or shrinks a paced
// interval.
std::uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// The deadline is absolute on the same clock as NowNs, so a late wake-up is not carried into the
// next one of a paced loop. EINTR restarts the sleep toward the same moment, and a deadline
// already past returns at once.
void SleepUntilNs(std::uint64_t deadline) {
    timespec ts{static_cast<time_t>(deadline / 1000000000u),
                static_cast<long>(deadline % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// --- StreamHash ---------------------------------------------------------------------------

void StreamHash::Mix(std::uint64_t word) {
    // XOR the word in, multiply by an odd constant and fold the high bits down. Words enter in
    // order, so reordered bytes give another state.
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15u;
    state_ ^= state_ >> 29;
}

// size_ counts every byte given, including those still waiting in carry_.
void StreamHash::Add(const char* data, std::size_t size) {
    size_ += size;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Fill a partly taken word first, so the words do not depend on where a piece ended.
    while (size > 0 && carried_ != 0) {
        // carried_ is the number of bytes already in carry_, so the next byte goes at bit
        // 8*carried_: after a 3-byte piece, the next piece's first byte lands in bits 24 to 31.
        carry_ |= static_cast<std::uint64_t>(*p++) << (8 * carried_);
        --size;
        if (++carried_ == 8) {
            Mix(carry_);
            carry_ = 0;
            carried_ = 0;
        }
    }
    // This loop is reached only with carried_ at 0, since the loop above ends when the word is
    // complete or the input runs out.
    for (; size >= 8; p += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        Mix(word);
    }
    // Fewer than 8 bytes are left; they wait in carry_ until a later Add completes the word or
    // Value folds them in.
    for (; size > 0; --size) carry_ |= static_cast<std::uint64_t>(*p++) << (8 * carried_++);
}

// Value does not flush, so Add may go on afterwards. The pending bytes and their count (in the top
// byte) are folded in, so a trailing zero byte still changes the result.
std::uint64_t StreamHash::Value() const {
    std::uint64_t h =
        (state_ ^ carry_ ^ (static_cast<std::uint64_t>(carried_) << 56)) * 0xBF58476D1CE4E5B9u;
    h ^= size_;
    h ^= h >> 31;
    return h * 0x94D049BB133111EBu;
}

// xorshift state with a multiplied output whose top byte is kept; the same seed always gives the
// same bytes, so every run sends the same data.
std::string RandomBytes(std::size_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    std::uint64_t x = seed * 0x2545F4914F6CDD1Du + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        out[i] = static_cast<char>((x * 0x2545F4914F6CDD1Du) >> 56);
    }
    // The first 256 bytes hold every value, whatever the generator does.
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 256); ++i)
        out[i] = static_cast<char>(i);
    return out;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (rank - static_cast<double>(lo));
}

// With an even count this is the mean of the two middle values.
double Median(std::vector<double> values) {
    return Percentile(std::move(values), 50);
}

// --- Child --------------------------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    // O_CLOEXEC keeps the parent's ends out of the child; the dup2 onto 0 and 1 gives the child
    // copies without that flag. Stderr is inherited.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::map<std::string, std::string> vars;
    // Entries without '=' are dropped; the map also sorts the child's variables by name.
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // A given entry replaces an inherited one of the same name.
    for (const auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : vars) entries.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Copied because posix_spawnp takes non-const char pointers.
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // posix_spawnp searches PATH and returns its error code instead of setting errno, hence
    // strerror(rc) below.
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are already closed here, so on failure only the parent's two ends remain to
    // close.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    // in_ writes to the child's stdin, out_ reads its stdout.
    in_ = in[1];
    out_ = out[0];
}

Child::~Child() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    // pid_ is -1 once Finish has reaped the child; otherwise it is killed and reaped here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// pending_ keeps what one read brought beyond the first line for later calls. The newline is
// stripped, the timeout covers the whole call, and end of file throws.
std::string Child::ReadLine(int timeoutMs) {
    const std::uint64_t deadline = NowNs() + static_cast<std::uint64_t>(timeoutMs) * 1000000u;
    for (;;) {
        const auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const std::uint64_t now = NowNs();
        if (now >= deadline) throw std::runtime_error("no answer from the host in time");
        pollfd p{out_, POLLIN, 0};
        // The +1 ms keeps poll from being called with 0 and spinning when less than a millisecond
        // remains.
        const int ready = ::poll(&p, 1, static_cast<int>((deadline - now) / 1000000u) + 1);
        if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n == 0) throw std::runtime_error("the host ended before answering");
        if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
    }
}

// Lines that begin with another word are dropped; the match is on the prefix only. Each dropped
// line restarts the timeout, since every ReadLine gets a fresh deadline.
std::string Child::Expect(std::string_view word, int timeoutMs) {
    for (;;) {
        std::string line = ReadLine(timeoutMs);
        if (line.compare(0, word.size(), word) == 0) return line;
        if (line.compare(0, 5, "error") == 0) throw std::runtime_error("host: " + line);
    }
}

void Child::Send(std::string_view line) {
    std::string text(line);
    text += '\n';
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot talk to the host");
}

// Closes the child's stdin, then checks every 2 ms whether it has exited. It returns the raw wait
// status, or -1 on timeout with pid_ kept, so the destructor still kills it. Finish(0) never
// enters the loop and returns -1 at once.
int Child::Finish(int timeoutMs) {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    const std::uint64_t deadline = NowNs() + static_cast<std::uint64_t>(timeoutMs) * 1000000u;
    int status = 0;
    while (NowNs() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        ::usleep(2000);
    }
    return -1;
}

// Splits on whitespace and keeps only key=value words, split at the first '='. "stats bytes=640
// chunks=10" gives bytes and chunks; a repeated key keeps its last value.
std::map<std::string, std::string> Fields(std::string_view line) {
    std::map<std::string, std::string> fields;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return fields;
}

// Throws if the key is missing; stod throws too on text that is not a number.
double Number(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto it = fields.find(key);
    if (it == fields.end()) throw std::runtime_error("the host did not report " + key);
    return std::stod(it->second);
}

// --- Report -------------------------------------------------------------------------------

Report::Report(std::string title) : title_(std::move(title)) {}

void Report::Figure(const std::string& what, const std::string& measured, const std::string& target,
                    bool met) {
    // Verdict 1 is met and 0 is missed; Note stores -1, which prints no verdict and is never
    // counted.
    rows_.push_back({what, measured, target, met ? 1 : 0});
}

void Report::Note(const std::string& what, const std::string& measured) {
    rows_.push_back({what, measured, "", -1});
}

int Report::Print() const {
    // Starting widths are the header words' lengths, so the headers always fit.
    std::size_t w0 = 6, w1 = 8, w2 = 6;
    for (const Row& r : rows_) {
        w0 = std::max(w0, r.what.size());
        w1 = std::max(w1, r.measured.size());
        w2 = std::max(w2, r.target.size());
    }
    std::printf("\n== %s\n", title_.c_str());
    std::printf("%-*s  %-*s  %-*s  %s\n", int(w0), "figure", int(w1), "measured", int(w2), "target",
                "verdict");
    int missed = 0;
    for (const Row& r : rows_) {
        const char* verdict = r.verdict < 0 ? "" : r.verdict ? "met" : "MISSED";
        if (r.verdict == 0) ++missed;
        std::printf("%-*s  %-*s  %-*s  %s\n", int(w0), r.what.c_str(), int(w1), r.measured.c_str(),
                    int(w2), r.target.c_str(), verdict);
    }
    std::fflush(stdout);
    // Used by the benchmarks as their exit status: 1 if any figure missed its target.
    return missed == 0 ? 0 : 1;
}

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// SERIPORT_BENCH_WRAP is split on whitespace and put before the command. "nice -n 5" runs the host
// as nice -n 5 followed by argv; quoting is not understood.
std::vector<std::string> WithWrapper(std::vector<std::string> argv) {
    const char* wrap = std::getenv("SERIPORT_BENCH_WRAP");
    if (!wrap || !*wrap) return argv;
    std::vector<std::string> words;
    std::istringstream in(wrap);
    for (std::string w; in >> w;) words.push_back(w);
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

CaptureCheck::CaptureCheck() {
    if (const char* path = std::getenv("SERIPORT_CAPTURE")) path_ = path;
    // A path containing '%' is never compared, since the file name to read cannot be known here.
    checkable_ = !path_.empty() && path_.find('%') == std::string::npos;
}

void CaptureCheck::Reset() const {
    // Removes an earlier recording so the file holds only this run's bytes.
    if (checkable_) ::unlink(path_.c_str());
}

bool CaptureCheck::Holds(std::uint64_t size, std::uint64_t hash) const {
    // Without a checkable path every run passes; a missing or unreadable file fails.
    if (!checkable_) return true;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    StreamHash h;
    std::vector<char> buf(1 << 20);
    // The piece size does not matter to the result, because StreamHash gives the same value
    // however the stream is split.
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        h.Add(buf.data(), static_cast<std::size_t>(n));
    ::close(fd);
    return h.Size() == size && h.Value() == hash;
}

std::string CaptureCheck::Title() const {
    return Active() ? ", recording to " + path_ : std::string();
}

std::string ExecutableDir() {
    char buf[4096];
    // The symlink is resolved, so the result is the binary's own folder whatever the working
    // directory. readlink adds no terminator, hence the explicit length; failure gives ".".
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

}  // namespace bench

namespace bench {
namespace {

// An X server for hosts to draw into, and with accessibility on, a session bus and a screen
// reader's listener as well.
class HostDesktop {
  public:
    explicit HostDesktop(bool accessible) {
        // With -displayfd 1, Xvfb writes its display number to stdout, which Child pipes back, so
        // a line "5" becomes DISPLAY ":5".
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"},
            std::map<std::string, std::string>{});
        env_["DISPLAY"] = ":" + xvfb_->ReadLine(30000);
        env_["QT_QPA_PLATFORM"] = "xcb";
        if (accessible) StartAccessibility();
        std::fprintf(stderr, "hosts draw into display %s%s\n", env_["DISPLAY"].c_str(),
                     accessible ? ", on the accessibility bus" : "");
    }
    ~HostDesktop() {
        // The listener goes first, then the bus, then Xvfb. The error_code form of remove_all
        // keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        listener_.reset();
        bus_.reset();  // the accessibility bus and its registry end with it
        xvfb_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::map<std::string, std::string>& Environment() const { return env_; }
    pid_t ServerPid() const { return xvfb_->Pid(); }
    long Heard() {
        if (!listener_) return -1;
        listener_->Send("count");
        // The count is the text after the first space of "heard N"; -1 above means no listener was
        // started.
        const std::string line = listener_->Expect("heard", 10000);  // "heard N"
        return std::stol(line.substr(line.find(' ') + 1));
    }

  private:
    void StartAccessibility() {
        char dir[] = "/tmp/seriport-bench-atspi-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("cannot make a folder for the bus");
        dir_ = dir;
        // A fresh temporary folder as runtime directory, removed by the destructor.
        env_["XDG_RUNTIME_DIR"] = dir_;
        bus_ =
            std::make_unique<Child>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--print-address=1"},
                                    env_);
        env_["DBUS_SESSION_BUS_ADDRESS"] = bus_->ReadLine(30000);
        // The distribution's interpreter: the one its AT-SPI bindings are installed for.
        listener_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/python3", ExecutableDir() + "/atspi_listen.py"},
            env_);
        listener_->Expect("ready", 30000);
        // Set only after the listener is ready, so it reaches hosts started later with
        // Environment(), not the bus or the listener.
        env_["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    }

    std::string dir_;
    std::unique_ptr<Child> xvfb_, bus_, listener_;
    std::map<std::string, std::string> env_;
};

// Read by Desktop on each call. The desktop is built at the first call that finds it or
// accessibility wanted, and its accessibility choice is fixed then.
bool displayWanted = false;

bool Accessible() {
    const char* on = std::getenv("SERIPORT_BENCH_ACCESSIBLE");
    return on && std::string(on) == "1";
}

HostDesktop* Desktop() {
    if (!Accessible() && !displayWanted) return nullptr;
    // A function-local static: built once on first need and destroyed at exit, which stops Xvfb
    // and the rest.
    static HostDesktop desktop(Accessible());
    return &desktop;
}

}  // namespace

void UseDisplay() {
    displayWanted = true;
}

pid_t DisplayServerPid() {
    HostDesktop* desktop = Desktop();
    // -1 tells callers there is no X server whose CPU to read.
    return desktop ? desktop->ServerPid() : -1;
}

std::map<std::string, std::string> HostEnvironment() {
    if (HostDesktop* desktop = Desktop()) return desktop->Environment();
    // Only the platform is set; Child lays this over the parent's environment.
    return {{"QT_QPA_PLATFORM", "offscreen"}};
}

long AccessibilityEventsHeard() {
    HostDesktop* desktop = Desktop();
    return desktop ? desktop->Heard() : -1;
}

}  // namespace bench
