// The reason lines for what only the facts can show, since no test machine has it at hand:
// a login that has not picked up its new group yet, ModemManager holding the port, several
// holders, no holder to be seen.
#include <gtest/gtest.h>

#include "src/link/PortReport.h"

namespace {

using comm::OpenFailure;
using comm::OpenProblem;

// One expected reason line: the facts handed to WhyNotOpen and the exact text it must return, with
// name as the test's suffix.
struct ReasonRow {
    const char* name;
    OpenFailure facts;
    const char* line;
};

// Lets gtest show a failing row by its name instead of the struct's raw bytes.
void PrintTo(const ReasonRow& row, std::ostream* os) {
    *os << row.name;
}

// A permission failure for a by-id link that resolves to another node; the two flags choose
// between the user not being in the group at all and being in it without this login knowing yet.
OpenFailure NoPermission(bool inGroup, bool loginHasIt) {
    OpenFailure f;
    f.problem = OpenProblem::NoPermission;
    f.device = "/dev/serial/by-id/usb-FTDI-if00-port0";
    f.node = "/dev/ttyUSB0";
    // The mode 0660 shows up in the expected lines as crw-rw----, followed by owner:group.
    f.access = {"root", "dialout", 0660, false, "ayse", inGroup, loginHasIt};
    return f;
}

// An in-use failure with the given holders; the rows below use one, two and no holders, and each
// count gets its own wording.
OpenFailure InUse(std::vector<comm::Holder> holders) {
    OpenFailure f;
    f.problem = OpenProblem::InUse;
    f.device = "/dev/ttyACM0";
    // Device and node are one path here, so the expected lines name only /dev/ttyACM0.
    f.node = f.device;
    f.holders = std::move(holders);
    return f;
}

class ReasonLines : public testing::TestWithParam<ReasonRow> {};

TEST_P(ReasonLines, SayWhatIsWrongAndWhatToDo) {
    // Compared as UTF-8, so the Turkish letters in the expected lines must match byte for byte.
    EXPECT_EQ(seriallink::WhyNotOpen(GetParam().facts).ToUtf8(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Link, ReasonLines,
    testing::Values(
        ReasonRow{"NotInTheGroup", NoPermission(false, false),
                  "/dev/serial/by-id/usb-FTDI-if00-port0: izin yok (/dev/ttyUSB0 crw-rw---- "
                  "root:dialout). ayse kullanıcısı dialout grubunda değil: sudo adduser $USER "
                  "dialout, sonra oturumu kapatıp yeniden açın."},
        ReasonRow{"InTheGroupButNotThisLogin", NoPermission(true, false),
                  "/dev/serial/by-id/usb-FTDI-if00-port0: izin yok (/dev/ttyUSB0 crw-rw---- "
                  "root:dialout). ayse dialout grubunda, ama bu oturum bunu henüz bilmiyor: "
                  "oturumu kapatıp yeniden açın."},
        ReasonRow{"ModemManager", InUse({{812, "ModemManager"}}),
                  "/dev/ttyACM0: kullanımda: ModemManager (PID 812) tutuyor. ModemManager bu "
                  "cihaza dokunmasın diye bir udev kuralına ENV{ID_MM_DEVICE_IGNORE}=\"1\" "
                  "ekleyin."},
        ReasonRow{"TwoHolders", InUse({{40, "minicom"}, {41, "screen"}}),
                  "/dev/ttyACM0: kullanımda: minicom (PID 40), screen (PID 41) tutuyor. O "
                  "program bırakınca yeniden deneyin."},
        ReasonRow{"HolderUnseen", InUse({}),
                  "/dev/ttyACM0: kullanımda: başka bir program tutuyor (hangisi olduğu "
                  "görülemiyor)."}),
    [](const testing::TestParamInfo<ReasonRow>& info) { return info.param.name; });

// What no test machine has either: USB adapters, some named by no port, two of them alike.
TEST(PortsHint, NamesTheAdapterItsDetailsAndTheLineThatWouldMapTheOthers) {
    // A fully described adapter, its fields in the order the expected text shows them: node,
    // product, maker, serial, vendor and product ids (printed as four hex digits, 0403:6001),
    // by-id links and by-path links.
    comm::SerialDevice ftdi{"/dev/ttyUSB0",
                            "FT232R USB UART",
                            "FTDI",
                            "A50285BI",
                            0x0403,
                            0x6001,
                            {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
                            {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}};
    // An adapter with no maker, no serial and no by-id link, so its line shows only product and
    // ids.
    comm::SerialDevice ch1{"/dev/ttyUSB1",
                           "USB Serial",
                           "",
                           "",
                           0x1a86,
                           0x7523,
                           {},
                           {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"}};
    // Same model and ids as ch1 on another node, but with a by-id link of its own.
    comm::SerialDevice ch2 = ch1;
    ch2.node = "/dev/ttyUSB2";
    ch2.byId = {"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"};
    ch2.byPath = {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0"};
    comm::SerialDevice acm{"/dev/ttyACM0",
                           "Uno",
                           "Arduino",
                           "",
                           0x2341,
                           0x0043,
                           {"/dev/serial/by-id/usb-Arduino_Uno-if00"},
                           {}};

    comm::PortsOverview o;
    comm::PortFacts one;
    one.port = 1;
    one.variable = "SERIPORT_COM1";
    // With fromVariable set, the line reads SERIPORT_COM1=<mapping>; port two leaves it unset, so
    // its line shows the bare /dev/ttyS1 marked as the default, and its Missing state as "yok".
    one.fromVariable = true;
    one.mapping = ftdi.byId[0];
    one.node = ftdi.node;
    one.state = comm::PortFacts::State::Free;
    one.device = ftdi;
    comm::PortFacts two;
    two.port = 2;
    two.variable = "SERIPORT_COM2";
    two.mapping = "/dev/ttyS1";
    two.state = comm::PortFacts::State::Missing;
    o.ports = {one, two};
    // In the order the expected text lists them under the unnamed-devices heading.
    o.unnamed = {ch1, ch2, acm};
    // Marks ch1 and ch2 as sharing one by-id name, which makes the text end with the warning to
    // use their by-path links.
    o.sharingById = {{ch1, ch2}};

    // In the expected text, ch1 and ch2 are offered their by-path links since they share a by-id
    // name, while acm, which has no by-path link, is offered its by-id link.
    EXPECT_EQ(seriallink::PortsHint(o).ToUtf8(),
              "1: SERIPORT_COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0: "
              "-> /dev/ttyUSB0, boşta\n"
              "    FT232R USB UART, FTDI, seri no A50285BI, 0403:6001\n"
              "    /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0; "
              "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0\n"
              "2: /dev/ttyS1 (varsayılan): yok\n"
              "Hiçbir portun adlandırmadığı seri cihazlar:\n"
              "    /dev/ttyUSB1 (USB Serial, 1a86:7523): "
              "SERIPORT_COM2=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\n"
              "    /dev/ttyUSB2 (USB Serial, 1a86:7523): "
              "SERIPORT_COM1=/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0\n"
              "    /dev/ttyACM0 (Uno, Arduino, 2341:0043): "
              "SERIPORT_COM1=/dev/serial/by-id/usb-Arduino_Uno-if00\n"
              "Uyarı: /dev/ttyUSB1 ve /dev/ttyUSB2 aynı by-id adını paylaşıyor (seri numaraları "
              "onları ayırmıyor); bunlar için /dev/serial/by-path bağlantısını kullanın.");
}

}  // namespace
