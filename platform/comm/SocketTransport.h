// socket://HOST:PORT: the bytes of a serial port on another machine, as a plain TCP stream
// (ser2net's raw mode, a console server's raw port). The far line's rate and framing are
// set at the server; the settings are kept and sent nowhere.
#pragma once

#include "platform/comm/NetworkTransport.h"

namespace comm {

class SocketTransport final : public NetworkTransport {
    Q_OBJECT

  public:
    SocketTransport(QString device, Endpoint endpoint)
        : NetworkTransport(std::move(device), std::move(endpoint)) {}

  protected:
    QString tryLine(const LineSettings&) override { return {}; }
};

}  // namespace comm
