// What is behind a device path and who holds it, for explaining a failed open and for the
// port list's tooltip. Plain looks at the system: none of them opens the device.
#pragma once

#include <string>
#include <vector>

#include "platform/comm/OpenFailure.h"

namespace comm::device {

NodeAccess AccessOf(const std::string& node);

// Whether `node` is a character device of the terminal kind (a serial port, a pty).
bool IsTerminalDevice(const std::string& node);

// Where QSerialPort keeps the lock file of `node` (the first lock folder it may use), and
// whether one is there now.
std::string LockFileOf(const std::string& node);

// The processes that hold `node`: those whose open descriptors this process may see
// (/proc/*/fd), and the one a lock file names, if it is alive. Oldest process first.
std::vector<Holder> HoldersOf(const std::string& node);

// The links in `folder` (/dev/serial/by-id, by-path) that resolve to `node`.
std::vector<std::string> LinksTo(const std::string& node, const std::string& folder);

}  // namespace comm::device
