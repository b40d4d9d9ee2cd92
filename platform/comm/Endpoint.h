// Where a serial port on another machine is, as the user writes it after the scheme:
// "HOST:PORT", the host a name, an IPv4 address or an IPv6 address in brackets
// ([::1]:4001). Reading it contacts nothing: a malformed address is refused before any
// lookup or connection.
#pragma once

#include <QString>
#include <QStringView>
#include <chrono>

namespace comm {

// How long one try to reach a server may take, whatever stops it: the name, the connection or
// the negotiation. Opening blocks like opening a local device, so the user waits no longer.
inline constexpr std::chrono::milliseconds kNetworkOpenBound{3000};

struct Endpoint {
    QString host;
    quint16 port = 0;
};

// The "HOST:PORT" after the first `schemeLength` characters of `device`. Anything else
// raises EOleException "Cannot open <device>: <why>".
Endpoint ParseEndpoint(const QString& device, qsizetype schemeLength);

// A piece of what the user typed, as it may appear inside a message: in quotes, a control
// character as '?', and no more than the first 40 characters.
QString Quoted(QStringView text);

}  // namespace comm
