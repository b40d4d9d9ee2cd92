/*
 * Loops written bytes back into received_, signalling readyRead inside write() itself; open() only
 * records the line, and close() discards unread bytes.
 */
#include "platform/comm/LoopTransport.h"

#include <utility>

namespace comm {

void LoopTransport::open(const TransportConfig& config) {
    open_ = true;
    line_ = config.line;
}

void LoopTransport::close(std::chrono::milliseconds) {
    open_ = false;
    received_.clear();
}

void LoopTransport::write(std::string_view bytes) {
    if (bytes.empty()) return;
    received_ += bytes;
    emit readyRead();
}

std::string LoopTransport::read(qint64 maxBytes) {
    return TakeFront(received_, maxBytes);
}

}  // namespace comm
