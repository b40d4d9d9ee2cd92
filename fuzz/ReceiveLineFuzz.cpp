// The receive log line for any non-empty text: a blank, the first character's code as two
// upper-case hexadecimal digits, four blanks, the code in decimal, four blanks, then the
// received bytes exactly as they came.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "src/exchange/ReceiveLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    // A notification that brought nothing adds no line; the builder is never asked.
    if (size == 0) return 0;
    const std::string_view received(reinterpret_cast<const char*>(data), size);

    const AnsiString line = exchange::ReceiveLine(AnsiString::FromBytes(received));

    char head[32];
    const int n = std::snprintf(head, sizeof head, " %02X    %u    ", data[0], data[0]);
    const std::string_view expectedHead(head, static_cast<std::size_t>(n));
    const std::string& got = line.Bytes();
    FUZZ_CHECK(got.size() == expectedHead.size() + size);
    FUZZ_CHECK(std::string_view(got).substr(0, expectedHead.size()) == expectedHead);
    FUZZ_CHECK(std::string_view(got).substr(expectedHead.size()) == received);
    return 0;
}
