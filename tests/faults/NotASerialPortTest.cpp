// SERIPORT_COM1 naming something that is no serial port: "Başlat" says the port cannot be
// opened, the control's message says what is wrong with the name, nothing else changes, and
// the next press with a real device opens it.
#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include "tests/faults/FaultFixture.h"
#include "tests/support/IdleProbe.h"
#include "tests/support/Probe.h"

namespace {

struct BadName {
    const char* name;
    // The value, given a scratch directory holding "file" (regular), "fifo" and "unplugged"
    // (a by-id style link whose device is gone).
    std::string (*value)(const std::string& dir);
    // What the control's message says besides the value.
    const char* why;
};

void PrintTo(const BadName& row, std::ostream* os) {
    *os << row.name;
}

class NotASerialPort : public FormTest, public testing::WithParamInterface<BadName> {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        QFile file(scratch.filePath(QStringLiteral("file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("AT\r\n"), 4);
        file.close();
        ASSERT_EQ(
            ::mkfifo(scratch.filePath(QStringLiteral("fifo")).toLocal8Bit().constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/seriport-unplugged-ttyUSB9"),
                                scratch.filePath(QStringLiteral("unplugged"))));
    }
    QTemporaryDir scratch;
};

TEST_P(NotASerialPort, StartFailsCleanlyAndTheNextStartWithADeviceWorks) {
    const std::string value = GetParam().value(scratch.path().toStdString());
    setenv("SERIPORT_COM1", value.c_str(), 1);
    const int descriptors = support::OpenDescriptors();

    Click(form->Button3);
    ASSERT_NO_FATAL_FAILURE(faults::ExpectStartRefused(form, *boxes));

    const std::string why = faults::OpenError(form->MSComm1);
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    if (!value.empty()) {
        EXPECT_NE(why.find(value), std::string::npos) << why;
    }
    EXPECT_FALSE(form->MSComm1->PortOpen());
    // A FIFO, a file or a directory opened on the way to refusing it would still be held.
    EXPECT_EQ(support::OpenDescriptors(), descriptors);

    setenv("SERIPORT_COM1", port1->SlavePath().c_str(), 1);
    boxes->Clear();
    Click(form->Button3);
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    ASSERT_TRUE(port1->SlaveOpen());
    ASSERT_EQ(port1->Write("ok?"), 3u);
    EXPECT_TRUE(WaitFor([&] { return faults::LoggedText(form->ListBox1) == "ok?"; }));
    form->Edit1->SetText("ok!"_ansi);
    Click(form->Button1);
    std::string sent;
    WaitFor([&] {
        sent += port1->ReadAvailable();
        return sent.size() >= 3;
    });
    EXPECT_EQ(sent, "ok!");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NotASerialPort,
    testing::Values(
        BadName{"Missing", [](const std::string& d) { return d + "/ttyUSB0"; },
                "No such file or directory"},
        BadName{"UnpluggedById", [](const std::string& d) { return d + "/unplugged"; },
                "No such file or directory"},
        BadName{"Directory", [](const std::string& d) { return d; }, "Is a directory"},
        BadName{"RegularFile", [](const std::string& d) { return d + "/file"; },
                "not a serial device (a regular file)"},
        BadName{"Fifo", [](const std::string& d) { return d + "/fifo"; },
                "not a serial device (a FIFO)"},
        BadName{"NotATerminal", [](const std::string&) { return std::string("/dev/null"); },
                "Inappropriate ioctl for device"},
        BadName{"Empty", [](const std::string&) { return std::string(); },
                "SERIPORT_COM1 is empty"},
        BadName{"Relative", [](const std::string&) { return std::string("dev/ttyUSB0"); },
                "not an absolute device path"},
        BadName{"UnknownScheme",
                [](const std::string&) { return std::string("ftp://modem.local/ttyS0"); },
                "unknown scheme ftp://"}),
    [](const testing::TestParamInfo<BadName>& info) { return info.param.name; });

}  // namespace
