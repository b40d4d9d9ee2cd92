// A device that goes away while open and comes back: the control waits for it with the port
// still open as the user sees it, and opens it again by itself with the same settings. The
// adapter is modelled the way udev shows one (tests/support/Adapter.h), a remote port by a
// real ser2net stopped and started again.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <chrono>
#include <stdexcept>

#include "tests/comm/ControlFixture.h"
#include "tests/comm/RemoteServers.h"
#include "tests/support/Adapter.h"

namespace {

using commtest::ErrorOf;
using commtest::ScopedEnv;
using commtest::Ser2net;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The tests run as root, for whom a node's mode means nothing. Without the capabilities to
// override it, this thread meets permission bits as any user does, until the object goes.
class PermissionBitsHold {
  public:
    PermissionBitsHold() {
        Get();
        const __u32 drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        saved_ = data_[0].effective;
        data_[0].effective &= ~drop;
        Set();
    }
    ~PermissionBitsHold() {
        data_[0].effective = saved_;
        Set();
    }

  private:
    void Get() {
        if (::syscall(SYS_capget, &header_, data_) != 0) throw std::runtime_error("capget");
    }
    void Set() {
        if (::syscall(SYS_capset, &header_, data_) != 0) throw std::runtime_error("capset");
    }
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[2]{};
    __u32 saved_ = 0;
};

class Reconnect : public commtest::ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        adapter.Plug();
        onComm = [this] { received += Input(); };
    }
    support::Pty& Far() { return adapter.Far(); }
    // Pulls the adapter and waits until the control has let go of its node.
    void Pull() {
        const std::string node = adapter.Node();
        adapter.Unplug();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !support::HeldHere(node); }, 5000))
            << "the control still holds " << node;
    }
    // Plugs it back and waits until the folder's change has reached this process, so that
    // anyone else watching it has been told as well.
    void PlugBack() {
        QFileSystemWatcher folder({scratch.filePath(QStringLiteral("serial"))});
        bool told = false;
        QObject::connect(&folder, &QFileSystemWatcher::directoryChanged, [&] { told = true; });
        adapter.Plug();
        ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 5000));
        Settle();
        Settle();
    }
    std::string SentToFar(std::size_t count) {
        std::string got;
        (void)QTest::qWaitFor(
            [&] {
                got += Far().ReadAvailable();
                return got.size() >= count;
            },
            5000);
        return got;
    }
    bool Receive(const std::string& bytes) {
        received.clear();
        if (Far().Write(bytes) != bytes.size()) return false;
        return QTest::qWaitFor([&] { return received == bytes; }, 5000);
    }

    QTemporaryDir scratch;
    support::Adapter adapter{scratch.path().toStdString()};
    ScopedEnv env{"SERIPORT_COM1", adapter.Path()};
    std::string received;
};

TEST_F(Reconnect, AReplugIsOpenedAgainWithinASecondAtTheChosenRateAndBytesPassBothWays) {
    SetSettings(u"28800,n,8,2");
    SetPortOpen(true);
    ASSERT_TRUE(Receive("last words"));
    ASSERT_NO_FATAL_FAILURE(Pull());
    EXPECT_TRUE(PortOpen());

    const auto plugged = Clock::now();
    adapter.Plug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Far().SlaveOpen(); }, 5000));
    EXPECT_LT(Clock::now() - plugged, 1s);
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(Far().ReadLine().outputRate, 28800u);
    EXPECT_TRUE(Far().ReadLine().twoStopBits);
    EXPECT_TRUE(Receive("hello again"));
    Output("and you");
    EXPECT_EQ(SentToFar(7), "and you");
}

TEST_F(Reconnect, PortOpenFalseWhileAwayEndsTheWait) {
    SetPortOpen(true);
    ASSERT_NO_FATAL_FAILURE(Pull());
    ASSERT_TRUE(PortOpen());
    SetPortOpen(false);
    EXPECT_FALSE(PortOpen());
    ASSERT_NO_FATAL_FAILURE(PlugBack());
    EXPECT_FALSE(Far().SlaveOpen());
    EXPECT_FALSE(PortOpen());
}

TEST_F(Reconnect, OutputWhileAwaySaysTheDeviceIsNotThereAndNothingIsSentLater) {
    SetPortOpen(true);
    ASSERT_NO_FATAL_FAILURE(Pull());
    EXPECT_EQ(ErrorOf([&] { Output("lost?"); }),
              "Cannot write to " + adapter.Path() +
                  ": the device is not there (the port opens it again once it is back)");
    EXPECT_EQ(Input(), "");
    adapter.Plug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Far().SlaveOpen(); }, 5000));
    Output("!");
    EXPECT_EQ(SentToFar(1), "!");
}

TEST_F(Reconnect, SettingsPutWhileAwayAreTheOnesItReopensWith) {
    SetSettings(u"9600,n,8,1");
    SetPortOpen(true);
    ASSERT_NO_FATAL_FAILURE(Pull());
    SetSettings(u"57600,n,8,2");
    adapter.Plug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Far().SlaveOpen(); }, 5000));
    EXPECT_EQ(Far().ReadLine().outputRate, 57600u);
    EXPECT_TRUE(Far().ReadLine().twoStopBits);
}

TEST_F(Reconnect, WithReconnectOffTheLossClosesThePortForGood) {
    ScopedEnv off{"SERIPORT_RECONNECT", "0"};
    SetPortOpen(true);
    ASSERT_NO_FATAL_FAILURE(Pull());
    EXPECT_FALSE(PortOpen());
    ASSERT_NO_FATAL_FAILURE(PlugBack());
    EXPECT_FALSE(Far().SlaveOpen());
    EXPECT_FALSE(PortOpen());
}

TEST_F(Reconnect, ANodeThatAppearsUnreadableIsOpenedOnceItIsReadable) {
    SetPortOpen(true);
    ASSERT_NO_FATAL_FAILURE(Pull());
    const PermissionBitsHold asAUser;
    // udev gives the node its group and mode a moment after the link is there.
    adapter.Plug(0);
    QTest::qWait(300);
    EXPECT_FALSE(Far().SlaveOpen());
    ASSERT_EQ(::chmod(adapter.Node().c_str(), 0620), 0);
    const auto readable = Clock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Far().SlaveOpen(); }, 5000));
    EXPECT_LT(Clock::now() - readable, 1s);
    EXPECT_TRUE(Receive("at last"));
}

TEST_F(Reconnect, APseudoTerminalNamedByItsNodeIsNotWaitedFor) {
    support::Pty direct;
    ScopedEnv named{"SERIPORT_COM1", direct.SlavePath()};
    SetPortOpen(true);
    direct.CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PortOpen(); }, 5000));
}

// ser2net stopped and started again on the same port, for both kinds of remote port.
class RemoteReturn : public commtest::ControlTest,
                     public testing::WithParamInterface<Ser2net::Mode> {
  protected:
    support::Pty pty;
    Ser2net server{pty.SlavePath(), GetParam()};
    ScopedEnv env{"SERIPORT_COM1", server.Url()};
};

TEST_P(RemoteReturn, ServerBackIsConnectedAgainAndBytesPassBothWays) {
    SetSettings(u"19200,n,8,1");
    SetPortOpen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pty.SlaveOpen(); }, 5000));
    server.Stop();
    const std::string away = "Cannot write to " + server.Url() +
                             ": the device is not there (the port opens it again once it is back)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorOf([&] { Output("x"); }) == away; }, 5000));
    EXPECT_TRUE(PortOpen());

    server.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pty.SlaveOpen(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorOf([&] { Output("ping"); }).empty(); }, 5000));
    std::string got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += pty.ReadAvailable();
            return got.size() >= 4;
        },
        5000));
    // The x sent while away is not among it.
    EXPECT_EQ(got, "ping");
    std::string in;
    onComm = [&] { in += Input(); };
    ASSERT_EQ(pty.Write("pong"), 4u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return in == "pong"; }, 5000)) << in;
    if (GetParam() == Ser2net::Mode::Rfc2217) {
        EXPECT_EQ(pty.ReadLine().outputRate, 19200u);
    }
}

TEST_P(RemoteReturn, WithReconnectOffAStoppedServerClosesThePortForGood) {
    ScopedEnv off{"SERIPORT_RECONNECT", "0"};
    SetPortOpen(true);
    server.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PortOpen(); }, 5000));
    server.Start();
    QTest::qWait(1500);
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(pty.SlaveOpen());
}

INSTANTIATE_TEST_SUITE_P(Remote, RemoteReturn,
                         testing::Values(Ser2net::Mode::Rfc2217, Ser2net::Mode::Raw),
                         [](const testing::TestParamInfo<Ser2net::Mode>& info) {
                             return info.param == Ser2net::Mode::Rfc2217 ? "Rfc2217" : "Raw";
                         });

}  // namespace
