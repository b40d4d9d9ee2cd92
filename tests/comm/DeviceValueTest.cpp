// What SERIPORT_COM<N> may name. Each bad value fails the open with a message that names
// the value and what is wrong with it, and leaves the control ready for a good one.
#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include "tests/comm/ControlFixture.h"
#include "tests/support/Pty.h"

namespace {

using commtest::ErrorOf;
using commtest::ScopedEnv;

// One row of the table: name gives the test its name and its printed form, value builds the device
// text from the scratch directory's path so the expected message can hold a real path, and message
// is the exact error text.
struct BadValue {
    const char* name;
    // The value, given a scratch directory holding "file" (regular), "fifo" and "dangling"
    // (a symlink to nothing).
    std::string (*value)(const std::string& dir);
    // The expected message; "%s" stands for the value.
    const char* message;
};

// Googletest calls this to print a parameter, so a failing row is shown by its name instead of the
// struct's raw bytes.
void PrintTo(const BadValue& row, std::ostream* os) {
    *os << row.name;
}

class BadDeviceValue : public commtest::ControlTest, public testing::WithParamInterface<BadValue> {
  protected:
    // Each row gets a fresh scratch directory with the three entries the value functions may name;
    // any ASSERT here stops the test before the open is tried.
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        // Opening a QFile write-only creates it empty, which is all a regular-file row needs; it
        // is closed when the QFile goes out of scope.
        QFile file(scratch.filePath(QStringLiteral("file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // mkfifo returns 0 on success; mode 0600 lets this process open the pipe.
        ASSERT_EQ(
            ::mkfifo(scratch.filePath(QStringLiteral("fifo")).toLocal8Bit().constData(), 0600), 0);
        // QFile::link takes the target first, then the link's name: "dangling" points at
        // "nothing", which is never created.
        ASSERT_TRUE(QFile::link(scratch.filePath(QStringLiteral("nothing")),
                                scratch.filePath(QStringLiteral("dangling"))));
    }
    // Made when the fixture is constructed, so it exists before SetUp runs, and removed with its
    // contents when the fixture goes.
    QTemporaryDir scratch;
};

TEST_P(BadDeviceValue, FailsCleanlyAndTheNextGoodOpenWorks) {
    const std::string value = GetParam().value(scratch.path().toStdString());
    std::string expected = GetParam().message;
    // Only the first "%s" is replaced, and rows without one keep their text. Example: Missing with
    // scratch /tmp/d-x gives "Cannot open /tmp/d-x/missing: No such file or directory".
    if (const auto at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, value);
    {
        ScopedEnv env("SERIPORT_COM1", value);
        EXPECT_EQ(ErrorOf([&] { SetPortOpen(true); }), expected);
        // A failed open must leave the port reported as closed.
        EXPECT_FALSE(PortOpen());
    }
    // A pty is a real terminal, so the same control opening it proves the failure left nothing
    // behind.
    support::Pty pty;
    ScopedEnv env("SERIPORT_COM1", pty.SlavePath());
    SetPortOpen(true);
    EXPECT_TRUE(PortOpen());
    EXPECT_TRUE(pty.SlaveOpen());
}

// /dev/null is a character device but no terminal, so the terminal query fails with the system's
// ENOTTY text; Directory uses the scratch path itself.
INSTANTIATE_TEST_SUITE_P(
    Control, BadDeviceValue,
    testing::Values(
        BadValue{"Empty", [](const std::string&) { return std::string(); },
                 "SERIPORT_COM1 is empty"},
        BadValue{"Missing", [](const std::string& d) { return d + "/missing"; },
                 "Cannot open %s: No such file or directory"},
        BadValue{"DanglingSymlink", [](const std::string& d) { return d + "/dangling"; },
                 "Cannot open %s: No such file or directory"},
        BadValue{"Directory", [](const std::string& d) { return d; },
                 "Cannot open %s: Is a directory"},
        BadValue{"RegularFile", [](const std::string& d) { return d + "/file"; },
                 "Cannot open %s: not a serial device (a regular file)"},
        BadValue{"Fifo", [](const std::string& d) { return d + "/fifo"; },
                 "Cannot open %s: not a serial device (a FIFO)"},
        BadValue{"CharacterDeviceThatIsNoTerminal",
                 [](const std::string&) { return std::string("/dev/null"); },
                 "Cannot open %s: Inappropriate ioctl for device"},
        BadValue{"Relative", [](const std::string&) { return std::string("dev/ttyS0"); },
                 "Cannot open %s: not an absolute device path (use /dev/... or loop://)"},
        BadValue{"BareName", [](const std::string&) { return std::string("ttyUSB0"); },
                 "Cannot open %s: not an absolute device path (use /dev/... or loop://)"},
        BadValue{"UnknownScheme", [](const std::string&) { return std::string("foo://bar"); },
                 "Cannot open %s: unknown scheme foo:// (use a device path or loop://)"}),
    [](const testing::TestParamInfo<BadValue>& info) { return info.param.name; });

}  // namespace
