// The entry of seriport-remote.so (RemoteTransports.h).
#include <type_traits>

#include "platform/comm/RemoteTransports.h"
#include "platform/comm/Rfc2217Transport.h"
#include "platform/comm/SocketTransport.h"
#include "platform/comm/Transport.h"

extern "C" Q_DECL_EXPORT comm::Transport* seriport_create_remote_transport(const QString& device) {
    const QString rfc2217 = QStringLiteral("rfc2217://");
    const QString socket = QStringLiteral("socket://");
    if (device.startsWith(rfc2217))
        return new comm::Rfc2217Transport(device, comm::ParseEndpoint(device, rfc2217.size()));
    if (device.startsWith(socket))
        return new comm::SocketTransport(device, comm::ParseEndpoint(device, socket.size()));
    comm::Raise(QStringLiteral("Cannot open %1: not a remote port").arg(device));
}

// The factory's type is the loader's; a change on either side shows here.
static_assert(
    std::is_same_v<decltype(&seriport_create_remote_transport), comm::RemoteTransportFactory>);
