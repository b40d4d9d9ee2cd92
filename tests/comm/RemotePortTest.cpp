// Ports on another machine, rfc2217:// and socket://, through the control as the window
// uses it: against a real ser2net serving a pseudo-terminal the test holds, for what only a
// raw port does (what every kind of port does is LinkContractTest.cpp), against a small
// RFC 2217 server for what ser2net never does (refuse, keep other values, stay silent), and
// against ports that refuse or never answer.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <regex>

#include "platform/comm/CreateTransport.h"
#include "platform/comm/RemoteTransports.h"
#include "platform/comm/Transport.h"
#include "tests/comm/ControlFixture.h"
#include "tests/comm/RemoteServers.h"
#include "tests/support/Pty.h"

namespace {

using commtest::AllByteValues;
using commtest::ErrorOf;
using commtest::ScopedEnv;
using commtest::Ser2net;
using commtest::TelnetServer;
using namespace std::chrono_literals;

// The test holds the pty master, so what the remote server wrote to the slave device is read back
// through ReadFromMaster.
class RemoteTest : public commtest::ControlTest {
  protected:
    std::string ReadFromMaster(std::size_t count) { return commtest::ReadFromMaster(pty, count); }
    support::Pty pty;
};

// ser2net's raw mode: the bytes as they are, no Telnet, nothing about the line.
class Ser2netRawTest : public RemoteTest {
  protected:
    // Members are built in declaration order: pty from the base comes first, so server can take
    // its slave path, and env can then read the server's URL.
    Ser2net server{pty.SlavePath(), Ser2net::Mode::Raw};
    ScopedEnv env{"SERIPORT_COM1", server.Url()};
};

// Settings are accepted and stored both before and while open, yet in raw mode the line is never
// changed.
TEST_F(Ser2netRawTest, SettingsAreKeptAndSentNowhere) {
    SetSettings(u"28800,n,8,2");
    SetPortOpen(true);
    SetSettings(u"115200,e,7,1");
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"115200,e,7,1");
    EXPECT_TRUE(PortOpen());
    // The line stays as ser2net's configuration set it; the bytes pass meanwhile.
    Output("ping");
    EXPECT_EQ(ReadFromMaster(4), "ping");
    // The rate and stop bits read on the pty are ser2net's own, 9600 and one stop bit, not the
    // 28800 or 115200 that were set.
    EXPECT_EQ(pty.ReadLine().outputRate, 9600u);
    EXPECT_FALSE(pty.ReadLine().twoStopBits);
}

// ---- a scripted RFC 2217 server

class ScriptedTest : public commtest::ControlTest {
  protected:
    // Builds the server before SERIPORT_COM1 is pointed at its URL, so a test must call this
    // before it opens the port.
    void Serve(TelnetServer::Behaviour behaviour) {
        server = std::make_unique<TelnetServer>(behaviour);
        env = std::make_unique<ScopedEnv>("SERIPORT_COM1", server->Url());
    }
    // Builds the expected error text; for example, Failure("open", "x") gives "Cannot open "
    // followed by the server's URL, ": " and "x".
    std::string Failure(const std::string& doing, const std::string& why) {
        return "Cannot " + doing + " " + server->Url() + ": " + why;
    }
    // Returns the last count recorded commands, or all of them when fewer were recorded; the min
    // keeps the start iterator from going before begin. With 6 recorded and count 4, entries 2 to
    // 5 are returned.
    std::vector<std::string> LastCommands(std::size_t count) {
        const auto all = server->Commands();
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }

    std::unique_ptr<TelnetServer> server;
    std::unique_ptr<ScopedEnv> env;
};

using Commands = std::vector<std::string>;

TEST_F(ScriptedTest, OpenOffersTheOptionsThenSendsTheLineAndDataIsEscaped) {
    Serve(TelnetServer::Behaviour::Agree);
    SetSettings(u"28800,o,6,2");
    SetPortOpen(true);
    // Each entry is an RFC 2217 command number and its value, in the order sent: baud rate (1),
    // data size (2), parity (3, where 2 is odd) and stop size (4).
    EXPECT_EQ(server->Commands(), (Commands{"1 28800", "2 6", "3 2", "4 2"}));
    // The first 15 bytes the server receives must match these offers exactly and in this order;
    // the length is given because the literal holds zero bytes.
    const std::string offers("\xff\xfb\x2c\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03", 15);
    EXPECT_EQ(server->Received().substr(0, offers.size()), offers);
    // The literal is split so that \xff and b are not read as one hex escape. In Telnet a data
    // byte 0xff must be sent twice, so the server must end up with a, two 0xff bytes and b.
    Output(
        "a\xff"
        "b");
    // The data reaches the server asynchronously, so the check polls for up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return server->Received().ends_with(
                std::string("a\xff\xff"
                            "b"));
        },
        5000));
}

TEST_F(ScriptedTest, ServerRefusingComPortControlFailsTheOpen) {
    Serve(TelnetServer::Behaviour::RefuseComPort);
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }),
              Failure("open",
                      "the server refused Com Port Control (RFC 2217); for a raw TCP port use "
                      "socket://"));
    EXPECT_FALSE(PortOpen());
}

// A server that never answers the offer fails the open with the 3 s bound named in the message.
TEST_F(ScriptedTest, SilentServerFailsTheOpenWithinTheBound) {
    Serve(TelnetServer::Behaviour::Silent);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }),
              Failure("open",
                      "the server did not answer the Com Port Control (RFC 2217) offer within 3 s "
                      "(for a raw TCP port use socket://)"));
    // The bound is 3 s; this only catches an open that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(PortOpen());
}

// When the server answers with 8 data bits where 7 were asked, the open fails and the port stays
// closed.
TEST_F(ScriptedTest, ValueTheServerCannotDoFailsTheOpen) {
    Serve(TelnetServer::Behaviour::KeepsEightDataBits);
    SetSettings(u"9600,n,7,1");
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }),
              Failure("open", "the server refused 7 data bits (it set 8)"));
    EXPECT_FALSE(PortOpen());
}

// With the same server, a change that it refuses leaves the port open and the Settings property
// unchanged.
TEST_F(ScriptedTest, RefusedChangeLeavesThePortOpenOnItsPreviousLine) {
    Serve(TelnetServer::Behaviour::KeepsEightDataBits);
    SetSettings(u"4800,n,8,1");
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"9600,e,7,2"); }),
              Failure("apply 9600,e,7,2 to", "the server refused 7 data bits (it set 8)"));
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"4800,n,8,1");
    // The server was given the previous line back.
    EXPECT_EQ(LastCommands(4), (Commands{"1 4800", "2 8", "3 1", "4 1"}));
    // A change the server accepts still works afterwards.
    SetSettings(u"19200,n,8,1");
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"19200,n,8,1");
}

// Once the port is open this server keeps 300 baud, so both the requested line and the restore of
// the previous one are refused. The port closes, and Settings keeps the value it had before the
// change.
TEST_F(ScriptedTest, ChangeRefusedWithThePreviousLineRefusedTooClosesThePort) {
    Serve(TelnetServer::Behaviour::RateStuckAfterOpen);
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"19200,n,8,1"); }),
              Failure("apply 19200,n,8,1 to",
                      "the server refused 19200 baud (it set 300); the port was closed"));
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"9600,n,8,1");
}

// ---- ports that cannot be reached

class Unreachable : public commtest::ControlTest, public testing::WithParamInterface<const char*> {
  protected:
    // Puts the scheme parameter before hostPort and keeps the result in url, so that tests can
    // build the expected message. SERIPORT_COM1 is set only for this call, and the port must end
    // up closed.
    std::string OpenError(const std::string& hostPort) {
        url = GetParam() + hostPort;
        const ScopedEnv env("SERIPORT_COM1", url);
        const auto start = std::chrono::steady_clock::now();
        std::string error = ErrorOf([&] { SetPortOpen(true); });
        // The bound is 3 s; this only catches an open that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_FALSE(PortOpen());
        return error;
    }
    std::string url;
};

TEST_P(Unreachable, RefusedConnectionSaysSo) {
    // The expected message says that nothing accepts connections on the port FreePort returns.
    const std::string port = std::to_string(commtest::FreePort());
    const std::string error = OpenError("127.0.0.1:" + port);
    EXPECT_EQ(error, "Cannot open " + url +
                         ": connection refused: nothing accepts connections on 127.0.0.1 port " +
                         port);
}

TEST_P(Unreachable, UnknownHostNameSaysSo) {
    // The .invalid top-level domain is reserved and never resolves, so the only open question is
    // which lookup failure the resolver reports.
    const std::string error = OpenError("nonexistent.invalid:4001");
    // Whether the resolver says "no such name" or cannot ask anyone depends on the network;
    // either way the message names the host and the lookup.
    EXPECT_TRUE(
        std::regex_match(error, std::regex("Cannot open " + std::string(GetParam()) +
                                           "nonexistent\\.invalid:4001: (unknown host name|cannot "
                                           "look up the host name|looking up the host name) "
                                           "'nonexistent\\.invalid'.*")))
        << error;
}

TEST_P(Unreachable, HostThatDoesNotAnswerFailsWithinTheBound) {
    // The expected error for Sink's port is the 3 s no-answer message, not a refusal.
    const commtest::Sink sink;
    const std::string port = std::to_string(sink.Port());
    const std::string error = OpenError("127.0.0.1:" + port);
    EXPECT_EQ(error,
              "Cannot open " + url + ": no answer from 127.0.0.1 port " + port + " within 3 s");
}

// Test names may hold only letters, digits and underscores, so each scheme is given a plain suffix
// instead of its own text.
INSTANTIATE_TEST_SUITE_P(Remote, Unreachable, testing::Values("rfc2217://", "socket://"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).starts_with("rfc") ? "Rfc2217"
                                                                               : "Socket";
                         });

// ---- what the user may write

struct MalformedRow {
    // The name is the test's suffix, the device is the value of SERIPORT_COM1, and why is the text
    // expected after "Cannot open <device>: ".
    const char* name;
    const char* device;
    const char* why;
};

class MalformedDevice : public commtest::ControlTest,
                        public testing::WithParamInterface<MalformedRow> {};

TEST_P(MalformedDevice, IsRefusedBeforeAnythingIsContacted) {
    const MalformedRow& row = GetParam();
    const ScopedEnv env("SERIPORT_COM1", row.device);
    EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }),
              std::string("Cannot open ") + row.device + ": " + row.why);
    EXPECT_FALSE(PortOpen());
}

#define FORM(scheme)                                                     \
    " (expected " scheme                                                 \
    "HOST:PORT, the host a name, an IPv4 address or an IPv6 address in " \
    "brackets)"

// Each row's name becomes its test's suffix through the last argument.
INSTANTIATE_TEST_SUITE_P(
    Remote, MalformedDevice,
    testing::Values(
        MalformedRow{"Nothing", "rfc2217://", "no host and port" FORM("rfc2217://")},
        MalformedRow{"NoPort", "rfc2217://serial-server",
                     "no port after the host" FORM("rfc2217://")},
        MalformedRow{"EmptyPort",
                     "socket://serial-server:", "no port after the host" FORM("socket://")},
        MalformedRow{"NoHost", "socket://:4001", "no host before the port" FORM("socket://")},
        MalformedRow{"PortZero", "rfc2217://host:0", "port '0' is not a number from 1 to 65535"},
        MalformedRow{"PortTooLarge", "rfc2217://host:65536",
                     "port '65536' is not a number from 1 to 65535"},
        MalformedRow{"PortHuge", "rfc2217://host:99999999999999999999",
                     "port '99999999999999999999' is not a number from 1 to 65535"},
        MalformedRow{"PortNotANumber", "rfc2217://host:telnet",
                     "port 'telnet' is not a number from 1 to 65535"},
        MalformedRow{"PortWithSign", "socket://host:+4001",
                     "port '+4001' is not a number from 1 to 65535"},
        MalformedRow{"Path", "socket://host:4001/ttyS0",
                     "port '4001/ttyS0' is not a number from 1 to 65535"},
        MalformedRow{"UserInfo", "rfc2217://me@host:4001",
                     "'me@host' is not a host name or address"},
        MalformedRow{"Blank", "rfc2217://my host:4001", "'my host' is not a host name or address"},
        MalformedRow{"BareIpv6", "rfc2217://::1:4001",
                     "an IPv6 address goes in brackets, as in rfc2217://[::1]:4001"},
        MalformedRow{"UnclosedBracket", "rfc2217://[::1:4001",
                     "no ']' after the IPv6 address" FORM("rfc2217://")},
        MalformedRow{"Ipv4InBrackets", "socket://[127.0.0.1]:4001",
                     "'127.0.0.1' is not an IPv6 address"},
        MalformedRow{"NoColonAfterBracket", "socket://[::1]4001",
                     "no port after the address" FORM("socket://")}),
    [](const testing::TestParamInfo<MalformedRow>& info) { return info.param.name; });

// The well-formed devices of tests/comm/EndpointTest.cpp each make a transport, through the
// network module.
TEST(WellFormedDevice, MakesATransport) {
    // These include a port written with leading zeros, an IPv6 zone after %, and a host with an
    // underscore. The check is only that making a transport does not throw.
    for (const char* device : {"rfc2217://192.168.1.20:4001", "rfc2217://lab-rack.example.org:1",
                               "socket://localhost:65535", "socket://[::1]:2000",
                               "rfc2217://[fe80::1%eth0]:7000", "socket://pi_4:0023"})
        EXPECT_NO_THROW(comm::CreateTransport(QString::fromLatin1(device))) << device;
}

// ---- socket:// against a server in this process

class InProcessTest : public commtest::ControlTest {
  protected:
    // Opens port 1 on `address` and returns the server's side of the connection.
    QTcpSocket* Connect(const QHostAddress& address, const std::string& url) {
        // Listening on port 0 takes any free port, and serverPort reports which one it is. The URL
        // can therefore be set only after listen succeeds.
        if (!listener.listen(address, 0)) return nullptr;
        env = std::make_unique<ScopedEnv>("SERIPORT_COM1",
                                          url + ":" + std::to_string(listener.serverPort()));
        SetPortOpen(true);
        // Returns nullptr if listening failed or no connection arrived within 5 s, which the
        // callers assert against.
        if (!QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, 5000))
            return nullptr;
        return listener.nextPendingConnection();
    }

    QTcpServer listener;
    std::unique_ptr<ScopedEnv> env;
};

TEST_F(InProcessTest, Ipv6AddressInBrackets) {
    // The probe only tests whether an IPv6 loopback can be listened on, so the test is skipped
    // rather than failed on a system without one.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 loopback here";
    probe.close();
    QTcpSocket* peer = Connect(QHostAddress::LocalHostIPv6, "socket://[::1]");
    ASSERT_NE(peer, nullptr);
    Output(AllByteValues());
    QByteArray got;
    // Waits until at least 256 bytes have come, since reads can return them in several pieces.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            got += peer->readAll();
            return got.size() >= 256;
        },
        5000));
    EXPECT_EQ(got.toStdString(), AllByteValues());
}

TEST_F(InProcessTest, LastBytesBeforeTheServerClosesAreStillOffered) {
    QTcpSocket* peer = Connect(QHostAddress::LocalHost, "socket://127.0.0.1");
    ASSERT_NE(peer, nullptr);
    std::string received;
    onComm = [&] { received += Input(); };
    // The server writes and then disconnects at once, yet the bytes are still passed to the
    // handler.
    peer->write("last words");
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received == "last words"; }, 5000)) << received;
    // The server still listens: the port connects again by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, 5000));
    EXPECT_TRUE(PortOpen());
}

}  // namespace

// The network code is a module loaded on the first remote open; without it a remote port
// fails to open like any other port, saying why, and local ports are untouched.
class WithoutTheNetworkModule : public commtest::ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Points the module loader at a path with no file, so any remote open has to fail while
        // loading it.
        comm::UseRemoteModule(QStringLiteral("/nonexistent/seriport-remote.so"));
    }
    // Calls UseRemoteModule again with an empty QString after each test.
    void TearDown() override { comm::UseRemoteModule(QString()); }
};

TEST_F(WithoutTheNetworkModule, ARemoteOpenFailsWithTheReason) {
    for (const char* device : {"socket://127.0.0.1:1", "rfc2217://127.0.0.1:1"}) {
        ScopedEnv env("SERIPORT_COM1", device);
        // ADD_FAILURE is reached only if the open did not throw, and the catch checks that the
        // message names both the device and the module.
        try {
            SetPortOpen(true);
            ADD_FAILURE() << device << " opened without the network module";
        } catch (const EOleException& error) {
            const std::string message = error.Message().ToUtf8();
            EXPECT_NE(message.find(std::string("Cannot open ") + device), std::string::npos)
                << message;
            EXPECT_NE(message.find("network module cannot be loaded"), std::string::npos)
                << message;
        }
        EXPECT_FALSE(PortOpen());
    }
    ScopedEnv loop("SERIPORT_COM1", "loop://");
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
}
