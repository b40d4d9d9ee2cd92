/*
 * Maps port numbers to device names from the SERIPORT_COM<N> variables, and falls back to
 * DefaultDevice when a variable is unset.
 */
#include "platform/comm/PortMap.h"

#include <cstdlib>
#include <string_view>

#include "platform/comm/Errors.h"

namespace comm {
std::string PortVariable(int port) {
    return "SERIPORT_COM" + std::to_string(port);
}

std::string DeviceForPort(int port) {
    if (const char* value = std::getenv(PortVariable(port).c_str())) return value;
    return DefaultDevice(port);
}

bool ReconnectWanted() {
    const char* value = std::getenv("SERIPORT_RECONNECT");
    // Only the exact text "0" turns reconnecting off; an unset variable, an empty one or any other
    // value leaves it on.
    return !(value && std::string_view(value) == "0");
}

std::string DeviceToOpen(int port) {
    const std::string variable = PortVariable(port);
    const char* value = std::getenv(variable.c_str());
    if (!value) return DefaultDevice(port);
    // Unlike DeviceForPort, an empty value is an error here rather than a mapping.
    if (*value == '\0') Raise(variable + " is empty");
    return value;
}

}  // namespace comm
