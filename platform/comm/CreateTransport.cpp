#include "platform/comm/CreateTransport.h"

#include "platform/comm/LoopTransport.h"
#include "platform/comm/RemoteTransports.h"
#include "platform/comm/SerialTransport.h"

namespace comm {

std::unique_ptr<Transport> CreateTransport(const QString& device) {
    const QString loop = QStringLiteral("loop://");
    const QString cannot = QStringLiteral("Cannot open %1: ").arg(device);
    // Checked first: a path may well contain "://" further on.
    if (device.startsWith(u'/')) return std::make_unique<SerialTransport>(device);
    if (device == loop) return std::make_unique<LoopTransport>();
    if (device.startsWith(loop)) Raise(cannot + QStringLiteral("loop:// takes nothing after it"));
    if (device.startsWith(QStringLiteral("rfc2217://")) ||
        device.startsWith(QStringLiteral("socket://")))
        return CreateRemoteTransport(device);
    const qsizetype scheme = device.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        Raise(cannot + QStringLiteral("unknown scheme %1 (use a device path or loop://)")
                           .arg(device.left(scheme + 3)));
    Raise(cannot + QStringLiteral("not an absolute device path (use /dev/... or loop://)"));
}

}  // namespace comm
