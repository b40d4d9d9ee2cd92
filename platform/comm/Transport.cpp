#include "platform/comm/Transport.h"

#include <utility>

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

QString Transport::failure(const QString& doing, const QString& why) const {
    return QStringLiteral("Cannot %1 %2: %3").arg(doing, shownName(), why);
}

void Transport::applySettings(const LineSettings& next) {
    if (!isOpen()) {
        line_ = next;
        return;
    }
    const std::u16string text = FormatSettings(next);
    const QString doing =
        QStringLiteral("apply %1 to")
            .arg(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    if (const QString never = unsupported(next); !never.isEmpty()) Raise(failure(doing, never));
    const QString why = tryLine(next);
    if (why.isEmpty()) {
        line_ = next;
        return;
    }
    QString message = failure(doing, why);
    if (isOpen() && !tryLine(line_).isEmpty()) {
        closeNow();
        message += QStringLiteral("; the port was closed");
    }
    Raise(message);
}

std::string Transport::TakeFront(std::string& buffer, qint64 maxBytes) {
    const auto size = static_cast<qint64>(buffer.size());
    if (maxBytes <= 0 || maxBytes >= size) return std::exchange(buffer, std::string());
    std::string head = buffer.substr(0, static_cast<std::size_t>(maxBytes));
    buffer.erase(0, static_cast<std::size_t>(maxBytes));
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
    Raise(cannot + QStringLiteral("not an absolute device path (use /dev/... or loop://)"));
}

}  // namespace comm
