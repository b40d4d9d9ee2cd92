// SERIPORT_CAPTURE: what the port receives goes to a file as well, byte for byte, and a file
// that cannot be written stops the recording, never the port.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "platform/comm/Capture.h"
#include "tests/comm/ControlFixture.h"
#include "tests/support/Pty.h"

namespace {

using commtest::AllByteValues;
using commtest::ScopedEnv;

// When the file cannot be opened, a marker string comes back instead, so the comparison fails with
// a readable message rather than matching empty content.
std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot read " + path.toStdString() + ">";
    return file.readAll().toStdString();
}

TEST(CapturePath, OnlyTheListedFieldsAreFilledIn) {
    // tm_year counts from 1900 and tm_mon from 0, so month 11 expands through %m as "12"; the
    // other fields print zero-padded to two digits.
    std::tm at{};
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 6;
    at.tm_hour = 4;
    at.tm_min = 3;
    at.tm_sec = 7;
    // The port number passed is 3. "%%" is consumed before the next character is looked at, so
    // "%%p" yields a literal "%p" and not a port number.
    const struct {
        const char* pattern;
        const char* path;
    } rows[] = {
        {"/tmp/capture.bin", "/tmp/capture.bin"},
        {"/tmp/port%p.bin", "/tmp/port3.bin"},
        {"/tmp/%Y%m%d-%H%M%S-%p", "/tmp/20261206-040307-3"},
        {"%p%p", "33"},
        {"100%%-%p", "100%-3"},
        {"%%p", "%p"},
        // Anything else is the user's text: kept as written, never read as a format.
        {"/tmp/%s%n%x%1$s", "/tmp/%s%n%x%1$s"},
        {"/tmp/end%", "/tmp/end%"},
        {"%", "%"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(comm::ExpandCapturePath(row.pattern, 3, at), row.path) << row.pattern;
}

// The file already holds "before|". The capture must append to it, keep the new bytes pending
// rather than write each one at once, and flush them within the 5 s wait.
TEST(CaptureFile, GathersWritesWithinHalfASecondAndAppends) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.bin");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("before|");
    }
    comm::Capture capture(path.toStdString());
    ASSERT_TRUE(capture.Recording());
    capture.Append("abc");
    capture.Append(AllByteValues());
    EXPECT_TRUE(capture.Pending());
    EXPECT_EQ(ReadFile(path), "before|");  // gathered, not written per read
    ASSERT_TRUE(QTest::qWaitFor([&] { return !capture.Pending(); }, 5000));
    EXPECT_EQ(ReadFile(path), "before|abc" + AllByteValues());
}

// Destroying the capture writes out what is still pending; without that flush the last Append
// would be lost.
TEST(CaptureFile, WhatIsGatheredIsWrittenAtTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.bin");
    {
        comm::Capture capture(path.toStdString());
        capture.Append("last bytes");
    }
    EXPECT_EQ(ReadFile(path), "last bytes");
}

// /dev/full opens but fails every write with ENOSPC. 2 << 20 is 2,097,152 bytes. After the
// failure, Append gathers nothing more, and the message appears exactly once, even though the
// destructor runs afterwards.
TEST(CaptureFile, AFailedWriteIsReportedOnceAndStopsTheRecording) {
    testing::internal::CaptureStderr();
    {
        comm::Capture capture("/dev/full");
        ASSERT_TRUE(capture.Recording());
        capture.Append(std::string(2 << 20, 'x'));  // enough to be written at once
        EXPECT_FALSE(capture.Recording());
        capture.Append("more");
        EXPECT_FALSE(capture.Pending());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "seriport: SERIPORT_CAPTURE: cannot write /dev/full: No space left on device; "
              "recording stopped\n");
}

// --- through the control, on a pseudo-terminal ------------------------------------------

class CaptureControl : public commtest::ControlTest {
  protected:
    // Sends `data` from the far end and reads it all through Input, as the handler would.
    std::string ReceiveAll(const std::string& data) {
        // Each OnComm event appends whatever Input returns. The far end is written in 4096-byte
        // slices with a 1 ms timeout, and the loop advances by the count Write reports, which may
        // be short. Processing events between writes lets the control drain the terminal. The
        // result is returned even if the wait runs out, so a shortfall shows up in the caller's
        // comparison.
        std::string got;
        onComm = [&] { got += Input(); };
        for (std::size_t sent = 0; sent < data.size();) {
            sent +=
                pty.Write(std::string_view(data).substr(sent, 4096), std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
        (void)QTest::qWaitFor([&] { return got.size() >= data.size(); }, 20000);
        // The handler captures the local got by reference, so it is cleared before got goes out of
        // scope.
        onComm = nullptr;
        return got;
    }

    // Declared before port because port's initializer reads pty.SlavePath(); members are built in
    // declaration order.
    support::Pty pty;
    ScopedEnv port{"SERIPORT_COM1", pty.SlavePath()};
    QTemporaryDir dir;
};

// With COM1, "port%p.bin" expands to port1.bin. The data is 64 × 256 = 16384 bytes.
TEST_F(CaptureControl, EveryByteReceivedWhileOpenIsRecorded) {
    ScopedEnv capture("SERIPORT_CAPTURE", dir.filePath("port%p.bin").toStdString());
    std::string data;
    for (int i = 0; i < 64; ++i) data += AllByteValues();
    SetPortOpen(true);
    EXPECT_EQ(ReceiveAll(data), data);
    // Bytes that came but were not read yet when the port closes were received all the same.
    const int before = events;
    ASSERT_EQ(pty.Write("unread"), 6u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events > before; }, 5000));
    SetPortOpen(false);
    const std::string recorded = ReadFile(dir.filePath("port1.bin"));
    ASSERT_EQ(recorded.size(), data.size() + 6);
    EXPECT_TRUE(recorded == data + "unread");

    // The next session appends to the same file.
    SetPortOpen(true);
    EXPECT_EQ(ReceiveAll("again"), "again");
    SetPortOpen(false);
    // Only the part after the first session's bytes is compared, which checks that the second
    // session appended.
    EXPECT_EQ(ReadFile(dir.filePath("port1.bin")).substr(recorded.size()), "again");
}

TEST_F(CaptureControl, NothingIsWrittenWithoutTheVariable) {
    // nullopt unsets the variable, and the empty temporary directory shows that no file was
    // created.
    ScopedEnv capture("SERIPORT_CAPTURE", std::nullopt);
    SetPortOpen(true);
    EXPECT_EQ(ReceiveAll("hello"), "hello");
    SetPortOpen(false);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The parent folder does not exist, so opening fails. The port must still open and deliver both
// receptions, and one stderr line must name the path and the system error.
TEST_F(CaptureControl, AFileThatCannotBeOpenedLeavesReceptionWorking) {
    const std::string path = dir.filePath("no such folder/capture.bin").toStdString();
    ScopedEnv capture("SERIPORT_CAPTURE", path);
    testing::internal::CaptureStderr();
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(ReceiveAll(AllByteValues()), AllByteValues());
    EXPECT_EQ(ReceiveAll("more"), "more");
    SetPortOpen(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "seriport: SERIPORT_CAPTURE: cannot open " + path +
                  ": No such file or directory; recording stopped\n");
}

}  // namespace
