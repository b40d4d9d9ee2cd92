// The control on real pseudo-terminals: the test holds the master and sees what reached the
// kernel and the wire.
#include <sys/resource.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

#include "tests/comm/ControlFixture.h"
#include "tests/support/Pty.h"

namespace {

using commtest::AllByteValues;
using commtest::ErrorOf;
using commtest::ScopedEnv;
using namespace std::chrono_literals;

class PtyTest : public commtest::ControlTest {
  protected:
    std::string ReadFromMaster(std::size_t count) {
        std::string got;
        (void)QTest::qWaitFor(
            [&] {
                got += pty.ReadAvailable();
                return got.size() >= count;
            },
            10000);
        return got;
    }

    support::Pty pty;
    ScopedEnv env{"SERIPORT_COM1", pty.SlavePath()};
};

TEST_F(PtyTest, OpenAndCloseHoldAndReleaseTheDevice) {
    ASSERT_FALSE(pty.SlaveOpen());
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
    EXPECT_TRUE(pty.SlaveOpen());
    SetPortOpen(false);
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(pty.SlaveOpen());
}

class PtyRates : public PtyTest, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(PtyRates, ReachTheKernelExactly) {
    const auto [rate, stop] = GetParam();
    const std::string text = std::to_string(rate) + ",n,8," + std::to_string(stop);
    SetSettings(WideString(text.begin(), text.end()).c_str());
    SetPortOpen(true);
    const support::Pty::Line line = pty.ReadLine();
    EXPECT_EQ(line.outputRate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(line.inputRate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(line.twoStopBits, stop == 2);
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyRates,
                         testing::Combine(testing::Values(1200, 2400, 4800, 9600, 19200, 28800,
                                                          38400, 56000, 57600, 115200),
                                          testing::Values(1, 2)));

TEST_F(PtyTest, SettingsChangedWhileOpenReachTheKernel) {
    SetSettings(u"9600,n,8,1");
    SetPortOpen(true);
    SetSettings(u"56000,n,8,2");
    EXPECT_EQ(pty.ReadLine().outputRate, 56000u);
    EXPECT_TRUE(pty.ReadLine().twoStopBits);
    // A pty has no framing to change; asking for 7E must not fail the change of rate.
    SetSettings(u"28800,e,7,1");
    EXPECT_EQ(pty.ReadLine().outputRate, 28800u);
    EXPECT_FALSE(pty.ReadLine().twoStopBits);
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"28800,e,7,1");
    EXPECT_TRUE(PortOpen());
}

TEST_F(PtyTest, OneAndAHalfStopBitsAreRefusedNotFaked) {
    SetSettings(u"9600,n,5,1.5");
    EXPECT_EQ(
        ErrorOf([&] { SetPortOpen(true); }),
        "Cannot open " + pty.SlavePath() + ": 1.5 stop bits are not supported on this system");
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(pty.SlaveOpen());

    SetSettings(u"4800,n,8,2");
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"9600,n,8,1.5"); }),
              "Cannot apply 9600,n,8,1.5 to " + pty.SlavePath() +
                  ": 1.5 stop bits are not supported on this system");
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"4800,n,8,2");
    EXPECT_EQ(pty.ReadLine().outputRate, 4800u);
}

TEST_F(PtyTest, MalformedSettingsWhileOpenLeaveTheLineAlone) {
    SetSettings(u"19200,n,8,1");
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"19200,q,8,1"); }),
              "Invalid Settings string: parity 'q' is not one of n, e, o, m, s");
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(pty.ReadLine().outputRate, 19200u);
}

TEST_F(PtyTest, EveryByteValueSentArrivesExactly) {
    SetPortOpen(true);
    Output(AllByteValues());
    EXPECT_EQ(ReadFromMaster(256), AllByteValues());
}

TEST_F(PtyTest, MegabytesToASlowReaderArriveWholeAndInOrder) {
    std::string data;
    for (std::size_t i = 0; data.size() < (1u << 20) + 4321; ++i)
        data += static_cast<char>(1 + (i * 7 + i / 251) % 255);
    SetPortOpen(true);
    Output(data);
    EXPECT_EQ(ReadFromMaster(data.size()), data);
}

TEST_F(PtyTest, EveryByteValueReceivedIsReadAcrossNotifications) {
    std::string received;
    onComm = [&] {
        ASSERT_EQ(Get(comm::kDispCommEvent).AsInt16(), comm::kComEvReceive);
        received += Input();
    };
    SetPortOpen(true);
    const std::string all = AllByteValues();
    ASSERT_EQ(pty.Write(all.substr(0, 128)), 128u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 128; }));
    ASSERT_EQ(pty.Write(all.substr(128)), 128u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 256; }));
    EXPECT_EQ(received, all);
    EXPECT_GE(events, 2);
}

// Where Qt SerialPort keeps the lock file of a device: the first lock directory it can use.
QString LockFileOf(const std::string& device) {
    QString name = QString::fromStdString(device).mid(5);  // without "/dev/"
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                            "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        const QFileInfo info(QString::fromLatin1(dir));
        const QString path = info.filePath() + QStringLiteral("/LCK..") + name;
        if (info.isReadable() && (QFile::exists(path) || info.isWritable())) return path;
    }
    return QString();
}

TEST_F(PtyTest, AnOpenWaitsBrieflyForALockThatIsBeingReleased) {
    // What another program closing the device leaves for a moment: Qt closes the device,
    // then removes its lock file.
    QLockFile other(LockFileOf(pty.SlavePath()));
    ASSERT_TRUE(other.tryLock(0)) << other.fileName().toStdString();
    std::thread closing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        other.unlock();
    });
    std::string why;
    try {
        SetPortOpen(true);
    } catch (const std::exception& e) {
        why = e.what();
    }
    closing.join();
    EXPECT_EQ(why, "");
    EXPECT_TRUE(PortOpen());
    SetPortOpen(false);

    // A lock that stays is another program using the device.
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_THROW(SetPortOpen(true), EOleException);
    EXPECT_FALSE(PortOpen());
    other.unlock();
}

TEST_F(PtyTest, ATrickleOfSingleBytesIsGatheredAndNothingIsLost) {
    std::string sent;
    for (int i = 0; i < 400; ++i) sent += static_cast<char>(i * 7);
    std::string received;
    // The real event loop, which sleeps only until something happens (qWaitFor naps).
    QEventLoop loop;
    onComm = [&] {
        received += Input();
        if (received.size() >= sent.size()) loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    SetPortOpen(true);
    // A byte at a time, about as fast as 115200 baud delivers them.
    std::thread far([&] {
        for (char c : sent) {
            pty.Write(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::microseconds(90));
        }
    });
    loop.exec();
    far.join();
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_EQ(received, sent);
    // Woken per byte, the handler would run hundreds of times; gathering for a few
    // milliseconds makes it dozens at most.
    EXPECT_LT(events, static_cast<int>(sent.size()) / 4) << events << " notifications";
}

struct Usage {
    double cpuSeconds;
    long wakeups;  // voluntary context switches: each time the process blocked and woke
};

Usage Now() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6,
            r.ru_nvcsw};
}

// Runs the event loop for a second, blocked in the dispatcher unless something wakes it.
Usage IdleSecond() {
    const Usage before = Now();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const Usage after = Now();
    return {after.cpuSeconds - before.cpuSeconds, after.wakeups - before.wakeups};
}

TEST_F(PtyTest, AnOpenIdlePortMakesTheProcessSleep) {
    SetPortOpen(true);
    Settle();
    const Usage idle = IdleSecond();
    // A loop that polled modem lines or ran a timer would wake every few milliseconds.
    EXPECT_LE(idle.wakeups, 5);
    EXPECT_LT(idle.cpuSeconds, 0.2);
}

TEST_F(PtyTest, FarEndClosedClosesThePortAndNothingSpins) {
    SetPortOpen(true);
    pty.CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PortOpen(); }, 5000));
    // A hung-up QSerialPort left open reports errors at full speed: about a second of CPU.
    const Usage idle = IdleSecond();
    EXPECT_LT(idle.cpuSeconds, 0.2);
    EXPECT_LE(idle.wakeups, 5);
    EXPECT_EQ(ErrorOf([&] { Output("x"); }), "Operation valid only when the port is open");
}

TEST_F(PtyTest, WhatArrivedBeforeTheHangUpIsStillDelivered) {
    std::string received;
    onComm = [&] {
        if (events == 1) {
            // The data is with the control, not yet taken, when the far end goes away.
            pty.CloseMaster();
            return;
        }
        received += Input();
    };
    SetPortOpen(true);
    ASSERT_EQ(pty.Write("bye"), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PortOpen(); }, 5000));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(received, "bye");
}

TEST_F(PtyTest, ClosingWithOutputThatNobodyReadsEnds) {
    SetPortOpen(true);
    Output(std::string(1 << 20, 'z'));
    const auto start = std::chrono::steady_clock::now();
    SetPortOpen(false);
    // The drain bound is 2 s; this only catches a close that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(pty.SlaveOpen());
}

TEST_F(PtyTest, ClosingLetsPendingOutputLeaveFirst) {
    SetPortOpen(true);
    // More than the pty holds, so most of it still waits in the control when it closes.
    std::string data;
    for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + i % 26);
    Output(data);
    // Closing blocks the event loop, as closing a real port does; the far end reads on.
    std::string got;
    std::thread reader([&] { got = pty.Read(data.size(), 10s); });
    SetPortOpen(false);
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, data);
}

TEST_F(PtyTest, SecondOpenOfTheSameDeviceIsRefused) {
    SetPortOpen(true);
    const auto other = CreateControl(comm::kCommControlClassId, {});
    EXPECT_EQ(ErrorOf([&] { other->PutProperty(comm::kDispPortOpen, Variant(true)); }),
              "Cannot open " + pty.SlavePath() + ": the device is in use by another program");
    SetPortOpen(false);
    other->PutProperty(comm::kDispPortOpen, Variant(true));
    EXPECT_TRUE(other->GetProperty(comm::kDispPortOpen).AsBool());
}

TEST_F(PtyTest, SecondOpenThroughASymlinkIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string link = dir.filePath(QStringLiteral("modem")).toStdString();
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlavePath()), QString::fromStdString(link)));
    ScopedEnv second("SERIPORT_COM2", link);
    SetPortOpen(true);
    const auto other = CreateControl(comm::kCommControlClassId, {});
    other->PutProperty(comm::kDispCommPort, Variant(std::int16_t{2}));
    EXPECT_EQ(ErrorOf([&] { other->PutProperty(comm::kDispPortOpen, Variant(true)); }),
              "Cannot open " + link + " (" + pty.SlavePath() +
                  "): the device is in use by another program");
}

// Another process trying the same device: seriport_port_holder, with nothing to wait for,
// opens it as port 1 and exits 0 ("open"), or prints the error and exits 1.
std::pair<int, std::string> OpenFromAnotherProcess(const std::string& device) {
    QProcess helper;
    helper.start(QStringLiteral(PORT_HOLDER), {QString::fromStdString(device)});
    helper.closeWriteChannel();
    if (!helper.waitForFinished(10000)) return {-1, "helper did not finish"};
    const QList<QByteArray> said = helper.readAllStandardOutput().trimmed().split('\n');
    return {helper.exitCode(), said.first().trimmed().toStdString()};
}

TEST_F(PtyTest, SecondOpenFromAnotherProcessIsRefused) {
    // The helper can open the device when nobody holds it, so its refusal below means
    // something.
    EXPECT_EQ(OpenFromAnotherProcess(pty.SlavePath()), std::make_pair(0, std::string("open")));
    SetPortOpen(true);
    EXPECT_EQ(OpenFromAnotherProcess(pty.SlavePath()),
              std::make_pair(1, "Cannot open " + pty.SlavePath() +
                                    ": the device is in use by another program"));
}

}  // namespace
