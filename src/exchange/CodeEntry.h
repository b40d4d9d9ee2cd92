// Characters that cannot be typed go into the send line by their code: three decimal digits
// in one field, two hexadecimal digits in the other. A field acts once it holds exactly its
// number of characters.
#pragma once

#include <optional>

#include "platform/system/AnsiString.h"

namespace exchange {

struct CodeField {
    int length;         // the field acts at exactly this many characters
    const char* radix;  // put before the text for the conversion: "" decimal, "$" hex
};

constexpr CodeField kDecimalField{3, ""};
constexpr CodeField kHexField{2, "$"};

// Nothing while the field is not yet complete; otherwise the low eight bits of the number
// the text stands for. A text that is no number raises EConvertError naming the converted
// text ("'$G1' is not a valid integer value").
std::optional<unsigned char> EnteredCode(const CodeField& field, const AnsiString& text);

}  // namespace exchange
