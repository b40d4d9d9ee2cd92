// Closing a port gives what is still queued to send up to the drain bound to leave: a long
// send followed at once by "Durdur" reaches the device whole, its tail included. The server
// reads on a thread of its own, so nothing but the control's own draining decides what
// arrives.
#include <string>

#include "tests/comm/ControlFixture.h"
#include "tests/comm/RemoteServers.h"

namespace {

using commtest::ScopedEnv;
using commtest::TelnetServer;

// Every byte value, 255 (Telnet's escape) among them.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return data;
}

std::string Doubled255(const std::string& data) {
    std::string wire;
    for (char c : data) {
        wire += c;
        if (c == '\xff') wire += c;
    }
    return wire;
}

struct DrainRow {
    const char* name;
    const char* scheme;
    // rfc2217:// needs a server that agrees to Com Port Control; Silent sends nothing back,
    // as a device that only listens, Talks sends while it reads.
    TelnetServer::Behaviour server;
    bool telnet;  // the bytes go on the wire with 255 doubled
};

void PrintTo(const DrainRow& row, std::ostream* os) {
    *os << row.name;
}

class RemoteClose : public commtest::ControlTest, public testing::WithParamInterface<DrainRow> {};

TEST_P(RemoteClose, ALongSendQueuedAtCloseArrivesWhole) {
    const DrainRow& row = GetParam();
    TelnetServer server(row.server);
    const ScopedEnv env("SERIPORT_COM1",
                        std::string(row.scheme) + "127.0.0.1:" + std::to_string(server.Port()));
    SetPortOpen(true);
    // Many sends, as many lines of "Data Gönder": each is a piece of its own in the queue.
    constexpr std::size_t kPieces = 64, kPiece = 16 * 1024;
    const std::string data = Pattern(kPieces * kPiece);
    for (std::size_t i = 0; i < kPieces; ++i) Output(data.substr(i * kPiece, kPiece));
    SetPortOpen(false);
    EXPECT_FALSE(PortOpen());

    const std::string wire = row.telnet ? Doubled255(data) : data;
    std::string received;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            received = server.Received();
            return received.size() >= wire.size() && received.ends_with(wire);
        },
        10000))
        << "the server got " << received.size() << " bytes of the " << wire.size() << " sent";
}

INSTANTIATE_TEST_SUITE_P(
    Remote, RemoteClose,
    testing::Values(
        DrainRow{"Rfc2217", "rfc2217://", TelnetServer::Behaviour::Agree, true},
        DrainRow{"Socket", "socket://", TelnetServer::Behaviour::Silent, false},
        // Closing with received bytes unread resets the connection, and a reset
        // throws away what the server had not read yet.
        DrainRow{"Rfc2217WhileTheDeviceTalks", "rfc2217://", TelnetServer::Behaviour::Talks, true},
        DrainRow{"SocketWhileTheDeviceTalks", "socket://", TelnetServer::Behaviour::Talks, false}),
    [](const testing::TestParamInfo<DrainRow>& info) { return info.param.name; });

}  // namespace
