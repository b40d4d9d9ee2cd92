// The system's 8-bit code page, Windows-1254 (Turkish). The mapping is a bijection between
// the 256 byte values and 256 UTF-16 code units: the seven bytes that 1254 leaves undefined
// (0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E) map to the C1 code points of the same value,
// as Windows does, so every byte survives 8-bit -> wide -> 8-bit.
#pragma once

#include <optional>

#include "AnsiString.h"

namespace codepage {

char16_t ToWide(unsigned char code);
// The byte for a UTF-16 code unit, or nothing when 1254 cannot hold it.
std::optional<unsigned char> FromWide(char16_t unit);
// Whether every unit of `text` has a byte in 1254.
bool CanEncode(std::u16string_view text);

}  // namespace codepage

WideString AnsiToWide(const AnsiString& text);
// Units the code page cannot hold become '?', the system's default character.
AnsiString WideToAnsi(std::u16string_view text);
