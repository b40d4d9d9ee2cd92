#include "AnsiString.h"

#include <stdexcept>

#include "CodePage.h"

namespace {

// Decodes one UTF-8 sequence at `i`; throws on malformed input (literals are ours to fix).
// Overlong forms ("\xC0\xAF" for '/'), surrogates and values past U+10FFFF are malformed:
// a text has one UTF-8 form, so a check made on it holds for what it decodes to.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        least = 0x10000;
    } else {
        throw std::invalid_argument("malformed UTF-8 text");
    }
    char32_t cp = lead & (0x3F >> extra);
    while (extra-- > 0) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            throw std::invalid_argument("malformed UTF-8 text");
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throw std::invalid_argument("malformed UTF-8 text");
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<unsigned char> CodeOf(char32_t cp) {
    return cp > 0xFFFF ? std::nullopt : codepage::FromWide(static_cast<char16_t>(cp));
}

}  // namespace

AnsiString AnsiString::FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto code = CodeOf(DecodeUtf8(utf8, i));
        if (!code) throw std::invalid_argument("text outside code page 1254");
        out += static_cast<char>(*code);
    }
    return AnsiString(std::move(out));
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::optional<unsigned char> code;
        try {
            code = CodeOf(DecodeUtf8(utf8, i));
        } catch (const std::invalid_argument&) {
            // A broken sequence: the decoder has moved past its first byte; go on from there.
        }
        out += static_cast<char>(code ? *code : '?');
    }
    return AnsiString(std::move(out));
}

std::string AnsiString::ToUtf8() const {
    std::string out;
    out.reserve(bytes_.size());
    for (char c : bytes_) AppendUtf8(out, codepage::ToWide(static_cast<unsigned char>(c)));
    return out;
}
