/*
 * Prefixes the radix and lets StrToInt reject non-numbers; "300" in the decimal field gives 300 &
 * 0xFF, 44.
 */
#include "CodeEntry.h"

#include "platform/vcl/SysUtils.h"

namespace exchange {

std::optional<unsigned char> EnteredCode(const CodeField& field, const AnsiString& text) {
    if (text.Length() != field.length) return std::nullopt;
    const int value = StrToInt(AnsiString::FromBytes(field.radix) + text);
    return static_cast<unsigned char>(value & 0xFF);
}

}  // namespace exchange
