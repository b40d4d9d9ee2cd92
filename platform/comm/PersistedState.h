// The control's persisted block, stored with the window layout (as hex) and handed to the
// control when it is created. 60 bytes, little-endian:
//
//   offset size  field          default
//    0     u16   block size     60
//    2     u16   version        1
//    4     u16   CommPort       1
//    6     u16   RThreshold     1     received characters that raise OnComm; 0 = never
//    8     u16   SThreshold     0
//   10     u16   InputLen       0     characters one Input read returns; 0 = all
//   12     u16   Handshaking    0     0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
//   14     u16   flags          3     bit 0 DTREnable, bit 1 RTSEnable, bit 2 NullDiscard
//   16     u32   InBufferSize   1024
//   20     u32   OutBufferSize  512
//   24     32    Settings       "9600,n,8,1", ASCII, NUL-padded
//   56     u32   reserved       0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/comm/Settings.h"

namespace comm {

enum class Handshake : std::uint16_t { None = 0, XonXoff = 1, RtsCts = 2, RtsCtsXonXoff = 3 };

struct PersistedState {
    std::uint16_t commPort = 1;
    std::uint16_t rThreshold = 1;
    std::uint16_t sThreshold = 0;
    std::uint16_t inputLen = 0;
    Handshake handshaking = Handshake::None;
    bool dtrEnable = true;
    bool rtsEnable = true;
    bool nullDiscard = false;
    std::uint32_t inBufferSize = 1024;
    std::uint32_t outBufferSize = 512;
    LineSettings settings;

    friend bool operator==(const PersistedState&, const PersistedState&) = default;
};

inline constexpr std::size_t kPersistedBlockSize = 60;
inline constexpr std::uint16_t kPersistedVersion = 1;

// An empty block gives the defaults; anything that is not a valid 60-byte block raises
// EOleException "Invalid persisted control state".
PersistedState DecodePersistedState(const std::vector<std::uint8_t>& block);
std::vector<std::uint8_t> EncodePersistedState(const PersistedState& state);
// The bytes of a freshly placed control, as the layout stores them.
std::vector<std::uint8_t> DefaultPersistedBlock();

}  // namespace comm
