// What this process spends while its event loop waits for nothing: a port that spins keeps
// the CPU share near 1, one that polls or runs a timer wakes every few milliseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace support {

struct IdleUse {
    double cpuSeconds;
    double wallSeconds;
    std::uint64_t wakeups;  // voluntary context switches: each time a thread blocked and woke
    double Share() const { return wallSeconds > 0 ? cpuSeconds / wallSeconds : 0; }
};

// Lets everything already posted run, then blocks in the event loop for `span` and reports
// what the process spent meanwhile.
IdleUse IdleFor(std::chrono::milliseconds span);

}  // namespace support
