// The port list's tooltip tells what each port stands for at the moment it shows: the
// mapping, what it resolves to, whether the device is there and who holds it. Each row maps
// port 2 one way and reads its line; the tooltip is asked for as the pointer would ask.
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <regex>

#include "tests/app/FormFixture.h"
#include "tests/support/PortHolderProcess.h"

namespace {

// One row of the parameterized tooltip test: name names the test, and map prepares port 2's
// mapping and returns a regular expression that port 2's tooltip line must match in full.
struct MappingCase {
    const char* name;
    // Sets SERIPORT_COM2 (or leaves it unset); returns the pattern of port 2's line.
    std::function<std::string(class PortTooltip&)> map;
};

// Lets gtest print a row by its name instead of dumping the struct's bytes, which include the
// std::function.
void PrintTo(const MappingCase& row, std::ostream* os) {
    *os << row.name;
}

class PortTooltip : public FormTest, public testing::WithParamInterface<MappingCase> {
  public:
    void SetUp() override {
        FormTest::SetUp();
        // QTemporaryDir makes its directory on construction; an invalid one would leave the link
        // rows unable to create their symlinks.
        ASSERT_TRUE(scratch.isValid());
    }
    void TearDown() override {
        // The holder process is stopped before the form and ptys go, and SERIPORT_COM2 is removed
        // so the next test sees the default mapping for port 2.
        holder.reset();
        unsetenv("SERIPORT_COM2");
        FormTest::TearDown();
    }
    // The tooltip's text, asked for the way resting the pointer on the list does.
    std::string Tooltip() {
        QWidget* list = form->ComboBox1->Widget();
        // A ToolTip help event at a point inside the list, with its global position, is what Qt
        // sends when the pointer rests there; it is delivered synchronously, so the hint is read
        // right after.
        QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list, &ask);
        // The widget's own tooltip must agree with the control's Hint, so what is returned is what
        // the user would see.
        EXPECT_EQ(list->toolTip().toStdString(), form->ComboBox1->Hint().ToUtf8());
        return form->ComboBox1->Hint().ToUtf8();
    }
    // Returns the line starting with "<port>: ", without its newline; for port 2 in "1: a\n2: b"
    // it skips "1: a", moves to offset 5 and returns "2: b". With no such line it returns a marker
    // that no pattern matches, and the failure prints it.
    static std::string LineOf(const std::string& tooltip, int port) {
        const std::string start = std::to_string(port) + ": ";
        for (std::size_t at = 0; at < tooltip.size();) {
            // find gives npos on the last line, and min turns that into the string's end.
            const std::size_t end = std::min(tooltip.find('\n', at), tooltip.size());
            if (tooltip.compare(at, start.size(), start) == 0) return tooltip.substr(at, end - at);
            at = end + 1;
        }
        return "<no line for port " + std::to_string(port) + ">";
    }
    void Map(const std::string& value) { setenv("SERIPORT_COM2", value.c_str(), 1); }
    const std::string& Pty() const { return port3->SlavePath(); }
    std::string Link() {
        // The link sits in the scratch directory, so it is removed along with the directory after
        // the test.
        const std::string link =
            scratch.filePath(QStringLiteral("usb-FTDI-if00-port0")).toStdString();
        EXPECT_EQ(::symlink(Pty().c_str(), link.c_str()), 0);
        return link;
    }
    qint64 HoldPty() {
        // The holder opens the pty in another process; its first line must read "open" before its
        // pid is handed back for the expected text.
        holder = std::make_unique<support::PortHolderProcess>(Pty());
        EXPECT_EQ(holder->FirstLine(), "open");
        return holder->Pid();
    }

    QTemporaryDir scratch;
    std::unique_ptr<support::PortHolderProcess> holder;
};

TEST_P(PortTooltip, TellsWhatThePortIsNow) {
    // map runs first, so the mapping and any holder exist before the tooltip is asked for.
    const std::string pattern = GetParam().map(*this);
    const std::string line = LineOf(Tooltip(), 2);
    // regex_match needs the whole line to match, so a pattern must cover everything after the port
    // number; the actual line is printed on failure.
    EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line;
}

// Matches any pty path such as /dev/pts/7, since the number the kernel gives differs from run to
// run.
const std::string kPts = R"(/dev/pts/\d+)";

INSTANTIATE_TEST_SUITE_P(
    App, PortTooltip,
    testing::Values(
        MappingCase{
            "Default",
            [](PortTooltip&) { return std::string(R"(2: /dev/ttyS1 \(varsayılan\): .+)"); }},
        MappingCase{"Pty",
                    [](PortTooltip& t) {
                        // Mapped straight to port 3's pty, which nothing holds, the line names the
                        // mapping and ends with the state for a free device.
                        t.Map(t.Pty());
                        return "2: SERIPORT_COM2=" + kPts + ": boşta";
                    }},
        MappingCase{"Link",
                    [](PortTooltip& t) {
                        const std::string link = t.Link();
                        t.Map(link);
                        // For a link the line shows the link itself, then after "-> " the pty it
                        // resolves to and the same free state.
                        return "2: SERIPORT_COM2=" + link + ": -> " + kPts + ", boşta";
                    }},
        MappingCase{"Missing",
                    [](PortTooltip& t) {
                        // A path that exists nowhere gives a line with no resolved target, only
                        // the state for a missing device.
                        t.Map("/dev/ttyUSB97");
                        return std::string("2: SERIPORT_COM2=/dev/ttyUSB97: yok");
                    }},
        MappingCase{"UnpluggedLink",
                    [](PortTooltip& t) {
                        const std::string link =
                            t.scratch.filePath(QStringLiteral("gone")).toStdString();
                        // A dangling link exists while its target does not, and the tooltip tells
                        // this apart from a plain missing path.
                        EXPECT_EQ(::symlink("/dev/ttyUSB97", link.c_str()), 0);
                        t.Map(link);
                        // Parentheses in the expected text are escaped because the whole string is
                        // used as a regular expression.
                        return "2: SERIPORT_COM2=" + link +
                               ": bağlantı var, gösterdiği cihaz yok \\(adaptör çıkarılmış\\)";
                    }},
        MappingCase{"InUse",
                    [](PortTooltip& t) {
                        t.Map(t.Pty());
                        // The holder starts after the mapping, and its pid is part of the expected
                        // line, so the tooltip must name the holding process and its id.
                        const qint64 pid = t.HoldPty();
                        return "2: SERIPORT_COM2=" + kPts +
                               ": kullanımda: seriport_port_holder \\(PID " + std::to_string(pid) +
                               "\\)";
                    }},
        MappingCase{"Remote",
                    [](PortTooltip& t) {
                        // A mapping in URL form gets a fixed description instead of a device
                        // state.
                        t.Map("rfc2217://labpi:2217");
                        return std::string(
                            "2: SERIPORT_COM2=rfc2217://labpi:2217: başka bir makinedeki seri "
                            "port \\(RFC 2217\\)");
                    }},
        MappingCase{"Loop",
                    [](PortTooltip& t) {
                        t.Map("loop://");
                        return std::string(
                            "2: SERIPORT_COM2=loop://: yerleşik geri döngü, gönderilen geri gelir");
                    }}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// The port this window has open reads as its own, and the tooltip follows what happens
// between two looks.
TEST_F(FormTest, PortTooltipFollowsThePortThisWindowOpens) {
    QWidget* list = form->ComboBox1->Widget();
    // Sends the same ToolTip event as PortTooltip::Tooltip; this test runs on plain FormTest and
    // builds the event itself.
    auto look = [&] {
        QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list, &ask);
        return form->ComboBox1->Hint().ToUtf8();
    };
    const std::string mine = "1: SERIPORT_COM1=" + port1->SlavePath() + ": ";
    // Before Start port 1's pty is free; after Start opens it, the same line must say this program
    // holds it, so the hint is rebuilt on each ask. The second look() runs only to print the
    // tooltip on failure.
    EXPECT_NE(look().find(mine + "boşta"), std::string::npos) << look();
    Click(form->Button3);
    EXPECT_NE(look().find(mine + "bu program kullanıyor"), std::string::npos) << look();
}

}  // namespace
