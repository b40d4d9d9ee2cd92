#include "platform/comm/NetworkTransport.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#if __has_include(<netinet/tcp.h>)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "platform/comm/Errors.h"

namespace comm {
namespace {

// What Qt hands over, for as long as the array lives.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

QString Seconds(std::chrono::milliseconds bound) {
    return QString::number(bound.count() / 1000.0) + QStringLiteral(" s");
}

// A piece of what the user typed, as it may appear inside a message.
QString Quoted(QStringView text) {
    constexpr qsizetype kShown = 40;
    QString shown;
    for (qsizetype i = 0; i < text.size() && i < kShown; ++i)
        shown += text[i] < u' ' || text[i] == u'\x7f' ? QChar(u'?') : text[i];
    if (text.size() > kShown) shown += QStringLiteral("...");
    return QStringLiteral("'%1'").arg(shown);
}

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

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QHostInfo info;
};

// The system's resolver has no timeout of its own (a dead name server holds it for many
// seconds), so it runs on a thread of its own and is given up on at the deadline; the
// thread then ends by itself when the resolver returns.
QList<QHostAddress> Resolve(const QString& host, std::chrono::steady_clock::time_point deadline,
                            QString& why, OpenProblem& problem) {
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->info = std::move(info);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        why = QStringLiteral("looking up the host name %1 took longer than %2")
                  .arg(Quoted(host), Seconds(kNetworkOpenBound));
        problem = OpenProblem::NoAnswer;
        return {};
    }
    const QHostInfo& info = lookup->info;
    // A name no one knows and a name no one could be asked about call for the same check.
    problem = OpenProblem::UnknownHost;
    if (info.error() == QHostInfo::HostNotFound) {
        why = QStringLiteral("unknown host name %1").arg(Quoted(host));
        return {};
    }
    if (info.error() != QHostInfo::NoError) {
        why = QStringLiteral("cannot look up the host name %1: %2")
                  .arg(Quoted(host), info.errorString());
        return {};
    }
    if (info.addresses().isEmpty())
        why = QStringLiteral("the host name %1 has no address").arg(Quoted(host));
    return info.addresses();
}

// A connection that dies silently (a cable pulled between here and the server, the server
// powered off) shows up only when the kernel probes it; without these settings that is
// after two hours. The probes cost nothing here: the kernel sends them.
void KeepAlive(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    const int fd = static_cast<int>(socket.socketDescriptor());
    const int idle = 10, interval = 5, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

}  // namespace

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
        const QStringView address = rest.mid(1, close - 1);
        const QHostAddress parsed(address.toString());
        if (parsed.protocol() != QAbstractSocket::IPv6Protocol)
            malformed(QStringLiteral("%1 is not an IPv6 address").arg(Quoted(address)));
        const QStringView after = rest.mid(close + 1);
        if (!after.startsWith(u':')) malformed(QStringLiteral("no port after the address") + form);
        endpoint.host = address.toString();
        portText = after.mid(1);
    } else {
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

NetworkTransport::NetworkTransport(QString device, Endpoint endpoint)
    : Transport(std::move(device)), endpoint_(std::move(endpoint)) {
    // Only the host the user named is ever contacted, whatever proxy the environment sets.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QTcpSocket::readyRead, this, &NetworkTransport::pump);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &NetworkTransport::onError);
    connect(&socket_, &QTcpSocket::disconnected, this, &NetworkTransport::drop);
}

NetworkTransport::~NetworkTransport() {
    disconnect(&socket_, nullptr, this, nullptr);
    closeNow();
}

void NetworkTransport::connectTo(Clock::time_point deadline) {
    OpenProblem problem = OpenProblem::Other;
    const auto raise = [&](const QString& why) {
        OpenFailure facts;
        facts.problem = problem;
        facts.device = device().toStdString();
        facts.node = QStringLiteral("%1:%2").arg(endpoint_.host).arg(endpoint_.port).toStdString();
        facts.detail = why.toStdString();
        Raise(failure(QStringLiteral("open"), why), std::move(facts));
    };
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(endpoint_.host)) {
        addresses.append(literal);
    } else {
        QString why;
        addresses = Resolve(endpoint_.host, deadline, why, problem);
        if (addresses.isEmpty()) raise(why);
    }

    QString why;
    for (const QHostAddress& address : addresses) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        socket_.connectToHost(address, endpoint_.port);
        if (socket_.waitForConnected(left)) {
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            KeepAlive(socket_);
            return;
        }
        const QString at = QStringLiteral("%1 port %2")
                               .arg(address.protocol() == QAbstractSocket::IPv6Protocol
                                        ? QStringLiteral("[%1]").arg(address.toString())
                                        : address.toString())
                               .arg(endpoint_.port);
        switch (socket_.error()) {
            case QAbstractSocket::ConnectionRefusedError:
                why =
                    QStringLiteral("connection refused: nothing accepts connections on %1").arg(at);
                problem = OpenProblem::Refused;
                break;
            case QAbstractSocket::SocketTimeoutError:
                why = QStringLiteral("no answer from %1 within %2")
                          .arg(at, Seconds(kNetworkOpenBound));
                problem = OpenProblem::NoAnswer;
                break;
            default:
                why = QStringLiteral("cannot connect to %1: %2").arg(at, socket_.errorString());
                problem = OpenProblem::Other;
                break;
        }
        socket_.abort();
    }
    if (why.isEmpty()) {
        why = QStringLiteral("no answer from %1 within %2")
                  .arg(Quoted(endpoint_.host), Seconds(kNetworkOpenBound));
        problem = OpenProblem::NoAnswer;
    }
    raise(why);
}

void NetworkTransport::open(const TransportConfig& config) {
    if (open_) return;
    const Blocking blocking(*this);
    const auto deadline = Clock::now() + kNetworkOpenBound;
    received_.clear();
    dropReason_.clear();
    connectTo(deadline);
    open_ = true;
    try {
        negotiate(config, deadline);
    } catch (...) {
        closeNow();
        throw;
    }
    if (!open_) Raise(failure(QStringLiteral("open"), dropReason_));
    line_ = config.line;
    // What came while negotiating was read inside this call, where nobody listened yet.
    if (!received_.empty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (open_ && !received_.empty()) emit readyRead();
            },
            Qt::QueuedConnection);
}

void NetworkTransport::negotiate(const TransportConfig&, Clock::time_point) {}

void NetworkTransport::decode(std::string_view wire, std::string& data) {
    data += wire;
}

std::string NetworkTransport::encode(std::string_view data) {
    return std::string(data);
}

void NetworkTransport::send(std::string_view wire) {
    if (open_ && !wire.empty()) socket_.write(wire.data(), static_cast<qint64>(wire.size()));
}

void NetworkTransport::pump() {
    if (!open_ || socket_.bytesAvailable() <= 0) return;
    const std::size_t before = received_.size();
    decode(View(socket_.readAll()), received_);
    if (received_.size() > before) emit readyRead();
}

bool NetworkTransport::waitFor(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        pump();
        if (done()) return true;
        if (!open_) return false;
        const int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        // Blocks on this socket alone (pending output goes out meanwhile); no other part of
        // the program runs while the control waits.
        socket_.waitForReadyRead(left);
    }
}

QString NetworkTransport::stalled(const QString& didNot) const {
    if (!open_) return dropReason_;
    return QStringLiteral("the server %1 within %2").arg(didNot, Seconds(kNetworkOpenBound));
}

void NetworkTransport::onError(QAbstractSocket::SocketError error) {
    // A waitFor... that times out reports it as an error; the connection is fine.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError)
        return;
    if (open_)
        dropReason_ = error == QAbstractSocket::RemoteHostClosedError
                          ? QStringLiteral("the server closed the connection")
                          : QStringLiteral("the connection failed: %1").arg(socket_.errorString());
    if (socket_.state() == QAbstractSocket::UnconnectedState) drop();
}

void NetworkTransport::drop() {
    if (!open_) return;
    if (dropReason_.isEmpty()) dropReason_ = QStringLiteral("the server closed the connection");
    open_ = false;
    // The last bytes before the end are still the user's data; they stay readable.
    if (socket_.bytesAvailable() > 0) decode(View(socket_.readAll()), received_);
    socket_.abort();
    if (blocking_ == 0) {
        emit lost(dropReason_);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, why = dropReason_] { emit lost(why); }, Qt::QueuedConnection);
}

void NetworkTransport::closeNow() {
    open_ = false;
    socket_.abort();
    received_.clear();
}

void NetworkTransport::close(std::chrono::milliseconds drainBound) {
    if (!open_) return;
    const Blocking blocking(*this);
    const auto deadline = Clock::now() + drainBound;
    while (open_ && socket_.bytesToWrite() > 0) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !socket_.waitForBytesWritten(left)) break;
    }
    if (!open_) return;
    open_ = false;
    // What the kernel holds still goes out after a graceful close; what did not leave within
    // the bound is dropped by abort().
    socket_.disconnectFromHost();
    socket_.abort();
    received_.clear();
}

void NetworkTransport::write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!open_)
        Raise(failure(QStringLiteral("write to"),
                      dropReason_.isEmpty() ? QStringLiteral("not connected") : dropReason_));
    const std::string wire = encode(bytes);
    if (socket_.write(wire.data(), static_cast<qint64>(wire.size())) !=
        static_cast<qint64>(wire.size()))
        Raise(failure(QStringLiteral("write to"), socket_.errorString()));
}

std::string NetworkTransport::read(qint64 maxBytes) {
    return TakeFront(received_, maxBytes);
}

}  // namespace comm
