// A serial port on another machine, behind a serial-to-network server (ser2net, a console
// server), over one TCP connection to the host and port the user named and nothing else:
//
//   rfc2217://HOST:PORT   Telnet with Com Port Control (RFC 2217): the settings go to the
//                         server, which sets the real line (Rfc2217Transport)
//   socket://HOST:PORT    the raw byte stream; the server's line is set at the server
//                         (SocketTransport)
//
// HOST is a name, an IPv4 address or an IPv6 address in brackets ([::1]:4001). Opening
// blocks, like opening a local device, and gives up after kNetworkOpenBound whatever the
// reason: a host that does not answer, a refused connection, a name that does not resolve,
// a server that does not negotiate. The connection dropping while open is like an adapter
// pulled: the transport closes itself and emits lost().
#pragma once

#include <QTcpSocket>
#include <chrono>
#include <functional>

#include "platform/comm/Endpoint.h"
#include "platform/comm/ServerReturn.h"
#include "platform/comm/Transport.h"

namespace comm {

class NetworkTransport : public Transport {
    Q_OBJECT

  public:
    ~NetworkTransport() override;

    void open(const TransportConfig& config) override;
    void close(std::chrono::milliseconds drainBound) override;
    bool isOpen() const override { return open_; }
    void write(std::string_view bytes) override;
    std::string read(qint64 maxBytes) override;
    qint64 bytesAvailable() const override { return static_cast<qint64>(received_.size()); }
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    std::unique_ptr<DeviceReturn> awaitReturn() const override {
        return std::make_unique<ServerReturn>(endpoint_.host, endpoint_.port);
    }

  protected:
    using Clock = std::chrono::steady_clock;

    NetworkTransport(QString device, Endpoint endpoint);

    // Runs once connected, before open() returns; raising fails the open.
    virtual void negotiate(const TransportConfig& config, Clock::time_point deadline);
    // Turns bytes off the wire into data, appended to `data`.
    virtual void decode(std::string_view wire, std::string& data);
    virtual std::string encode(std::string_view data);

    // Protocol bytes, as they go on the wire.
    void send(std::string_view wire);
    // Reads as the server sends until `done` holds. False when the deadline passed or the
    // connection closed first.
    bool waitFor(const std::function<bool()>& done, Clock::time_point deadline);
    // Why a waitFor gave up: the connection's end, or "the server <didNot> within 3 s".
    QString stalled(const QString& didNot) const;
    void closeNow() override;

    // Marks a call that blocks (open, a change of settings, close): a drop inside it is
    // reported by the call, and lost() only once the event loop runs again.
    class Blocking {
      public:
        explicit Blocking(NetworkTransport& transport) : transport_(transport) {
            ++transport_.blocking_;
        }
        ~Blocking() { --transport_.blocking_; }
        Blocking(const Blocking&) = delete;
        Blocking& operator=(const Blocking&) = delete;

      private:
        NetworkTransport& transport_;
    };

  private:
    void connectTo(Clock::time_point deadline);
    void pump();
    void onError(QAbstractSocket::SocketError error);
    void drop();

    QTcpSocket socket_;
    Endpoint endpoint_;
    std::string received_;
    QString dropReason_;
    bool open_ = false;
    int blocking_ = 0;
};

}  // namespace comm
