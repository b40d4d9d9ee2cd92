// The control on real pseudo-terminals: the test holds the master and sees what reached the
// kernel and the wire. What every kind of port does, a pty among them, is LinkContractTest.cpp.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

#include "tests/comm/ControlFixture.h"
#include "tests/support/PortHolderProcess.h"
#include "tests/support/Pty.h"

namespace {

using commtest::AllByteValues;
using commtest::ErrorOf;
using commtest::ScopedEnv;
using namespace std::chrono_literals;

class PtyTest : public commtest::ControlTest {
  protected:
    std::string ReadFromMaster(std::size_t count) { return commtest::ReadFromMaster(pty, count); }

    support::Pty pty;
    ScopedEnv env{"SERIPORT_COM1", pty.SlavePath()};
};

// Refused while open as well: LinkContractTest.cpp.
TEST_F(PtyTest, OneAndAHalfStopBitsAreRefusedAtOpenNotFaked) {
    SetSettings(u"9600,n,5,1.5");
    EXPECT_EQ(
        ErrorOf([&] { SetPortOpen(true); }),
        "Cannot open " + pty.SlavePath() + ": 1.5 stop bits are not supported on this system");
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(pty.SlaveOpen());
}

TEST_F(PtyTest, MalformedSettingsWhileOpenLeaveTheLineAlone) {
    SetSettings(u"19200,n,8,1");
    SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { SetSettings(u"19200,q,8,1"); }),
              "Invalid Settings string: parity 'q' is not one of n, e, o, m, s");
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(pty.ReadLine().outputRate, 19200u);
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

// OnComm for a read of a real device is raised inside the port's own notification; what a
// handler does there must work as it does from a posted event.
TEST_F(PtyTest, HandlerRunningANestedLoopIsRaisedAgainForWhatCameMeanwhile) {
    struct Row {
        const char* name;
        bool readsFirst;  // the first handler takes what it was told of before its modal loop
        const char* expected;
    };
    for (const Row& row :
         {Row{"reads first", true, "more"}, Row{"reads later", false, "firstmore"}}) {
        SCOPED_TRACE(row.name);
        Create(comm::PersistedState());
        SetPortOpen(true);
        int depth = 0;
        int deepest = 0;
        std::string received;
        onComm = [&] {
            deepest = std::max(deepest, ++depth);
            if (events == 1) {
                if (row.readsFirst) {
                    EXPECT_EQ(Input(), "first");
                }
                // What a modal message box does: the port reads on while the first
                // notification is still being handled, and nothing signals that again.
                ASSERT_EQ(pty.Write("more"), 4u);
                (void)QTest::qWaitFor([] { return false; }, 300);
            } else {
                received += Input();
            }
            --depth;
        };
        ASSERT_EQ(pty.Write("first"), 5u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 2; }, 5000))
            << "what came during the handler must raise OnComm once it has returned";
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(received, row.expected);
        SetPortOpen(false);
    }
}

TEST_F(PtyTest, HandlerMayCloseOrDropThePortItIsToldAbout) {
    struct Row {
        const char* name;
        bool dropControl;  // the handler's window goes, and the control with it
        bool gathered;     // told of a read that came soon after the last one was reported
    };
    for (const Row& row :
         {Row{"closes the port", false, false}, Row{"drops the control", true, false},
          Row{"closes the port, gathered", false, true},
          Row{"drops the control, gathered", true, true}}) {
        SCOPED_TRACE(row.name);
        Create(comm::PersistedState());
        SetPortOpen(true);
        const int last = row.gathered ? 2 : 1;
        onComm = [&] {
            if (events < last) {
                // More at once: it waits for the end of the gathering time.
                EXPECT_EQ(Input(), "first");
                ASSERT_EQ(pty.Write("bye"), 3u);
                return;
            }
            if (row.dropControl)
                control.reset();
            else
                SetPortOpen(false);
        };
        ASSERT_EQ(pty.Write(row.gathered ? "first" : "bye"), row.gathered ? 5u : 3u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return events >= last && !pty.SlaveOpen(); }, 5000));
        Settle();  // the port's deferred deletion
        EXPECT_EQ(events, last);
        onComm = nullptr;
        if (row.dropControl) continue;
        EXPECT_FALSE(PortOpen());
        // The same device opens again and reports again.
        SetPortOpen(true);
        ASSERT_EQ(pty.Write("again"), 5u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return events > last; }, 5000));
        EXPECT_EQ(Input(), "again");
        SetPortOpen(false);
    }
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
    return support::PortHolderProcess(device).OnlyTry();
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
