/*
 * Measures the process from inside: CPU seconds from getrusage against steady-clock wall seconds
 * across a blocking event-loop wait, resident memory read from /proc/self/status, and the number
 * of open descriptors from /proc/self/fd. Each call stands alone, with no shared state.
 */
#include "tests/faults/Probe.h"

#include <dirent.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <fstream>
#include <string>

namespace faults {
namespace {

// User plus system time of the whole process, with seconds and microseconds summed apart: 1 s
// 900000 µs plus 0 s 200000 µs gives 1 + 1.1 = 2.1.
double CpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

}  // namespace

IdleUse IdleFor(std::chrono::milliseconds span) {
    // Pending events, then deferred deletes, then whatever those posted, so work queued before the
    // call is not counted in the span.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    return {CpuSeconds() - cpu0, wall.count()};
}

std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        // Skips the rest of the line, up to 4096 characters, so the next read is the next key.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

int OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    // opendir holds a descriptor of its own while counting, so 0, 1 and 2 plus it give 4 entries
    // and a result of 3.
    return count - 1;  // the directory stream itself
}

}  // namespace faults
