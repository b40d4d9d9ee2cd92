/*
 * Converts between PersistedState and its 60-byte little-endian block. Decoding checks the header,
 * then each numeric field, then the reserved word, and only then the settings text; every failure
 * goes through Invalid, so the caller sees a single error. Encoding starts from a zeroed block, so
 * the NUL padding and the reserved word come out zero without being written. DefaultPersistedBlock
 * is the encoding of a default-constructed state.
 */
#include "platform/comm/PersistedState.h"

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/comm/Errors.h"
#include "platform/comm/PortMap.h"

namespace comm {
namespace {

// The settings text fills bytes 24 to 55; the reserved u32 that follows at 56 must be zero when
// decoding.
constexpr std::size_t kSettingsOffset = 24;
constexpr std::size_t kSettingsSize = 32;
constexpr std::uint16_t kDtrEnable = 1u << 0;
constexpr std::uint16_t kRtsEnable = 1u << 1;
constexpr std::uint16_t kNullDiscard = 1u << 2;
// A flags word with any other bit set is refused by DecodePersistedState rather than ignored.
constexpr std::uint16_t kKnownFlags = kDtrEnable | kRtsEnable | kNullDiscard;

[[noreturn]] void Invalid() {
    Raise(message::kInvalidPersistedState);
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Low byte first: the bytes 0x3C 0x00 read as 60.
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Takes printable ASCII from 0x21 to 0x7E (a space is refused) up to the first NUL or the end of
// the 32 bytes. Every byte after that NUL must also be NUL. For example, "9600,n,8,1" is 10 bytes
// followed by 22 NULs, and 32 characters with no NUL are accepted. A parse error from
// ParseSettings becomes the invalid-state error.
LineSettings DecodeSettings(const std::vector<std::uint8_t>& b) {
    std::u16string text;
    std::size_t i = kSettingsOffset;
    const std::size_t end = kSettingsOffset + kSettingsSize;
    for (; i < end && b[i] != 0; ++i) {
        if (b[i] < 0x21 || b[i] > 0x7e) Invalid();
        text += static_cast<char16_t>(b[i]);
    }
    for (; i < end; ++i)
        if (b[i] != 0) Invalid();
    try {
        return ParseSettings(text);
    } catch (const EOleException&) {
        Invalid();
    }
}

}  // namespace

PersistedState DecodePersistedState(const std::vector<std::uint8_t>& block) {
    // The size field and the version must both match, as must the vector's own length.
    if (block.empty()) return PersistedState();
    if (block.size() != kPersistedBlockSize || U16(block, 0) != kPersistedBlockSize ||
        U16(block, 2) != kPersistedVersion)
        Invalid();

    PersistedState state;
    state.commPort = U16(block, 4);
    state.rThreshold = U16(block, 6);
    state.sThreshold = U16(block, 8);
    state.inputLen = U16(block, 10);
    const std::uint16_t handshaking = U16(block, 12);
    const std::uint16_t flags = U16(block, 14);
    state.inBufferSize = U32(block, 16);
    state.outBufferSize = U32(block, 20);
    // Only these fields are range-checked: the port must be from kMinPort to kMaxPort, handshaking
    // must be 0 to 3 to match the enum, and neither buffer size may be 0. The thresholds and
    // InputLen take any value.
    if (state.commPort < kMinPort || state.commPort > kMaxPort || handshaking > 3 ||
        (flags & ~kKnownFlags) != 0 || state.inBufferSize == 0 || state.outBufferSize == 0 ||
        U32(block, 56) != 0)
        Invalid();
    state.handshaking = static_cast<Handshake>(handshaking);
    state.dtrEnable = flags & kDtrEnable;
    state.rtsEnable = flags & kRtsEnable;
    state.nullDiscard = flags & kNullDiscard;
    state.settings = DecodeSettings(block);
    return state;
}

std::vector<std::uint8_t> EncodePersistedState(const PersistedState& state) {
    std::vector<std::uint8_t> block(kPersistedBlockSize, 0);
    PutU16(block, 0, kPersistedBlockSize);
    PutU16(block, 2, kPersistedVersion);
    PutU16(block, 4, state.commPort);
    PutU16(block, 6, state.rThreshold);
    PutU16(block, 8, state.sThreshold);
    PutU16(block, 10, state.inputLen);
    PutU16(block, 12, static_cast<std::uint16_t>(state.handshaking));
    PutU16(block, 14,
           static_cast<std::uint16_t>((state.dtrEnable ? kDtrEnable : 0) |
                                      (state.rtsEnable ? kRtsEnable : 0) |
                                      (state.nullDiscard ? kNullDiscard : 0)));
    PutU32(block, 16, state.inBufferSize);
    PutU32(block, 20, state.outBufferSize);
    const std::u16string text = FormatSettings(state.settings);
    // At most 32 code units are written, each cut to its low byte; a shorter text leaves the
    // zeroed rest of the field as its NUL padding.
    for (std::size_t i = 0; i < text.size() && i < kSettingsSize; ++i)
        block[kSettingsOffset + i] = static_cast<std::uint8_t>(text[i]);
    return block;
}

std::vector<std::uint8_t> DefaultPersistedBlock() {
    return EncodePersistedState(PersistedState());
}

}  // namespace comm
