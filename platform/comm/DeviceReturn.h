// Waiting for a lost device to be back. A transport that lost its device gives one of these (see
// Transport::awaitReturn); it says back() whenever opening is worth a try, and is told when the
// try failed, so that it decides when to say back() again.
//
//   PathReturn    a local device: the same path or link the user named exists again,
//                 whatever node it names now. No wake-ups while it is away (PathWatch); once
//                 it is there, a failing open (udev has not set the node's group and mode
//                 yet, or the device is busy for a moment) is tried again for kSettleTime,
//                 at growing intervals.
//   ServerReturn  a remote port: the server accepts a connection again (ServerReturn.h, with
//                 the remote transports in their module).
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

namespace comm {

inline constexpr std::chrono::milliseconds kSettleTime{2000};
inline constexpr std::chrono::milliseconds kFirstSettleRetry{50};
inline constexpr std::chrono::milliseconds kLastSettleRetry{250};
inline constexpr std::chrono::milliseconds kFirstRetry{500};
inline constexpr std::chrono::milliseconds kLastRetry{5000};

class PathWatch;

class DeviceReturn : public QObject {
    Q_OBJECT

  public:
    // Starts watching; back() may come from within.
    virtual void start() = 0;
    // The open that followed back() failed.
    virtual void notBackYet() = 0;

  signals:
    void back();
};

class PathReturn final : public DeviceReturn {
    Q_OBJECT

  public:
    explicit PathReturn(std::string path);
    ~PathReturn() override;

    void start() override;
    void notBackYet() override;

  private:
    void look();

    std::string path_;
    std::unique_ptr<PathWatch> watch_;
    QTimer retry_;
    std::chrono::steady_clock::time_point appeared_{};
    std::chrono::milliseconds delay_ = kFirstSettleRetry;
};

}  // namespace comm
