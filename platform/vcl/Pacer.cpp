#include "platform/vcl/Pacer.h"

#include <utility>

Pacer::Pacer(std::chrono::milliseconds interval, std::function<void()> work)
    : work_(std::move(work)) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!std::exchange(pending_, false)) return;
        work_();
        timer_.start();  // still busy: the next requests wait for the next interval
    });
}

bool Pacer::Request() {
    if (timer_.isActive()) {
        pending_ = true;
        return false;
    }
    timer_.start();
    return true;
}
