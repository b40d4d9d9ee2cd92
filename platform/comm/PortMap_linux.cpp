#include "platform/comm/PortMap.h"

namespace comm {

// The kernel names the built-in UARTs from 0.
std::string DefaultDevice(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace comm
