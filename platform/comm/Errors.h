// The control's errors. Every failing get or put raises EOleException with one of the texts
// below, or with a "Cannot open <device>: <reason>" text that names the device and the
// system's reason; the host shows the message as it is.
#pragma once

#include <string_view>

namespace comm::message {

inline constexpr std::string_view kInvalidPortNumber = "Invalid port number";
inline constexpr std::string_view kPortAlreadyOpen = "Port already open";
inline constexpr std::string_view kPortNotOpen = "Operation valid only when the port is open";
inline constexpr std::string_view kMemberNotFound = "Member not found";
inline constexpr std::string_view kReadOnly = "Property is read-only";
inline constexpr std::string_view kWriteOnly = "Property is write-only";
inline constexpr std::string_view kTypeMismatch = "Type mismatch";
inline constexpr std::string_view kInvalidPersistedState = "Invalid persisted control state";
// Followed by the reason: "Invalid Settings string: rate 'x' is not a whole number".
inline constexpr std::string_view kInvalidSettingsPrefix = "Invalid Settings string: ";

}  // namespace comm::message

namespace comm {

// Raises EOleException. The text is converted to the system code page; what the page cannot
// hold (a device path in another script) becomes '?', which still reads as a message.
[[noreturn]] void Raise(std::u16string_view message);
// For the fixed ASCII messages above.
[[noreturn]] void Raise(std::string_view ascii);

}  // namespace comm
