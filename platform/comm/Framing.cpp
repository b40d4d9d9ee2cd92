/*
 * Compares the line the kernel reports after a change with the line that was asked for, and words
 * the first difference as a refusal. The checks run in the order rate, data bits, parity, then
 * stop bits, so only one difference is ever reported.
 */
#include "platform/comm/Framing.h"

#include <cstdlib>

namespace comm {
namespace {

// Any code other than e, o, m or s reads as "no", including 'n'.
const char* ParityName(char parity) {
    switch (parity) {
        case 'e':
            return "even";
        case 'o':
            return "odd";
        case 'm':
            return "mark";
        case 's':
            return "space";
        default:
            return "no";
    }
}

}  // namespace

std::optional<std::string> NotInTermios(const LineSettings& asked) {
    if (asked.stopBits == StopBits::OnePointFive)
        return "1.5 stop bits are not supported on this system";
    return std::nullopt;
}

std::optional<std::string> FramingRefused(const LineSettings& asked, const KernelLine& kernel,
                                          bool pseudoTerminal) {
    // Drivers round a rate to what their clock can divide; a UART tolerates about 2%
    // between the two ends, more is a rate the device cannot do.
    const long long rate = kernel.outputRate;
    // Refused only beyond 2%: asked 115200 and kept 115384 gives 184*50 = 9200, within; kept
    // 117647 gives 2447*50 = 122350, more than 115200, refused.
    if (std::llabs(rate - asked.baud) * 50 > asked.baud)
        return "the device refused " + std::to_string(asked.baud) + " baud (it kept " +
               std::to_string(rate) + ")";
    // A pseudo-terminal skips only these two checks; its rate and stop bits are still compared.
    if (!pseudoTerminal && kernel.dataBits != asked.dataBits)
        return "the device refused " + std::to_string(asked.dataBits) + " data bits (it kept " +
               std::to_string(kernel.dataBits) + ")";
    if (!pseudoTerminal && kernel.parity != asked.parity)
        return std::string("the device refused ") + ParityName(asked.parity) + " parity (it kept " +
               ParityName(kernel.parity) + " parity)";
    switch (asked.stopBits) {
        case StopBits::OnePointFive:
            return NotInTermios(asked);
        case StopBits::One:
            if (kernel.twoStopBits) return "the device refused 1 stop bit (it kept 2)";
            break;
        case StopBits::Two:
            if (!kernel.twoStopBits) return "the device refused 2 stop bits (it kept 1)";
            break;
    }
    return std::nullopt;
}

}  // namespace comm
