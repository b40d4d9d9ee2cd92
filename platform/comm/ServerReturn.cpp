#include "platform/comm/ServerReturn.h"

#include <QNetworkProxy>
#include <algorithm>

#include "platform/comm/Endpoint.h"

namespace comm {

ServerReturn::ServerReturn(QString host, quint16 port) : host_(std::move(host)), port_(port) {
    // Only the host the user named is ever contacted, whatever proxy the environment sets.
    probe_.setProxy(QNetworkProxy::NoProxy);
    next_.setSingleShot(true);
    bound_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &ServerReturn::attempt);
    connect(&bound_, &QTimer::timeout, this, &ServerReturn::failed);
    connect(&probe_, &QTcpSocket::connected, this, [this] {
        bound_.stop();
        // The connection that counts is the transport's own; this one only says the server is up.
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
