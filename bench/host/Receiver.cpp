/*
 * Parses the host options, then runs a QObject that checksums each chunk. While lateness is on, it
 * keeps a self-restarting precise 10 ms timer going, and it prints one "done" line once the
 * expected bytes are in. Stdin commands are buffered up to each newline and answered on stdout.
 * Every line is flushed at once, so the driver reading the pipe sees it without delay.
 */
#include "bench/host/Receiver.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace bench {

namespace {
// In nanoseconds this is 10,000,000, which is added to the current time for each due time.
constexpr int kTickMs = 10;
}

HostOptions ParseHostOptions(int argc, char** argv) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the text after `key` when the argument starts with it, otherwise nullptr. For
        // example, "--expect=1024" gives "1024". Arguments that match nothing are ignored.
        auto value = [&](const char* key) -> const char* {
            const std::size_t n = std::strlen(key);
            return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--expect="))
            o.expect = std::stoull(v);
        else if (const char* v = value("--rate="))
            o.rate = std::stoi(v);
        else if (const char* v = value("--device="))
            o.device = v;
        else if (a == "--lateness")
            o.lateness = true;
        else if (a == "--limited")
            o.limited = true;
    }
    return o;
}

Receiver::Receiver(const HostOptions& options)
    : options_(options), input_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&input_, &QSocketNotifier::activated, this, &Receiver::Command);
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &Receiver::Tick);
}

void Receiver::Ready(const std::string& what) {
    readyRss_ = ResidentBytes();
    std::printf("ready rss=%llu %s\n", static_cast<unsigned long long>(readyRss_), what.c_str());
    std::fflush(stdout);
}

// After Done every chunk is ignored. The timer starts at the first chunk and then restarts itself
// in Tick until Done. Done fires on the chunk that reaches or passes `expect`, and that chunk is
// counted whole.
void Receiver::Chunk(const char* data, std::size_t size) {
    if (done_) return;
    hash_.Add(data, size);
    ++chunks_;
    if (printLatency_) {
        std::printf("chunk n=%zu t=%llu\n", size, static_cast<unsigned long long>(NowNs()));
        std::fflush(stdout);
    }
    // For example, a chunk at t=0 sets the due time to 10 ms; if the timer fires at 12 ms, Tick
    // records 2.0 ms late.
    if (options_.lateness && !tick_.isActive()) {
        due_ = NowNs() + kTickMs * 1000000u;
        tick_.start(kTickMs);
    }
    if (options_.expect && hash_.Size() >= options_.expect) Done();
}

// An early firing counts as 0. The next due time is measured from now, not from the old due time,
// so one late tick does not carry over to later ones.
void Receiver::Tick() {
    const std::uint64_t now = NowNs();
    lateMs_.push_back(now > due_ ? static_cast<double>(now - due_) / 1e6 : 0.0);
    due_ = now + kTickMs * 1000000u;
    tick_.start(kTickMs);
}

// The time is taken before the extra event-loop turn, so t_last marks the last chunk. The turn
// lets queued work settle before memory is measured.
void Receiver::Done() {
    const std::uint64_t last = NowNs();
    done_ = true;
    tick_.stop();
    // What the process holds once the flood is in: the log and whatever the path kept.
    QCoreApplication::processEvents();
    std::printf(
        "done bytes=%llu hash=%llu chunks=%llu bad=%llu t_last=%llu late_p99=%.3f "
        "late_max=%.3f late_n=%zu rss_ready=%llu rss=%llu\n",
        static_cast<unsigned long long>(hash_.Size()),
        static_cast<unsigned long long>(hash_.Value()), static_cast<unsigned long long>(chunks_),
        static_cast<unsigned long long>(bad_), static_cast<unsigned long long>(last),
        Percentile(lateMs_, 99), Percentile(lateMs_, 100), lateMs_.size(),
        static_cast<unsigned long long>(readyRss_),
        static_cast<unsigned long long>(ResidentBytes()));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// A read of zero or less (end of stdin or an error) disables the notifier and ends the loop. An
// unfinished command stays in command_ until its newline arrives, and unknown commands are
// ignored.
void Receiver::Command() {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        input_.setEnabled(false);
        QCoreApplication::exit(0);
        return;
    }
    command_.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = command_.find('\n')) != std::string::npos) {
        const std::string c = command_.substr(0, nl);
        command_.erase(0, nl + 1);
        if (c == "stats") {
            std::printf("stats bytes=%llu chunks=%llu bad=%llu hash=%llu\n",
                        static_cast<unsigned long long>(hash_.Size()),
                        static_cast<unsigned long long>(chunks_),
                        static_cast<unsigned long long>(bad_),
                        static_cast<unsigned long long>(hash_.Value()));
            std::fflush(stdout);
        } else if (c == "latency") {
            printLatency_ = true;
            std::printf("latency on\n");
            std::fflush(stdout);
        }
    }
}

}  // namespace bench
