/*
 * Builds the Turkish port texts from facts gathered elsewhere. Each open failure becomes one line
 * naming the device, the problem and a remedy. A ports overview becomes the per-port tooltip.
 * Small formatters for mode, kind, identity, links and holders feed PortLine and the failure
 * helpers. Everything is assembled as UTF-8 std::string and converted to AnsiString once, at the
 * end of each public function.
 */
#include "src/link/PortReport.h"

#include <string>

#include "platform/system/Exception.h"

namespace seriallink {
namespace {

using comm::OpenProblem;

// As ls shows it: crw-rw----.
std::string ModeText(unsigned mode) {
    std::string text = "c";
    const char* letters = "rwxrwxrwx";
    // Bit 8 is the owner's read bit and maps to letters[0]; mode 0660 gives "crw-rw----". The
    // leading "c" is written whatever the mode.
    for (int bit = 8; bit >= 0; --bit) text += (mode >> bit) & 1 ? letters[8 - bit] : '-';
    return text;
}

// Matches the exact English kind phrases; any other kind reads as a device that is not a serial
// port.
std::string KindText(const std::string& kind) {
    if (kind == "a directory") return "bir klasör";
    if (kind == "a regular file") return "sıradan bir dosya";
    if (kind == "a FIFO") return "bir FIFO";
    if (kind == "a socket") return "bir soket";
    if (kind == "a block device") return "bir blok aygıtı";
    return "seri port olmayan bir aygıt";
}

std::string NoPermission(const comm::OpenFailure& f) {
    const comm::NodeAccess& a = f.access;
    std::string line = f.device + ": izin yok (" + f.node + " " + ModeText(a.mode) + " " + a.owner +
                       ":" + a.group + ").";
    // Both group bits, read and write (060), must be set. The checks run in order: for mode 0660 a
    // user outside the group gets the adduser advice, and a member whose session does not yet have
    // the group gets the re-login advice.
    const bool groupMay = (a.mode & 060) == 060;
    if (groupMay && !a.userInGroup)
        return line + " " + a.user + " kullanıcısı " + a.group +
               " grubunda değil: sudo adduser $USER " + a.group +
               ", sonra oturumu kapatıp yeniden açın.";
    if (groupMay && !a.loginHasGroup)
        return line + " " + a.user + " " + a.group +
               " grubunda, ama bu oturum bunu henüz bilmiyor: oturumu kapatıp yeniden açın.";
    // Reached when the group cannot open the node, so only the owner can; a user who is the owner
    // falls through to the generic advice.
    if (!groupMay && a.owner != a.user)
        return line + " Yalnızca " + a.owner +
               " açabilir: cihazın grubunu ve kipini bir udev kuralıyla düzeltin.";
    return line + " Cihazın sahibini, grubunu ve kipini denetleyin.";
}

std::string InUse(const comm::OpenFailure& f) {
    // An empty holder list means the holding process could not be seen, not that the port is free.
    if (f.holders.empty())
        return f.device + ": kullanımda: başka bir program tutuyor (hangisi olduğu görülemiyor).";
    std::string names;
    bool modemManager = false;
    for (const comm::Holder& h : f.holders) {
        if (!names.empty()) names += ", ";
        names += h.name + " (PID " + std::to_string(h.pid) + ")";
        // Any one holder named ModemManager switches the advice to the udev ignore rule.
        modemManager = modemManager || h.name == "ModemManager";
    }
    std::string line = f.device + ": kullanımda: " + names + " tutuyor.";
    if (modemManager)
        return line +
               " ModemManager bu cihaza dokunmasın diye bir udev kuralına "
               "ENV{ID_MM_DEVICE_IGNORE}=\"1\" ekleyin.";
    return line + " O program bırakınca yeniden deneyin.";
}

std::string Hex4(int value) {
    static const char* digits = "0123456789abcdef";
    std::string text(4, '0');
    // Exactly four lowercase digits, filled from the right: 0x403 gives "0403".
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

// "FT232R USB UART, FTDI, seri no A50285BI, 0403:6001"
std::string Identity(const comm::SerialDevice& d) {
    std::string text;
    auto add = [&](const std::string& part) {
        // Empty parts are skipped, so separators appear only between parts that are present.
        if (part.empty()) return;
        if (!text.empty()) text += ", ";
        text += part;
    };
    add(d.description);
    add(d.manufacturer);
    if (!d.serialNumber.empty()) add("seri no " + d.serialNumber);
    // The ID pair is shown only when both IDs are non-negative.
    if (d.vendorId >= 0 && d.productId >= 0) add(Hex4(d.vendorId) + ":" + Hex4(d.productId));
    return text;
}

std::string Links(const comm::SerialDevice& d) {
    std::string text;
    // All by-id links come before all by-path links, joined by "; ".
    for (const std::string& link : d.byId) text += (text.empty() ? "" : "; ") + link;
    for (const std::string& link : d.byPath) text += (text.empty() ? "" : "; ") + link;
    return text;
}

std::string Holders(const std::vector<comm::Holder>& holders) {
    std::string names;
    for (const comm::Holder& h : holders)
        names += (names.empty() ? "" : ", ") + h.name + " (PID " + std::to_string(h.pid) + ")";
    return names;
}

std::string StateText(const comm::PortFacts& p) {
    using State = comm::PortFacts::State;
    switch (p.state) {
        case State::Free:
            return "boşta";
        case State::InUse:
            return "kullanımda: " + Holders(p.holders);
        case State::HeldHere:
            return "bu program kullanıyor";
        case State::Missing:
            return "yok";
        case State::DanglingLink:
            return "bağlantı var, gösterdiği cihaz yok (adaptör çıkarılmış)";
        case State::NotSerial:
            return "seri cihaz değil (" + KindText(p.notSerialKind) + ")";
        case State::NoAccess:
            return "var, ama bu kullanıcı açamaz (izin yok)";
    }
    // Reached only for a value outside the listed states; the port line then ends with an empty
    // state.
    return {};
}

std::string PortLine(const comm::PortFacts& p) {
    using Kind = comm::PortFacts::Kind;
    // A port set by its variable shows "VAR=mapping"; otherwise the mapping is marked as the
    // default.
    std::string line =
        std::to_string(p.port) + ": " +
        (p.fromVariable ? p.variable + "=" + p.mapping : p.mapping + " (varsayılan)");
    // Empty, loop and remote ports return inside the switch, without state, identity or links;
    // only a device port gets them.
    switch (p.kind) {
        case Kind::Empty:
            return line + " boş: bu port açılamaz";
        case Kind::Loop:
            return line + ": yerleşik geri döngü, gönderilen geri gelir";
        case Kind::Remote:
            return line + (p.mapping.starts_with("rfc2217://")
                               ? ": başka bir makinedeki seri port (RFC 2217)"
                               : ": başka bir makineye ham TCP bağlantısı");
        case Kind::Device:
            break;
    }
    line += ": ";
    // The node is shown only when it differs from the mapping, as when the mapping is a link to
    // it.
    if (!p.node.empty() && p.node != p.mapping) line += "-> " + p.node + ", ";
    line += StateText(p);
    const std::string identity = Identity(p.device);
    if (!identity.empty()) line += "\n    " + identity;
    const std::string links = Links(p.device);
    if (!links.empty()) line += "\n    " + links;
    return line;
}

// Matched by node path; membership in any sharing group counts.
bool SharesById(const comm::PortsOverview& o, const comm::SerialDevice& d) {
    for (const auto& group : o.sharingById)
        for (const comm::SerialDevice& member : group)
            if (member.node == d.node) return true;
    return false;
}

}  // namespace

AnsiString PortsHint(const comm::PortsOverview& o) {
    std::string text;
    for (const comm::PortFacts& p : o.ports) text += (text.empty() ? "" : "\n") + PortLine(p);
    if (!o.unnamed.empty()) {
        // Suggested for the ports whose device is not there, in order; port 1 when all are.
        std::vector<const comm::PortFacts*> spare;
        for (const comm::PortFacts& p : o.ports)
            if (p.kind == comm::PortFacts::Kind::Device &&
                (p.state == comm::PortFacts::State::Missing ||
                 p.state == comm::PortFacts::State::DanglingLink))
                spare.push_back(&p);
        text += "\nHiçbir portun adlandırmadığı seri cihazlar:";
        std::size_t next = 0;
        for (const comm::SerialDevice& d : o.unnamed) {
            // Once the spare ports run out, each further device gets the first port's variable, or
            // SERIPORT_COM1 when there are no ports. With one spare port and two unnamed devices,
            // the second device reuses port 1's variable.
            const std::string variable = next < spare.size() ? spare[next++]->variable
                                         : o.ports.empty()   ? std::string("SERIPORT_COM1")
                                                             : o.ports.front().variable;
            // A by-id name is used only when no other adapter shares it, since a shared name could
            // point at either device. Otherwise the first by-path link is used, then the bare
            // node.
            const std::string name = !d.byId.empty() && !SharesById(o, d) ? d.byId.front()
                                     : !d.byPath.empty()                  ? d.byPath.front()
                                                                          : d.node;
            const std::string identity = Identity(d);
            text += "\n    " + d.node + (identity.empty() ? "" : " (" + identity + ")") + ": " +
                    variable + "=" + name;
        }
    }
    for (const auto& group : o.sharingById) {
        std::string nodes;
        for (std::size_t i = 0; i < group.size(); ++i)
            nodes += (i == 0 ? "" : i + 1 == group.size() ? " ve " : ", ") + group[i].node;
        text += "\nUyarı: " + nodes +
                " aynı by-id adını paylaşıyor (seri numaraları onları ayırmıyor); bunlar için "
                "/dev/serial/by-path bağlantısını kullanın.";
    }
    return Utf8ToAnsi(text);
}

AnsiString WhyNotOpen(const comm::OpenFailure& f) {
    std::string line;
    // Each case's line begins with the device, so the user sees which port failed.
    switch (f.problem) {
        case OpenProblem::NoPermission:
            line = NoPermission(f);
            break;
        case OpenProblem::InUse:
            line = InUse(f);
            break;
        case OpenProblem::Missing:
            // A dangling link means the name exists but its target is gone, hence the question
            // about an unplugged adapter.
            line = f.danglingLink
                       ? f.device + ": yok: bağlantının gösterdiği cihaz yok; adaptör çıkarıldı mı?"
                       : f.device + ": böyle bir cihaz yok; adaptör takılı mı, adı doğru mu?";
            break;
        case OpenProblem::NotSerial:
            line = f.device + ": seri cihaz değil (" + KindText(f.kind) + ").";
            break;
        case OpenProblem::UnknownHost:
            line = f.device + ": sunucu adı bilinmiyor; adı ve ağ bağlantısını denetleyin.";
            break;
        case OpenProblem::Refused:
            line = f.device + ": bağlantı reddedildi: " + f.node +
                   " üzerinde dinleyen yok; sunucu (ser2net) çalışıyor mu?";
            break;
        case OpenProblem::NoAnswer:
            line = f.device + ": " + f.node + " 3 saniyede yanıt vermedi; makine açık ve ağda mı?";
            break;
        case OpenProblem::Other:
            line = f.device + ": açılamadı: " + f.detail;
            break;
    }
    return Utf8ToAnsi(line);
}

AnsiString WhyNotOpen(const std::exception& error) {
    // The failure facts are tried first, then the library Exception, whose message is already an
    // AnsiString; for any other exception what() is converted as UTF-8.
    if (const auto* open = dynamic_cast<const comm::EOpenFailed*>(&error))
        return WhyNotOpen(open->Failure());
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return "açılamadı: "_ansi + own->Message();
    return Utf8ToAnsi(std::string("açılamadı: ") + error.what());
}

}  // namespace seriallink
