// loop://: what is sent comes back as received data, as through a loopback plug. For trying
// the program without hardware.
#pragma once

#include "platform/comm/Transport.h"

namespace comm {

class LoopTransport final : public Transport {
    Q_OBJECT

  public:
    LoopTransport() : Transport(QStringLiteral("loop://")) {}

    void open(const TransportConfig& config) override;
    void close(std::chrono::milliseconds drainBound) override;
    bool isOpen() const override { return open_; }
    void write(std::string_view bytes) override;
    std::string read(qint64 maxBytes) override;
    qint64 bytesAvailable() const override { return static_cast<qint64>(received_.size()); }
    qint64 bytesToWrite() const override { return 0; }

  protected:
    // A loopback has no line: every setting takes.
    QString tryLine(const LineSettings&) override { return {}; }
    void closeNow() override { close(std::chrono::milliseconds(0)); }

  private:
    bool open_ = false;
    std::string received_;
};

}  // namespace comm
