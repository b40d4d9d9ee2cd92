// Which transport a device name opens. Apart from Transport so that the base class knows
// none of the kinds built on it.
#pragma once

#include <QString>
#include <memory>

#include "platform/comm/Transport.h"

namespace comm {

// "loop://" gives the loopback; an absolute path a serial device; "rfc2217://HOST:PORT" and
// "socket://HOST:PORT" a remote one; anything else, a malformed HOST:PORT included, raises
// EOleException "Cannot open <device>: <why>".
std::unique_ptr<Transport> CreateTransport(const QString& device);

}  // namespace comm
