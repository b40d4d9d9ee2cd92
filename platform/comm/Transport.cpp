/*
 * Turns failure texts into raised errors and changes a transport's line settings. applySettings
 * only records the settings while closed; while open it checks unsupported(), then tryLine(), and
 * on a refusal tries the current line again before raising. Each message is built by failure(), so
 * it names the device through shownName().
 */
#include "platform/comm/Transport.h"

#include <utility>

#include "platform/system/CodePage.h"

#include "platform/comm/Errors.h"
#include "platform/comm/OpenFailure.h"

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
    // A refusal from unsupported() raises before tryLine(), so the device is never asked and line_
    // stays as it was.
    if (const QString never = unsupported(next); !never.isEmpty()) Raise(failure(doing, never));
    const QString why = tryLine(next);
    if (why.isEmpty()) {
        line_ = next;
        return;
    }
    QString message = failure(doing, why);
    // The port is closed only while still open and when line_ no longer takes; only then does the
    // message gain its closing note.
    if (isOpen() && !tryLine(line_).isEmpty()) {
        closeNow();
        message += QStringLiteral("; the port was closed");
    }
    Raise(message);
}

std::string Transport::TakeFront(std::string& buffer, qint64 maxBytes) {
    const auto size = static_cast<qint64>(buffer.size());
    // For example, "abcdef" with maxBytes 4 returns "abcd" and leaves "ef"; maxBytes 0 or 10
    // returns all six bytes and leaves the buffer empty.
    if (maxBytes <= 0 || maxBytes >= size) return std::exchange(buffer, std::string());
    std::string head = buffer.substr(0, static_cast<std::size_t>(maxBytes));
    buffer.erase(0, static_cast<std::size_t>(maxBytes));
    return head;
}

}  // namespace comm
