#include "platform/comm/LoopLink.h"

#include <utility>

namespace comm {

void LoopLink::open(const LinkConfig&) {
    open_ = true;
}

void LoopLink::close(std::chrono::milliseconds) {
    open_ = false;
    received_.clear();
}

void LoopLink::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    received_ += bytes;
    emit readyRead();
}

QByteArray LoopLink::read(qint64 maxBytes) {
    if (maxBytes <= 0 || maxBytes >= received_.size()) return std::exchange(received_, {});
    QByteArray head = received_.left(maxBytes);
    received_.remove(0, maxBytes);
    return head;
}

}  // namespace comm
