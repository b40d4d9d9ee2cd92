/*
 * Runs RFC 2217 over NetworkTransport through a TelnetCodec. negotiate starts a fresh codec,
 * offers Com Port Control and waits for a verdict, then sends the line settings; tryLine repeats
 * that settings step on an open connection within a new time bound. Whatever the codec produces is
 * flushed at once. Failures during open raise, while tryLine returns the reason as text.
 */
#include "platform/comm/Rfc2217Transport.h"

#include <string>
#include <string_view>

#include "platform/comm/Errors.h"

namespace comm {
void Rfc2217Transport::flush() {
    // This avoids sending an empty write when the codec has nothing queued.
    if (!codec_.HasOutput()) return;
    send(codec_.TakeOutput());
}

void Rfc2217Transport::decode(std::string_view wire, std::string& data) {
    codec_.Decode(wire, data);
    // Answers to the server's negotiation go out at once, in whatever call read it.
    flush();
}

std::string Rfc2217Transport::encode(std::string_view data) {
    return TelnetCodec::Encode(data);
}

QString Rfc2217Transport::setLine(const LineSettings& line, Clock::time_point deadline) {
    // The settings are sent only while the option stands agreed.
    if (codec_.ComPortControl() != TelnetCodec::Agreement::Agreed)
        return QStringLiteral("the server no longer accepts Com Port Control");
    codec_.RequestLine(line);
    flush();
    // The wait ends when the reply is no longer Waiting, or at the deadline; on timeout, the
    // message names the values the server left unanswered.
    if (!waitFor([&] { return codec_.LineReply() != TelnetCodec::Reply::Waiting; }, deadline))
        return stalled(QStringLiteral("did not confirm ") +
                       QString::fromStdString(codec_.Unanswered()));
    if (codec_.LineReply() == TelnetCodec::Reply::Refused)
        return QString::fromStdString(codec_.Refusal());
    return {};
}

void Rfc2217Transport::negotiate(const TransportConfig& config, Clock::time_point deadline) {
    // Each open starts from a new codec, so negotiation state from an earlier connection does not
    // carry over.
    codec_ = TelnetCodec();
    codec_.Start();
    flush();
    const auto open = QStringLiteral("open");
    if (!waitFor([&] { return codec_.ComPortControl() != TelnetCodec::Agreement::Pending; },
                 deadline))
        Raise(failure(
            open, stalled(QStringLiteral("did not answer the Com Port Control (RFC 2217) offer")) +
                      QStringLiteral(" (for a raw TCP port use socket://)")));
    if (codec_.ComPortControl() == TelnetCodec::Agreement::Refused)
        Raise(failure(open, QStringLiteral("the server refused Com Port Control (RFC 2217); for "
                                           "a raw TCP port use socket://")));
    if (const QString why = setLine(config.line, deadline); !why.isEmpty())
        Raise(failure(open, why));
}

QString Rfc2217Transport::tryLine(const LineSettings& line) {
    const Blocking blocking(*this);
    // The deadline is kNetworkOpenBound counted from this call.
    return setLine(line, Clock::now() + kNetworkOpenBound);
}

}  // namespace comm
