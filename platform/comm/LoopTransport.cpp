#include "platform/comm/LoopTransport.h"

#include <utility>

namespace comm {

void LoopTransport::open(const TransportConfig&) {
    open_ = true;
}

void LoopTransport::close(std::chrono::milliseconds) {
    open_ = false;
    received_.clear();
}

void LoopTransport::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    received_ += bytes;
    emit readyRead();
}

std::string LoopTransport::read(qint64 maxBytes) {
    return TakeFront(received_, maxBytes);
}

}  // namespace comm
