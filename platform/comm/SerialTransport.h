// A serial device through QSerialPort: /dev/ttyS*, /dev/ttyUSB*, pseudo-terminals.
#pragma once

#include <QSerialPort>

#include "platform/comm/Transport.h"

namespace comm {

class SerialTransport final : public Transport {
    Q_OBJECT

  public:
    // `device` as the user named it; it is resolved when opening.
    explicit SerialTransport(QString device);
    ~SerialTransport() override;

    void open(const TransportConfig& config) override;
    void close(std::chrono::milliseconds drainBound) override;
    bool isOpen() const override { return port_.isOpen(); }
    void write(std::string_view bytes) override;
    std::string read(qint64 maxBytes) override;
    qint64 bytesAvailable() const override {
        return port_.isOpen() ? port_.bytesAvailable() : static_cast<qint64>(leftover_.size());
    }
    qint64 bytesToWrite() const override { return port_.bytesToWrite(); }
    void pauseReading() override;
    void resumeReading() override;
    std::unique_ptr<DeviceReturn> awaitReturn() const override;

  protected:
    QString unsupported(const LineSettings& line) const override;
    QString tryLine(const LineSettings& line) override;
    void closeNow() override;

  private:
    // The device as named, and what it resolved to when that differs.
    QString shownName() const override;
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString canonical_;
    bool pseudoTerminal_ = false;
    // A pseudo-terminal named by its own node: its number goes to whichever terminal asks
    // next, which is not this device. Through a link it is a device like any other.
    bool namedPseudoTerminal_ = false;
    // Received before the device went away and not read yet.
    std::string leftover_;
    QString lostReason_;
    bool paused_ = false;
};

}  // namespace comm
