/*
 * Builds a fresh snapshot of ports firstPort to lastPort for display. SerialDevicesPresent asks Qt
 * once for the serial ports, storing canonical nodes and their udev links. LookAt sorts each
 * port's mapping by kind and, for a device path, works out its state, attaching the matching
 * listed device. LookAtPorts then collects the listed devices that no port resolved to and groups
 * USB adapters that would share a by-id name.
 */
#include "platform/comm/PortInfo.h"

#include <unistd.h>
#include <QSerialPortInfo>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/comm/Device.h"
#include "platform/comm/DeviceProbe.h"
#include "platform/comm/PortMap.h"

namespace comm {
namespace {

constexpr const char* kById = "/dev/serial/by-id";
constexpr const char* kByPath = "/dev/serial/by-path";

std::vector<SerialDevice> SerialDevicesPresent() {
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
        d.node = info.systemLocation().toStdString();
        const device::PathCheck check = device::CheckDevicePath(d.node);
        // The node is made canonical so that it compares equal to a port whose mapping reaches the
        // same device through a symlink.
        if (!check.canonical.empty()) d.node = check.canonical;
        d.description = info.description().toStdString();
        d.manufacturer = info.manufacturer().toStdString();
        d.serialNumber = info.serialNumber().toStdString();
        if (info.hasVendorIdentifier()) d.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) d.productId = info.productIdentifier();
        d.byId = device::LinksTo(d.node, kById);
        d.byPath = device::LinksTo(d.node, kByPath);
        devices.push_back(std::move(d));
    }
    return devices;
}

PortFacts LookAt(int port, const std::vector<SerialDevice>& present) {
    PortFacts f;
    f.port = port;
    f.variable = PortVariable(port);
    // This is true even for a variable that is set but empty; its empty mapping then makes the
    // port Kind::Empty.
    f.fromVariable = std::getenv(f.variable.c_str()) != nullptr;
    f.mapping = DeviceForPort(port);
    if (f.mapping.empty()) {
        f.kind = PortFacts::Kind::Empty;
        return f;
    }
    // This must come before the general "://" test, or a loopback would be classed as Remote.
    if (f.mapping.starts_with("loop://")) {
        f.kind = PortFacts::Kind::Loop;
        return f;
    }
    if (f.mapping.find("://") != std::string::npos) {
        f.kind = PortFacts::Kind::Remote;
        return f;
    }
    const device::PathCheck check = device::CheckDevicePath(f.mapping);
    if (check.canonical.empty()) {
        // When the path cannot be resolved, a missing target is told apart as a dangling symlink
        // or a plain missing path; anything else is NotSerial, with the checker's description of
        // what it is.
        f.state = check.missing ? (device::IsSymlink(f.mapping) ? PortFacts::State::DanglingLink
                                                                : PortFacts::State::Missing)
                                : PortFacts::State::NotSerial;
        f.notSerialKind = check.kind;
        return f;
    }
    f.node = check.canonical;
    for (const SerialDevice& d : present)
        if (d.node == f.node) f.device = d;
    if (f.device.node.empty()) f.device.node = f.node;
    if (!device::IsTerminalDevice(f.node)) {
        f.state = PortFacts::State::NotSerial;
        f.notSerialKind = "a device that is no serial port";
        return f;
    }
    std::vector<Holder> holders = device::HoldersOf(f.node);
    const int self = static_cast<int>(::getpid());
    // Holders in this process are dropped from the list and only remembered, so another process
    // holding the port wins: it is InUse even if this process holds it too.
    const bool here = std::erase_if(holders, [&](const Holder& h) { return h.pid == self; }) > 0;
    if (!holders.empty()) {
        f.state = PortFacts::State::InUse;
        f.holders = std::move(holders);
    } else if (here) {
        f.state = PortFacts::State::HeldHere;
    } else {
        // The access check runs only when nobody holds the node.
        f.state =
            device::AccessOf(f.node).allowed ? PortFacts::State::Free : PortFacts::State::NoAccess;
    }
    return f;
}

}  // namespace

PortsOverview LookAtPorts(int firstPort, int lastPort) {
    PortsOverview overview;
    const std::vector<SerialDevice> present = SerialDevicesPresent();
    // The range is inclusive, and it gives no ports when firstPort > lastPort.
    for (int port = firstPort; port <= lastPort; ++port)
        overview.ports.push_back(LookAt(port, present));
    for (const SerialDevice& d : present) {
        // Loop, remote and empty ports keep an empty node, so only ports that resolved to a device
        // can name one.
        const bool named = std::any_of(overview.ports.begin(), overview.ports.end(),
                                       [&](const PortFacts& p) { return p.node == d.node; });
        if (!named) overview.unnamed.push_back(d);
    }
    // udev's by-id name is made of the maker, the model and the serial number: adapters alike
    // in all three share it.
    std::map<std::tuple<int, int, std::string, std::string>, std::vector<SerialDevice>> alike;
    for (const SerialDevice& d : present)
        if (d.vendorId >= 0)
            alike[{d.vendorId, d.productId, d.serialNumber, d.description}].push_back(d);
    for (auto& [key, group] : alike)
        if (group.size() > 1) overview.sharingById.push_back(std::move(group));
    return overview;
}

}  // namespace comm
