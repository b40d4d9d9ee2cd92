// What the program tells the user about a port beyond the window's own texts, in Turkish:
// why it did not open, with what to do about it, in one line (standard error and the tooltip
// of "Başlat"); and what each port number stands for now (the tooltip of "Seri Port").
#pragma once

#include <exception>

#include "platform/comm/OpenFailure.h"
#include "platform/comm/PortInfo.h"
#include "platform/system/AnsiString.h"

namespace seriallink {

AnsiString WhyNotOpen(const comm::OpenFailure& failure);
// For whatever putting PortOpen true raised: the facts when the control gave them, its
// message otherwise.
AnsiString WhyNotOpen(const std::exception& error);

// One line per port (and one more for a USB device's details and links), then the serial
// devices that no port names, each with the line that would map it, and a warning for
// adapters that share a by-id name.
AnsiString PortsHint(const comm::PortsOverview& overview);

}  // namespace seriallink
