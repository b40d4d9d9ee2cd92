// What the fault tests measure about the process itself: CPU time against wall time while
// the event loop waits for nothing, resident memory and open descriptors.
#pragma once

#include <chrono>
#include <cstddef>

namespace faults {

struct IdleUse {
    double cpuSeconds;
    double wallSeconds;
    double Share() const { return wallSeconds > 0 ? cpuSeconds / wallSeconds : 0; }
};

// Lets everything already posted run, then blocks in the event loop for `span` and reports
// what the process spent meanwhile. A port that spins keeps the share near 1.
IdleUse IdleFor(std::chrono::milliseconds span);

// VmRSS from /proc/self/status, in bytes.
std::size_t ResidentBytes();
// Entries of /proc/self/fd.
int OpenDescriptors();

}  // namespace faults
