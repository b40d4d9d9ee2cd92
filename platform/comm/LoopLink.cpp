/*
 * Echoes every write into its own receive buffer and announces it at once; closing discards what
 * was not read.
 */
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

std::string LoopLink::read(qint64 maxBytes) {
    return TakeFront(received_, maxBytes);
}

}  // namespace comm
