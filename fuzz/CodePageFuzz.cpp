// Code page 1254 in both directions. Bytes -> wide -> bytes must give back every byte (the
// page is a bijection on 256 values); wide -> bytes must hold for any UTF-16 units, with
// '?' exactly for the units the page has no byte for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Check.h"
#include "platform/system/CodePage.h"

namespace {

void BytesRoundTrip(const std::uint8_t* data, std::size_t size) {
    const AnsiString text =
        AnsiString::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const WideString wide = AnsiToWide(text);
    FUZZ_CHECK(wide.size() == size);
    FUZZ_CHECK(codepage::CanEncode(wide));
    for (std::size_t i = 0; i < size; ++i) {
        FUZZ_CHECK(wide[i] == codepage::ToWide(data[i]));
        FUZZ_CHECK(codepage::FromWide(wide[i]) == data[i]);
    }
    FUZZ_CHECK(WideToAnsi(wide) == text);
}

void UnitsToBytes(const std::uint8_t* data, std::size_t size) {
    // Little-endian pairs; an odd last byte is dropped.
    WideString wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const AnsiString narrow = WideToAnsi(wide);
    FUZZ_CHECK(static_cast<std::size_t>(narrow.Length()) == wide.size());
    bool all = true;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const unsigned char got = narrow.Code(static_cast<int>(i) + 1);
        if (const auto code = codepage::FromWide(wide[i])) {
            FUZZ_CHECK(got == *code);
            FUZZ_CHECK(codepage::ToWide(*code) == wide[i]);
        } else {
            all = false;
            FUZZ_CHECK(got == '?');
        }
    }
    FUZZ_CHECK(codepage::CanEncode(wide) == all);
    // What the page holds comes back unchanged through the other direction.
    if (all) FUZZ_CHECK(AnsiToWide(narrow) == wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    BytesRoundTrip(data, size);
    UnitsToBytes(data, size);
    return 0;
}
