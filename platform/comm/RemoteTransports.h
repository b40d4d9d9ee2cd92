// The transports to serial ports on other machines (rfc2217://, socket://) live in a module of
// their own, seriport-remote.so, loaded the first time such a port is opened: the network code
// and everything it brings (name resolution, proxies, Kerberos) costs a program that only
// opens local devices nothing at start-up.
//
// The module is looked for in lib/seriport/modules/ beside the folder of the program, or one or two
// folders further up: <prefix>/bin/seriport finds <prefix>/lib/seriport/modules/, and a program in
// the build tree finds the module the same build made.
#pragma once

#include <QString>
#include <memory>

namespace comm {

class Transport;

inline constexpr const char* kRemoteModuleName = "seriport-remote.so";
// What the module exports: makes the transport for an rfc2217:// or socket:// device, or raises
// EOleException "Cannot open <device>: <why>" for a malformed one.
inline constexpr const char* kRemoteTransportFactory = "seriport_create_remote_transport";
using RemoteTransportFactory = Transport* (*)(const QString& device);

// Raises EOleException "Cannot open <device>: <why>" when the module cannot be loaded.
std::unique_ptr<Transport> CreateRemoteTransport(const QString& device);

// Where the module is, instead of looking for it; empty to look again. For tests.
void UseRemoteModule(const QString& path);

}  // namespace comm
