/*
 * Runs one TCP connection as a Transport: open() resolves the host, tries its addresses, then lets
 * a subclass negotiate, all within kNetworkOpenBound. pump() passes socket bytes through decode()
 * into received_, which read() empties, and write() sends through encode(). open_ says whether the
 * line is usable; drop() clears it when the connection ends, and the Blocking count decides
 * whether lost() is emitted at once or queued.
 */
#include "platform/comm/NetworkTransport.h"

#include <QNetworkProxy>

#include "platform/comm/Errors.h"
#include "platform/comm/HostLookup.h"
#include "platform/comm/Tcp.h"

namespace comm {
namespace {

// What Qt hands over, for as long as the array lives.
std::string_view View(const QByteArray& bytes) {
    // No copy: the view is valid only while the array lives, which for readAll()'s temporary is
    // the whole decode() call.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Zero means the deadline has passed; the result is never negative, as a wait of -1 in Qt means no
// limit.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

NetworkTransport::NetworkTransport(QString device, Endpoint endpoint)
    : Transport(std::move(device)), endpoint_(std::move(endpoint)) {
    // Only the host the user named is ever contacted, whatever proxy the environment sets.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QTcpSocket::readyRead, this, &NetworkTransport::pump);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &NetworkTransport::onError);
    connect(&socket_, &QTcpSocket::disconnected, this, &NetworkTransport::drop);
}

NetworkTransport::~NetworkTransport() {
    // Detached first so abort() in closeNow() reaches no slot of an object being destroyed.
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
    const HostAddresses host = LookUpHost(endpoint_.host, deadline, kNetworkOpenBound);
    // A name that does not resolve, or resolves to nothing, fails before any connection is tried.
    if (host.addresses.isEmpty()) {
        problem = host.problem;
        raise(host.why);
    }

    QString why;
    // Addresses are tried in order against the one deadline: a refusal moves on at once, a silent
    // address uses up time the others then lack; why keeps only the last failure.
    for (const QHostAddress& address : host.addresses) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        socket_.connectToHost(address, endpoint_.port);
        if (socket_.waitForConnected(left)) {
            // Turns off Nagle's delay so short writes leave at once.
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
                          .arg(at, InSeconds(kNetworkOpenBound));
                problem = OpenProblem::NoAnswer;
                break;
            default:
                why = QStringLiteral("cannot connect to %1: %2").arg(at, socket_.errorString());
                problem = OpenProblem::Other;
                break;
        }
        socket_.abort();
    }
    // Empty when the deadline passed before any address was tried.
    if (why.isEmpty()) {
        why = QStringLiteral("no answer from %1 within %2")
                  .arg(Quoted(endpoint_.host), InSeconds(kNetworkOpenBound));
        problem = OpenProblem::NoAnswer;
    }
    raise(why);
}

void NetworkTransport::open(const TransportConfig& config) {
    if (open_) return;
    const Blocking blocking(*this);
    // One deadline covers lookup, connection and negotiation together.
    const auto deadline = Clock::now() + kNetworkOpenBound;
    received_.clear();
    dropReason_.clear();
    connectTo(deadline);
    // Set before negotiating: send(), pump() and waitFor() do nothing while closed.
    open_ = true;
    try {
        negotiate(config, deadline);
    } catch (...) {
        closeNow();
        throw;
    }
    // A drop during negotiation that negotiate() did not raise for still fails the open, with
    // drop()'s reason.
    if (!open_) Raise(failure(QStringLiteral("open"), dropReason_));
    line_ = config.line;
    // What came while negotiating was read inside this call, where nobody listened yet.
    if (!received_.empty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again: by the time this runs the port may have closed or been read
                // empty.
                if (open_ && !received_.empty()) emit readyRead();
            },
            Qt::QueuedConnection);
}

// The raw stream needs no negotiation and passes bytes through unchanged.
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
    // Protocol bytes that decode to nothing wake no reader.
    if (received_.size() > before) emit readyRead();
}

bool NetworkTransport::waitFor(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        pump();
        // Data already pending is taken first, so a condition already met returns without waiting.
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
    return QStringLiteral("the server %1 within %2").arg(didNot, InSeconds(kNetworkOpenBound));
}

void NetworkTransport::onError(QAbstractSocket::SocketError error) {
    // A waitFor... that times out reports it as an error; the connection is fine.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError)
        return;
    // Recorded only while open; connectTo() words its own failures.
    if (open_)
        dropReason_ = error == QAbstractSocket::RemoteHostClosedError
                          ? QStringLiteral("the server closed the connection")
                          : QStringLiteral("the connection failed: %1").arg(socket_.errorString());
    // Only an error that left the socket unconnected ends the transport.
    if (socket_.state() == QAbstractSocket::UnconnectedState) drop();
}

void NetworkTransport::drop() {
    if (!open_) return;
    if (dropReason_.isEmpty()) dropReason_ = QStringLiteral("the server closed the connection");
    open_ = false;
    // The last bytes before the end are still the user's data; they stay readable.
    if (socket_.bytesAvailable() > 0) decode(View(socket_.readAll()), received_);
    socket_.abort();
    // Inside a blocking call that call reports the failure, so lost() waits for the event loop,
    // with the reason copied as a later open() clears dropReason_.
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
    // Flushing and waiting for the server's end share this deadline; with a bound of 0 both loops
    // are skipped and the socket aborted at once.
    const auto deadline = Clock::now() + drainBound;
    while (open_ && socket_.bytesToWrite() > 0) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !socket_.waitForBytesWritten(left)) break;
    }
    // A drop while flushing has already aborted the socket.
    if (!open_) return;
    open_ = false;
    // What the kernel holds still goes out, and the server ends the connection once it has
    // read it all. Until then what it sends is read and let go: closing with received bytes
    // unread would reset the connection, and a reset throws away what the server has not
    // read yet. What has not left when the bound passes is dropped by abort().
    EndSending(socket_);
    while (socket_.state() == QAbstractSocket::ConnectedState) {
        socket_.readAll();
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !socket_.waitForReadyRead(left)) break;
    }
    socket_.abort();
    received_.clear();
}

void NetworkTransport::write(std::string_view bytes) {
    if (bytes.empty()) return;
    // Says why the connection ended, or "not connected" when no reason was recorded.
    if (!open_)
        Raise(failure(QStringLiteral("write to"),
                      dropReason_.isEmpty() ? QStringLiteral("not connected") : dropReason_));
    const std::string wire = encode(bytes);
    // A count short of the full size means the socket failed to take the data.
    if (socket_.write(wire.data(), static_cast<qint64>(wire.size())) !=
        static_cast<qint64>(wire.size()))
        Raise(failure(QStringLiteral("write to"), socket_.errorString()));
}

std::string NetworkTransport::read(qint64 maxBytes) {
    // Takes only decoded data gathered by pump() and drop(), never straight from the socket.
    return TakeFront(received_, maxBytes);
}

}  // namespace comm
