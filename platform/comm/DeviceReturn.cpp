#include "platform/comm/DeviceReturn.h"

#include <QNetworkProxy>
#include <algorithm>

#include "platform/comm/Device.h"
#include "platform/comm/NetworkLink.h"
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

ServerReturn::ServerReturn(QString host, quint16 port) : host_(std::move(host)), port_(port) {
    // Only the host the user named is ever contacted, whatever proxy the environment sets.
    probe_.setProxy(QNetworkProxy::NoProxy);
    next_.setSingleShot(true);
    bound_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &ServerReturn::attempt);
    connect(&bound_, &QTimer::timeout, this, &ServerReturn::failed);
    connect(&probe_, &QTcpSocket::connected, this, [this] {
        bound_.stop();
        // The connection that counts is the link's own; this one only says the server is up.
        probe_.abort();
        emit back();
    });
    connect(&probe_, &QTcpSocket::errorOccurred, this, [this] {
        if (probe_.state() == QAbstractSocket::UnconnectedState) failed();
    });
}

void ServerReturn::start() {
    schedule();
}

void ServerReturn::notBackYet() {
    schedule();
}

void ServerReturn::schedule() {
    next_.start(delay_);
    delay_ = std::min(delay_ * 2, kLastRetry);
}

void ServerReturn::attempt() {
    bound_.start(kNetworkOpenBound);
    probe_.connectToHost(host_, port_);
}

void ServerReturn::failed() {
    bound_.stop();
    probe_.abort();
    if (!next_.isActive()) schedule();
}

}  // namespace comm
