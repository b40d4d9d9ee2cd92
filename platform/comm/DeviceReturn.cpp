#include "platform/comm/DeviceReturn.h"

#include <algorithm>

#include "platform/comm/Device.h"
#include "platform/comm/PathWatch.h"

namespace comm {

PathReturn::PathReturn(std::string path) : path_(std::move(path)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (device::Exists(path_)) emit back();
    });
}

PathReturn::~PathReturn() = default;

void PathReturn::start() {
    watch_ = std::make_unique<PathWatch>(path_);
    connect(watch_.get(), &PathWatch::changed, this, &PathReturn::look);
    // It may be back already: the link was replaced before the loss was even noticed.
    look();
}

void PathReturn::look() {
    retry_.stop();
    if (!device::Exists(path_)) return;
    // Every change while it is there (udev setting its group and mode, say) is a new chance.
    appeared_ = std::chrono::steady_clock::now();
    delay_ = kFirstSettleRetry;
    emit back();
}

void PathReturn::notBackYet() {
    if (std::chrono::steady_clock::now() - appeared_ + delay_ > kSettleTime) return;
    retry_.start(delay_);
    delay_ = std::min(delay_ * 2, kLastSettleRetry);
}

}  // namespace comm
