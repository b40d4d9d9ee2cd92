// What a process costs, read from the kernel: CPU time, wake-ups, resident memory, open
// descriptors, and every system call it makes over a span (strace). The tests use these on
// themselves to see a port that spins or leaks; the benchmarks use them on the programs they
// start. `pid` 0 is this process.
//
//   support::SystemCallTrace trace(host.Pid(), std::chrono::seconds(10));
//   ... let it idle ...
//   const support::SystemCalls calls = trace.Finish();   // calls.total, calls.which
//
// Nothing here needs Qt; tests/support/IdleProbe.h measures this process across a span of
// its own event loop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// CPU time (user and system, all threads) so far, in nanoseconds. For this process it
// counts the threads that have ended too; for another, its live threads.
std::uint64_t CpuNs(pid_t pid = 0);
// Voluntary context switches so far: each time a thread blocked and was woken.
std::uint64_t VoluntarySwitches(pid_t pid = 0);
// VmRSS, in bytes.
std::size_t ResidentBytes(pid_t pid = 0);
// Entries of /proc/<pid>/fd; -1 when it cannot be read.
int OpenDescriptors(pid_t pid = 0);

struct SystemCalls {
    bool traced = false;  // strace ran and left its summary
    std::uint64_t total = 0;
    std::string which;  // "epoll_wait 3, read 1", in strace's order
};

// strace -c -f attached to a running process for `span`. Attaching interrupts the wait the
// process is in and the kernel restarts it; that restart_syscall is strace's and not counted.
// A process that traces itself must go on running its event loop until Finish().
class SystemCallTrace {
  public:
    SystemCallTrace(pid_t pid, std::chrono::seconds span);
    ~SystemCallTrace();
    SystemCallTrace(const SystemCallTrace&) = delete;
    SystemCallTrace& operator=(const SystemCallTrace&) = delete;
    // Waits for strace to let go and reads its summary.
    SystemCalls Finish();

  private:
    pid_t tracer_ = -1;
    std::string summary_;
};

}  // namespace support
