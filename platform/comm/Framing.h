// Whether the device took the line parameters it was asked for. QSerialPort hands the
// parameters to the kernel and does not look at what the driver kept; a UART that cannot
// do 5 data bits, or mark parity, silently keeps its old framing. Reading the kernel's
// termios back after the change and comparing is the only way not to report success for a
// framing the device refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/comm/Settings.h"

namespace comm {

// The line as the kernel holds it (termios2).
struct KernelLine {
    std::uint32_t inputRate = 0;
    std::uint32_t outputRate = 0;
    int dataBits = 8;
    char parity = 'n';  // n, e, o, m or s
    bool twoStopBits = false;
};

// What termios cannot express at all, whatever the device: 1.5 stop bits. Nothing when it
// can; otherwise why not, "1.5 stop bits are not supported on this system".
std::optional<std::string> NotInTermios(const LineSettings& asked);

// Nothing when the kernel holds what was asked; otherwise what the device refused, e.g.
// "the device refused 7 data bits (it kept 8)". A pseudo-terminal always keeps 8 data bits
// and no parity, which is not a refusal: nothing on a pty is ever framed. What NotInTermios
// refuses is refused here too.
std::optional<std::string> FramingRefused(const LineSettings& asked, const KernelLine& kernel,
                                          bool pseudoTerminal);

}  // namespace comm
