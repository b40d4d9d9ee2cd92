// A port that another program holds, named the same way or through a link to it: "Başlat"
// says the port cannot be opened and stays "Başlat", the control says why, and once the
// other program lets go the next press opens it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/faults/FaultFixture.h"
#include "tests/support/PortHolderProcess.h"

namespace {

// How a program names port 1's device.
enum class Name { Device, ById, Symlink };

struct BusyCase {
    const char* name;
    Name holder;  // the other program
    Name form;    // this one
};

void PrintTo(const BusyCase& row, std::ostream* os) {
    *os << row.name;
}

using Holder = support::PortHolderProcess;

class BusyDevice : public FormTest, public testing::WithParamInterface<BusyCase> {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("serial/by-id")));
        const QString device = QString::fromStdString(port1->SlavePath());
        ASSERT_TRUE(QFile::link(device, QString::fromStdString(NameOf(Name::ById))));
        ASSERT_TRUE(QFile::link(device, QString::fromStdString(NameOf(Name::Symlink))));
    }
    std::string NameOf(Name name) const {
        const std::string dir = scratch.path().toStdString();
        switch (name) {
            case Name::ById:
                return dir + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
            case Name::Symlink:
                return dir + "/modem";
            default:
                return port1->SlavePath();
        }
    }

    QTemporaryDir scratch;
};

TEST_P(BusyDevice, StartSaysTheDeviceCannotBeOpenedUntilTheOtherProgramLetsGo) {
    const std::string mine = NameOf(GetParam().form);
    const std::string theirs = NameOf(GetParam().holder);
    setenv("SERIPORT_COM1", mine.c_str(), 1);

    auto holder = std::make_unique<Holder>(theirs);
    ASSERT_EQ(holder->FirstLine(), "open");
    ASSERT_TRUE(port1->SlaveOpen());

    Click(form->Button3);
    ASSERT_NO_FATAL_FAILURE(faults::ExpectStartRefused(form, *boxes));
    // The control's own message names the device as the user gave it, and why.
    const std::string why = faults::OpenError(form->MSComm1);
    EXPECT_NE(why.find("Cannot open " + mine), std::string::npos) << why;
    EXPECT_NE(why.find("in use by another program"), std::string::npos) << why;
    EXPECT_FALSE(form->MSComm1->PortOpen());

    EXPECT_EQ(holder->Release(), std::make_pair(0, std::string("closed")));
    holder.reset();
    boxes->Clear();
    Click(form->Button3);
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    ASSERT_TRUE(form->MSComm1->PortOpen());
    ASSERT_EQ(port1->Write("back"), 4u);
    EXPECT_TRUE(WaitFor([&] { return faults::LoggedText(form->ListBox1) == "back"; }));

    // And the other way round: now the window holds it, the other program is refused.
    Holder late(theirs);
    const std::string refused = late.FirstLine();
    EXPECT_NE(refused.find("in use by another program"), std::string::npos) << refused;
    EXPECT_TRUE(form->MSComm1->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, BusyDevice,
                         testing::Values(BusyCase{"SameDevice", Name::Device, Name::Device},
                                         BusyCase{"WindowThroughById", Name::Device, Name::ById},
                                         BusyCase{"HolderThroughById", Name::ById, Name::Device},
                                         BusyCase{"TwoDifferentLinks", Name::Symlink, Name::ById}),
                         [](const testing::TestParamInfo<BusyCase>& info) {
                             return info.param.name;
                         });

}  // namespace
