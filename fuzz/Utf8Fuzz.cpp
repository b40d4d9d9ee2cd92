// UTF-8 into code page 1254 from arbitrary bytes. FromUtf8 is strict: it either refuses with
// std::invalid_argument or gives text that converts back to exactly the UTF-8 it was given
// (so no overlong or otherwise non-canonical form is accepted). Utf8ToAnsi is lenient: it
// never throws, never grows the text, and agrees with FromUtf8 wherever FromUtf8 accepts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "fuzz/Check.h"
#include "platform/system/AnsiString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);

    const AnsiString lenient = Utf8ToAnsi(utf8);
    FUZZ_CHECK(static_cast<std::size_t>(lenient.Length()) <= size);

    std::optional<AnsiString> strict;
    try {
        strict = AnsiString::FromUtf8(utf8);
    } catch (const std::invalid_argument&) {
        // Refusing is allowed; any other exception escapes and is reported as a crash.
    }
    if (strict) {
        const std::string back = strict->ToUtf8();
        FUZZ_CHECK(AnsiString::FromUtf8(back) == *strict);
        FUZZ_CHECK(back == utf8);
        FUZZ_CHECK(lenient == *strict);
    }

    // Every 8-bit text has a UTF-8 form that both readers take back unchanged.
    const AnsiString bytes = AnsiString::FromBytes(utf8);
    const std::string asUtf8 = bytes.ToUtf8();
    FUZZ_CHECK(AnsiString::FromUtf8(asUtf8) == bytes);
    FUZZ_CHECK(Utf8ToAnsi(asUtf8) == bytes);
    return 0;
}
