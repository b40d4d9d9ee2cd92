// rfc2217://HOST:PORT: a serial port on another machine through a server that speaks
// Telnet Com Port Control (RFC 2217), such as ser2net's telnet(rfc2217) accepter. Opening
// negotiates the option and sends the rate, data bits, parity and stop bits; a change of
// settings while open is sent too. Either waits for the server to confirm every value: a
// server answers what it kept when it cannot do a value, and that is a refusal.
#pragma once

#include "platform/comm/NetworkTransport.h"
#include "platform/comm/TelnetCodec.h"

namespace comm {

class Rfc2217Transport final : public NetworkTransport {
    Q_OBJECT

  public:
    Rfc2217Transport(QString device, Endpoint endpoint)
        : NetworkTransport(std::move(device), std::move(endpoint)) {}

  protected:
    void negotiate(const TransportConfig& config, Clock::time_point deadline) override;
    void decode(std::string_view wire, std::string& data) override;
    std::string encode(std::string_view data) override;
    QString tryLine(const LineSettings& line) override;

  private:
    void flush();
    // Sends `line` and waits for the answers. Returns why it did not take, or an empty text.
    QString setLine(const LineSettings& line, Clock::time_point deadline);

    TelnetCodec codec_;
};

}  // namespace comm
