// The control's persisted block from the layout, on arbitrary bytes. It is either refused
// with EOleException "Invalid persisted control state" or decoded into a state that encodes
// back to the same block: every field at its place, with only the settings text written in
// its canonical form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/Check.h"
#include "platform/automation/Dispatch.h"
#include "platform/comm/PersistedState.h"

namespace {

constexpr std::size_t kSettingsAt = 24;
constexpr std::size_t kSettingsEnd = 56;

std::optional<comm::PersistedState> Decode(const std::vector<std::uint8_t>& block) {
    try {
        return comm::DecodePersistedState(block);
    } catch (const EOleException& e) {
        FUZZ_CHECK(e.Message().Bytes() == "Invalid persisted control state");
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    const std::vector<std::uint8_t> block(data, data + size);

    const auto state = Decode(block);
    if (!state) {
        FUZZ_CHECK(size != 0);
        return 0;
    }
    if (size == 0) FUZZ_CHECK(*state == comm::PersistedState());

    const std::vector<std::uint8_t> encoded = comm::EncodePersistedState(*state);
    FUZZ_CHECK(encoded.size() == comm::kPersistedBlockSize);
    const auto again = Decode(encoded);
    FUZZ_CHECK(again && *again == *state);
    if (size == 0) {
        FUZZ_CHECK(encoded == comm::DefaultPersistedBlock());
        return 0;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (i < kSettingsAt || i >= kSettingsEnd) FUZZ_CHECK(encoded[i] == block[i]);
    return 0;
}
