// What each port number stands for right now, for the port list's tooltip: the mapping, what
// it resolves to, whether the device is there and who holds it, and for a USB device what
// the system knows of it; and the serial devices present that no port names. Looked up
// when asked, never kept.
#pragma once

#include <string>
#include <vector>

#include "platform/comm/OpenFailure.h"

namespace comm {

struct SerialDevice {
    std::string node;  // /dev/ttyUSB0
    std::string description, manufacturer, serialNumber;
    int vendorId = -1, productId = -1;      // -1: not a USB device, or not known
    std::vector<std::string> byId, byPath;  // the udev links that lead to it
};

struct PortFacts {
    enum class Kind { Device, Loop, Remote, Empty };
    enum class State { Free, InUse, HeldHere, Missing, DanglingLink, NotSerial, NoAccess };

    int port = 0;
    std::string variable;  // "SERIPORT_COM2"
    bool fromVariable = false;
    std::string mapping;  // the variable's value, or the default device
    Kind kind = Kind::Device;
    // Kind::Device:
    std::string node;  // what the mapping resolves to, when it does
    State state = State::Missing;
    std::string notSerialKind;    // State::NotSerial: "a directory", ...
    std::vector<Holder> holders;  // State::InUse
    SerialDevice device;          // when the system lists the node as a serial port
};

struct PortsOverview {
    std::vector<PortFacts> ports;
    // Serial devices no port names.
    std::vector<SerialDevice> unnamed;
    // Groups of two or more adapters that udev would give one by-id name (no serial
    // number tells them apart): only one of them can have the link.
    std::vector<std::vector<SerialDevice>> sharingById;
};

PortsOverview LookAtPorts(int firstPort, int lastPort);

}  // namespace comm
