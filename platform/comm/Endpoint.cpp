/*
 * Parses the HOST:PORT part of a remote device name and quotes user text for messages.
 * ParseEndpoint takes the text after a scheme of the given length. It accepts a bracketed IPv6
 * address, or a host name or IPv4 address, followed by a decimal port. The first problem found
 * raises "Cannot open <device>: <why>".
 */
#include "platform/comm/Endpoint.h"

#include <QHostAddress>

#include "platform/comm/Transport.h"

namespace comm {
namespace {

// Allows only letters, digits, '-', '.' and '_', at most 253 characters; an IPv4 address passes
// because it is all digits and dots.
bool IsHostName(QStringView host) {
    if (host.isEmpty() || host.size() > 253) return false;
    for (QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

QString Quoted(QStringView text) {
    constexpr qsizetype kShown = 40;
    QString shown;
    for (qsizetype i = 0; i < text.size() && i < kShown; ++i)
        shown += text[i] < u' ' || text[i] == u'\x7f' ? QChar(u'?') : text[i];
    if (text.size() > kShown) shown += QStringLiteral("...");
    return QStringLiteral("'%1'").arg(shown);
}

Endpoint ParseEndpoint(const QString& device, qsizetype schemeLength) {
    const QString form = QStringLiteral(
                             " (expected %1HOST:PORT, the host a name, an IPv4 address or an IPv6 "
                             "address in brackets)")
                             .arg(device.left(schemeLength));
    auto malformed = [&](const QString& why) {
        Raise(QStringLiteral("Cannot open %1: %2").arg(device, why));
    };
    const QStringView rest = QStringView(device).mid(schemeLength);
    if (rest.isEmpty()) malformed(QStringLiteral("no host and port") + form);

    Endpoint endpoint;
    QStringView portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) malformed(QStringLiteral("no ']' after the IPv6 address") + form);
        // For "[::1]:4001", close is 4, the address is "::1" and the port text is "4001".
        const QStringView address = rest.mid(1, close - 1);
        const QHostAddress parsed(address.toString());
        if (parsed.protocol() != QAbstractSocket::IPv6Protocol)
            malformed(QStringLiteral("%1 is not an IPv6 address").arg(Quoted(address)));
        const QStringView after = rest.mid(close + 1);
        if (!after.startsWith(u':')) malformed(QStringLiteral("no port after the address") + form);
        endpoint.host = address.toString();
        portText = after.mid(1);
    } else {
        // The last colon splits host from port, so an unbracketed "::1:80" leaves colons in the
        // host and gets the bracket hint.
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0) malformed(QStringLiteral("no port after the host") + form);
        const QStringView host = rest.left(colon);
        if (host.contains(u':'))
            malformed(QStringLiteral("an IPv6 address goes in brackets, as in %1[::1]:4001")
                          .arg(device.left(schemeLength)));
        if (host.isEmpty()) malformed(QStringLiteral("no host before the port") + form);
        if (!IsHostName(host))
            malformed(QStringLiteral("%1 is not a host name or address").arg(Quoted(host)));
        endpoint.host = host.toString();
        portText = rest.mid(colon + 1);
    }

    if (portText.isEmpty()) malformed(QStringLiteral("no port after the host") + form);
    int port = 0;
    for (QChar c : portText) {
        // The check before each digit stops the accumulation before int can overflow; "70000"
        // reaches 70000 and fails the range check, and "0" fails as below 1.
        if (c < u'0' || c > u'9' || port > 65535) {
            port = -1;
            break;
        }
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > 65535)
        malformed(QStringLiteral("port %1 is not a number from 1 to 65535").arg(Quoted(portText)));
    endpoint.port = static_cast<quint16>(port);
    return endpoint;
}

}  // namespace comm
