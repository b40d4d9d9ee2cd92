/*
 * Request hands the work to the caller when no interval runs, or else marks it pending for the
 * timeout, which runs it once and starts another interval.
 */
#include "platform/vcl/Pacer.h"

#include <utility>

Pacer::Pacer(std::chrono::milliseconds interval, std::function<void()> work)
    : interval_(interval), work_(std::move(work)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // With nothing pending the timer is not started again, so Idle turns true.
        if (!std::exchange(pending_, false)) return;
        work_();
        timer_.start(interval_);  // still busy: the next requests wait for the next interval
    });
}

bool Pacer::Request() {
    if (timer_.isActive()) {
        pending_ = true;
        return false;
    }
    timer_.start(interval_);
    return true;
}
