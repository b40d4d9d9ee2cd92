#include "platform/comm/Transport.h"

#include <algorithm>

#include "platform/system/CodePage.h"

#include "platform/comm/Errors.h"
#include "platform/comm/LoopTransport.h"
#include "platform/comm/OpenFailure.h"
#include "platform/comm/RemoteTransports.h"
#include "platform/comm/SerialTransport.h"

namespace comm {

void Raise(const QString& message) {
    Raise(std::u16string_view(reinterpret_cast<const char16_t*>(message.utf16()),
                              static_cast<std::size_t>(message.size())));
}

void Raise(const QString& message, OpenFailure why) {
    const std::u16string_view text(reinterpret_cast<const char16_t*>(message.utf16()),
                                   static_cast<std::size_t>(message.size()));
    throw EOpenFailed(WideToAnsi(text), std::move(why));
}

std::string Transport::TakeFront(QByteArray& buffer, qint64 maxBytes) {
    const qint64 n = maxBytes <= 0 ? buffer.size() : std::min(maxBytes, buffer.size());
    std::string head(buffer.constData(), static_cast<std::size_t>(n));
    if (n == buffer.size())
        buffer.clear();
    else
        buffer.remove(0, n);
    return head;
}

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
#ifdef Q_OS_WIN
    return std::make_unique<SerialTransport>(device);
#else
    Raise(cannot + QStringLiteral("not an absolute device path (use /dev/... or loop://)"));
#endif
}

}  // namespace comm
