// What the control needs from the operating system beyond QSerialPort: a device path that
// names one device, the line as the kernel holds it, and a bounded close.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/comm/Framing.h"

namespace comm::device {

struct PathCheck {
    std::string canonical;  // set when the path names a character device
    std::string error;      // otherwise why not, e.g. "No such file or directory"
    bool missing = false;   // nothing there (a link may be, naming nothing)
    std::string kind;       // what is there instead of a device: "a directory", ...
};

// Resolves symlinks so that a device and a link to it take the same lock file, and refuses
// what cannot be a serial device (directory, regular file, FIFO, socket, block device).
PathCheck CheckDevicePath(const std::string& path);

// Whether `path` names something now, following links.
bool Exists(const std::string& path);
// Whether `path` itself is a symbolic link (not what it points to).
bool IsSymlink(const std::string& path);

// Pseudo-terminal slaves keep 8 data bits and no parity whatever they are asked.
bool IsPseudoTerminal(std::intptr_t handle);

std::optional<KernelLine> ReadKernelLine(std::intptr_t handle);

// Waits until the driver has sent its output queue or the deadline passes, then discards
// what is left, so that closing never blocks on the driver's own closing wait (30 s on a
// UART whose flow control holds it).
void FinishOutput(std::intptr_t handle, std::chrono::steady_clock::time_point deadline);

}  // namespace comm::device
