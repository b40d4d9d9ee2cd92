// A remote port's server, tried again at intervals from kFirstRetry growing to kLastRetry,
// each try given kNetworkOpenBound, until it accepts a connection (DeviceReturn.h). Part of
// the remote transports' module, like the network code it uses.
#pragma once

#include <QTcpSocket>
#include <QTimer>

#include "platform/comm/DeviceReturn.h"

namespace comm {

class ServerReturn final : public DeviceReturn {
    Q_OBJECT

  public:
    ServerReturn(QString host, quint16 port);

    void start() override;
    void notBackYet() override;

  private:
    void schedule();
    void attempt();
    void failed();

    QString host_;
    quint16 port_;
    QTcpSocket probe_;
    QTimer next_;
    QTimer bound_;
    std::chrono::milliseconds delay_ = kFirstRetry;
};

}  // namespace comm
