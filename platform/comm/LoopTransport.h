// loop://: what is sent comes back as received data, as through a loopback plug. For trying
// the program without hardware.
#pragma once

#include "platform/comm/Transport.h"

namespace comm {

class LoopTransport final : public Transport {
    Q_OBJECT

  public:
    void open(const TransportConfig& config) override;
    void close(std::chrono::milliseconds drainBound) override;
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes) override;
    std::string read(qint64 maxBytes) override;
    qint64 bytesAvailable() const override { return received_.size(); }
    qint64 bytesToWrite() const override { return 0; }
    void applySettings(const LineSettings&) override {}

  private:
    bool open_ = false;
    QByteArray received_;
};

}  // namespace comm
