// One open connection behind the control: a serial device, the built-in loopback, or a
// serial port on another machine (rfc2217://, socket://, see NetworkTransport.h). Each kind
// is one subclass; CreateTransport picks it from the device text. A transport never drops or
// reorders what it is given to send, and keeps what it receives until it is read. Bytes go
// both ways as std::string (README.md, "Names and types").
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/comm/DeviceReturn.h"
#include "platform/comm/OpenFailure.h"
#include "platform/comm/PersistedState.h"
#include "platform/comm/Settings.h"

namespace comm {

struct TransportConfig {
    LineSettings line;
    Handshake handshake = Handshake::None;
    bool dtrEnable = true;
    bool rtsEnable = true;
};

class Transport : public QObject {
    Q_OBJECT

  public:
    // Open and the other operations raise EOleException with a message that names the
    // device and the reason.
    virtual void open(const TransportConfig& config) = 0;
    // Gives pending output up to `drainBound` to leave, then closes anyway. Closing a closed
    // transport does nothing.
    virtual void close(std::chrono::milliseconds drainBound) = 0;
    virtual bool isOpen() const = 0;
    // Queues everything; what the device cannot take yet is sent as it drains.
    virtual void write(std::string_view bytes) = 0;
    // Up to `maxBytes` received bytes (all of them when maxBytes <= 0), oldest first. What
    // was received before lost() stays readable after it.
    virtual std::string read(qint64 maxBytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 bytesToWrite() const = 0;
    // The line has a current value (what the device holds, or is opened with) and a next
    // one, asked for here. Closed, the next line simply becomes the current one. Open, it is
    // tried on the device; when the device refuses it, the current line is put back, and
    // when even that no longer takes, the transport closes: a port on parameters nobody
    // chose is worse than a closed one. A refusal raises, saying why, and ends in "; the
    // port was closed" when it closed.
    void applySettings(const LineSettings& next);
    // While the receiver gathers a trickle, the transport may leave what arrives in the
    // kernel's buffer rather than wake the process for every byte. resumeReading takes in what
    // came meanwhile (emitting readyRead if anything did) before it returns.
    virtual void pauseReading() {}
    virtual void resumeReading() {}
    // After lost(): what tells when the same device may be there again, or null for a device
    // that never comes back.
    virtual std::unique_ptr<DeviceReturn> awaitReturn() const { return nullptr; }

  protected:
    // `device` as the user named it.
    explicit Transport(QString device) : device_(std::move(device)) {}

    const QString& device() const { return device_; }
    // "Cannot <doing> <device>: <why>".
    QString failure(const QString& doing, const QString& why) const;
    // What this kind of transport can never do, refused before the device is asked: why, or
    // an empty text.
    virtual QString unsupported(const LineSettings&) const { return {}; }
    // Hands `line` to the open device and checks what it kept: why it did not take, or an
    // empty text.
    virtual QString tryLine(const LineSettings& line) = 0;
    // Closes at once, without lost(): the caller says why.
    virtual void closeNow() = 0;
    // Takes up to `maxBytes` (all when maxBytes <= 0) from the front of `buffer`.
    static std::string TakeFront(std::string& buffer, qint64 maxBytes);

    // The current line; open() sets it once the device holds it.
    LineSettings line_;

  signals:
    // New bytes are waiting. Emitted on the event-loop thread.
    void readyRead();
    // The device went away (unplugged, far end closed); the transport has closed itself,
    // keeping what it had received for read().
    void lost(const QString& why);

  private:
    // The device as messages name it.
    virtual QString shownName() const { return device_; }

    QString device_;
};

// Raises EOleException with a message built in Qt's text.
[[noreturn]] void Raise(const QString& message);
// Raises EOpenFailed: the message, and why in facts.
[[noreturn]] void Raise(const QString& message, OpenFailure why);

}  // namespace comm
