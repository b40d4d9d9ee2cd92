// socket://HOST:PORT: the bytes of a serial port on another machine, as a plain TCP stream
// (ser2net's raw mode, a console server's raw port). The far line's rate and framing are
// set at the server; the settings are kept and sent nowhere.
#pragma once

#include "platform/comm/NetworkLink.h"

namespace comm {

class SocketLink final : public NetworkLink {
    Q_OBJECT

  public:
    SocketLink(QString device, Endpoint endpoint)
        : NetworkLink(std::move(device), std::move(endpoint)) {}

    void applySettings(const LineSettings&) override {}
};

}  // namespace comm
