// Opening and closing the port with the start/stop button, checked on the far end of a real
// pseudo-terminal; what a selection change does; how the window closes.
#include <QTest>
#include <QWidget>

#include "FormFixture.h"

namespace {

using StartStopTest = FormTest;

TEST_F(StartStopTest, StartOpensPortOneWithTheStartSelections) {
    ASSERT_FALSE(port1->SlaveOpen());
    Click(form->Button3);
    EXPECT_TRUE(port1->SlaveOpen());
    EXPECT_EQ(port1->ReadLine().outputRate, 1200u);
    EXPECT_FALSE(port1->ReadLine().twoStopBits);
    EXPECT_EQ(form->MSComm1->CommPort(), 1);
    EXPECT_EQ(form->MSComm1->Settings(), u"1200,n,8,1");
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    EXPECT_TRUE(boxes->Boxes().empty());

    Click(form->Button3);
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_FALSE(form->MSComm1->PortOpen());
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
}

// Each list is read for its own part of the settings: rows pick a different item in each.
struct StartSelection {
    const char* name;
    int port, rate, parity, dataBits, stopBits;  // the item picked in each list
    const char16_t* settings;                    // what the control is asked for
    unsigned outputRate;
    bool twoStopBits;
};

void PrintTo(const StartSelection& row, std::ostream* os) {
    *os << row.name;
}

class StartWithSelections : public FormTest, public testing::WithParamInterface<StartSelection> {};

TEST_P(StartWithSelections, OpenTheirPortWithTheirSettings) {
    const StartSelection& row = GetParam();
    Pick(form->ComboBox1, row.port);
    Pick(form->ComboBox2, row.rate);
    Pick(form->ComboBox3, row.parity);
    Pick(form->ComboBox4, row.dataBits);
    Pick(form->ComboBox5, row.stopBits);
    Click(form->Button3);
    ASSERT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
    support::Pty& device = row.port == 2 ? *port3 : *port1;
    EXPECT_FALSE((row.port == 2 ? port1 : port3)->SlaveOpen());
    ASSERT_TRUE(device.SlaveOpen());
    EXPECT_EQ(device.ReadLine().outputRate, row.outputRate);
    EXPECT_EQ(device.ReadLine().twoStopBits, row.twoStopBits);
    EXPECT_EQ(form->MSComm1->CommPort(), row.port + 1);
    // A pseudo-terminal keeps 8 bits without parity whatever is asked, so the framing is
    // checked as the control was given it.
    EXPECT_EQ(form->MSComm1->Settings(), row.settings);
}

INSTANTIATE_TEST_SUITE_P(
    StartStop, StartWithSelections,
    testing::Values(
        StartSelection{"PortThreeWithEvenParitySevenBitsTwoStops", 2, 3, 1, 1, 1, u"9600,e,7,2",
                       9600, true},
        StartSelection{"OddParityEightBits", 0, 0, 2, 0, 0, u"1200,o,8,1", 1200, false},
        StartSelection{"EvenParityFiveBits", 0, 9, 1, 3, 0, u"115200,e,5,1", 115200, false},
        StartSelection{"NoParitySixBitsTwoStops", 0, 5, 0, 2, 1, u"28800,n,6,2", 28800, true},
        StartSelection{"OddParitySevenBits", 0, 7, 2, 1, 0, u"56000,o,7,1", 56000, false},
        StartSelection{"PortThreeOddParityFiveBitsTwoStops", 2, 4, 2, 3, 1, u"19200,o,5,2", 19200,
                       true}),
    [](const auto& info) { return info.param.name; });

TEST_F(StartStopTest, FailedOpenSaysSoAndAPressAfterwardsRetries) {
    setenv("SERIPORT_COM1", "/dev/seriport-no-such-device", 1);
    Click(form->Button3);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const ShownBox& box = boxes->Boxes()[0];
    EXPECT_EQ(box.title, QString::fromUtf8("Hata"));
    EXPECT_EQ(box.text, QString::fromUtf8("Seri port açılamıyor"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    EXPECT_FALSE(form->MSComm1->PortOpen());

    // The retry takes the selections as they are now.
    setenv("SERIPORT_COM1", port1->SlavePath().c_str(), 1);
    form->ComboBox2->SetItemIndex(9);
    Click(form->Button3);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_TRUE(port1->SlaveOpen());
    EXPECT_EQ(port1->ReadLine().outputRate, 115200u);
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
}

TEST_F(StartStopTest, ASettingTheControlRefusesGoesToTheErrorReport) {
    // No list offers 1.5 stop bits, but a layout or a future list could: the control's own
    // message must reach the user and nothing may open.
    form->ComboBox5->Items().Add("3"_ansi);
    form->ComboBox5->SetItemIndex(2);
    Click(form->Button3);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].title, QString::fromStdString(Application->Title().ToUtf8()));
    EXPECT_EQ(boxes->Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes->Boxes()[0].text.contains("Settings"))
        << boxes->Boxes()[0].text.toStdString();
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
}

// Every list ends a running connection; none of them reopens it.
class SelectionWhileRunning : public FormTest, public testing::WithParamInterface<const char*> {};

TEST_P(SelectionWhileRunning, ClosesThePortAndShowsStart) {
    TComboBox* lists[] = {form->ComboBox1, form->ComboBox2, form->ComboBox3, form->ComboBox4,
                          form->ComboBox5};
    TComboBox* list = nullptr;
    for (TComboBox* l : lists)
        if (l->Name().Bytes() == GetParam()) list = l;
    ASSERT_NE(list, nullptr);
    Click(form->Button3);
    ASSERT_TRUE(port1->SlaveOpen());
    Pick(list, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_FALSE(port3->SlaveOpen());
    EXPECT_FALSE(form->MSComm1->PortOpen());
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
}

INSTANTIATE_TEST_SUITE_P(StartStop, SelectionWhileRunning,
                         testing::Values("ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4",
                                         "ComboBox5"));

TEST_F(StartStopTest, SelectionWhileStoppedOpensNothing) {
    Pick(form->ComboBox2, 4);
    Pick(form->ComboBox1, 2);
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_FALSE(port3->SlaveOpen());
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(StartStopTest, StopCaptionWithAClosedPortOnlyResetsTheCaption) {
    Click(form->Button3);
    form->MSComm1->SetPortOpen(false);
    ASSERT_FALSE(port1->SlaveOpen());
    Pick(form->ComboBox2, 2);
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    Click(form->Button3);
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(StartStopTest, DeviceGoneWhileRunningLeavesThePortClosed) {
    Click(form->Button3);
    ASSERT_TRUE(port1->SlaveOpen());
    port1->CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return !form->MSComm1->PortOpen(); }));
    // The caption is the user's state; the next press only resets it.
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    Click(form->Button3);
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
}

// Both ways of closing the window close an open port first.
class ClosingTheWindow : public FormTest, public testing::WithParamInterface<bool> {};

TEST_P(ClosingTheWindow, ClosesAnOpenPort) {
    const bool byExitButton = GetParam();
    Click(form->Button3);
    ASSERT_TRUE(port1->SlaveOpen());
    if (byExitButton)
        Click(form->Button2);
    else
        form->Window()->close();  // what the frame's close button asks for
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_FALSE(form->Window()->isVisible());
}

TEST_P(ClosingTheWindow, LeavesAClosedPortAlone) {
    if (GetParam())
        Click(form->Button2);
    else
        form->Window()->close();
    EXPECT_FALSE(form->Window()->isVisible());
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_TRUE(boxes->Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(StartStop, ClosingTheWindow, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Exit" : "Frame"; });

}  // namespace
