// Which device is port N. The environment variable SERIPORT_COM<N>, when it is set, names
// the device: an absolute device path (symlinks such as /dev/serial/by-id/... are fine),
// "loop://", a built-in loopback that receives what it sends, or a serial port on another
// machine, "rfc2217://HOST:PORT" or "socket://HOST:PORT" (NetworkTransport.h). Otherwise
// port N is DefaultDevice(N).
#pragma once

#include <string>

namespace comm {

inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 16;

// The device port N opens when no variable names one: /dev/ttyS<N-1> (PortMap_linux.cpp).
std::string DefaultDevice(int port);
// "SERIPORT_COM3" for port 3.
std::string PortVariable(int port);
// The device port N stands for, as the user should see it (a tooltip on the port list):
// the variable's value even when it is empty, or the default device.
std::string DeviceForPort(int port);
// Whether a port whose device went away waits for it to come back and opens it again:
// yes unless SERIPORT_RECONNECT is "0".
bool ReconnectWanted();
// The device to open for port N. A variable that is set but empty raises EOleException
// "SERIPORT_COM<N> is empty".
std::string DeviceToOpen(int port);

}  // namespace comm
