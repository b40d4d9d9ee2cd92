// What a fuzz target does when a property fails: say which one, with the input in hex, and
// abort so libFuzzer keeps the input as a crash artifact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline const std::uint8_t* gInput = nullptr;
inline std::size_t gInputSize = 0;

// Called first by every target so a failing check can show what it was given.
inline void Remember(const std::uint8_t* data, std::size_t size) {
    gInput = data;
    gInputSize = size;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "\n%s:%d: property failed: %s\ninput (%zu bytes):", file, line, what,
                 gInputSize);
    for (std::size_t i = 0; i < gInputSize && i < 256; ++i)
        std::fprintf(stderr, " %02x", gInput[i]);
    std::fprintf(stderr, "%s\n", gInputSize > 256 ? " ..." : "");
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? static_cast<void>(0) : ::fuzz::Fail(__FILE__, __LINE__, #cond))
