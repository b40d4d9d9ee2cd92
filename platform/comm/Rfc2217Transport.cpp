#include "platform/comm/Rfc2217Transport.h"

#include <string>
#include <string_view>

#include "platform/comm/Errors.h"

namespace comm {
namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString Text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void Rfc2217Transport::flush() {
    if (!codec_.HasOutput()) return;
    const std::string out = codec_.TakeOutput();
    send(QByteArray(out.data(), static_cast<qsizetype>(out.size())));
}

void Rfc2217Transport::decode(const QByteArray& wire, QByteArray& data) {
    std::string decoded;
    codec_.Decode(View(wire), decoded);
    data.append(decoded.data(), static_cast<qsizetype>(decoded.size()));
    // Answers to the server's negotiation go out at once, in whatever call read it.
    flush();
}

QByteArray Rfc2217Transport::encode(const QByteArray& data) {
    const std::string wire = TelnetCodec::Encode(View(data));
    return QByteArray(wire.data(), static_cast<qsizetype>(wire.size()));
}

QString Rfc2217Transport::setLine(const LineSettings& line, Clock::time_point deadline) {
    if (codec_.ComPortControl() != TelnetCodec::Agreement::Agreed)
        return QStringLiteral("the server no longer accepts Com Port Control");
    codec_.RequestLine(line);
    flush();
    if (!waitFor([&] { return codec_.LineReply() != TelnetCodec::Reply::Waiting; }, deadline))
        return stalled(QStringLiteral("did not confirm ") +
                       QString::fromStdString(codec_.Unanswered()));
    if (codec_.LineReply() == TelnetCodec::Reply::Refused)
        return QString::fromStdString(codec_.Refusal());
    return {};
}

void Rfc2217Transport::negotiate(const TransportConfig& config, Clock::time_point deadline) {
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
    line_ = config.line;
}

void Rfc2217Transport::applySettings(const LineSettings& line) {
    if (!isOpen()) {
        line_ = line;
        return;
    }
    const Blocking blocking(*this);
    const QString why = setLine(line, Clock::now() + kNetworkOpenBound);
    if (why.isEmpty()) {
        line_ = line;
        return;
    }
    QString message = failure(QStringLiteral("apply %1 to").arg(Text(FormatSettings(line))), why);
    if (isOpen() && !setLine(line_, Clock::now() + kNetworkOpenBound).isEmpty()) {
        // Neither the new nor the old parameters hold: a port on parameters nobody chose
        // is worse than a closed one.
        shutDown();
        message += QStringLiteral("; the port was closed");
    }
    Raise(message);
}

}  // namespace comm
