/*
 * Keeps one process-wide table from class identifier to factory. Identifiers are upper-cased
 * before every store and lookup, so any spelling of the same hex digits finds one entry.
 * Registering an identifier again replaces its factory.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "Dispatch.h"

namespace {

std::string Normalize(std::string_view clsid) {
    std::string key(clsid);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

std::map<std::string, ControlFactory>& Registry() {
    // A function-local static is built on the first call, so registration works even from other
    // static initializers.
    static std::map<std::string, ControlFactory> registry;
    return registry;
}

}  // namespace

void RegisterControlClass(std::string_view clsid, ControlFactory factory) {
    Registry()[Normalize(clsid)] = std::move(factory);
}

std::unique_ptr<IOleControl> CreateControl(std::string_view clsid,
                                           const std::vector<std::uint8_t>& persisted) {
    const auto it = Registry().find(Normalize(clsid));
    if (it == Registry().end()) throw EOleException("Class not registered"_ansi);
    return it->second(persisted);
}
