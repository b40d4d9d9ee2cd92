// 8-bit text: one byte per character, codes 0..255, in the system code page (Windows-1254).
// WideString is the UTF-16 text that automation properties carry. Conversions between the
// two go through the code page in CodePage.h; nothing else in the program converts text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

using WideString = std::u16string;

class AnsiString {
  public:
    AnsiString() = default;
    explicit AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}
    static AnsiString FromBytes(std::string_view bytes) { return AnsiString(std::string(bytes)); }
    // Source files are UTF-8; this re-encodes a literal into the code page. It throws on a
    // character the code page cannot hold, so a wrong literal fails loudly, never silently.
    static AnsiString FromUtf8(std::string_view utf8);

    int Length() const { return static_cast<int>(bytes_.size()); }
    bool IsEmpty() const { return bytes_.empty(); }
    const std::string& Bytes() const { return bytes_; }
    std::string& Bytes() { return bytes_; }
    // The code of character i, counted from 1 as the class library does.
    unsigned char Code(int i) const { return static_cast<unsigned char>(bytes_.at(i - 1)); }
    std::string ToUtf8() const;

    AnsiString& operator+=(const AnsiString& other) {
        bytes_ += other.bytes_;
        return *this;
    }
    AnsiString& operator+=(unsigned char code) {
        bytes_ += static_cast<char>(code);
        return *this;
    }
    friend AnsiString operator+(AnsiString a, const AnsiString& b) { return a += b; }
    friend bool operator==(const AnsiString& a, const AnsiString& b) {
        return a.bytes_ == b.bytes_;
    }
    friend bool operator!=(const AnsiString& a, const AnsiString& b) { return !(a == b); }

  private:
    std::string bytes_;
};

// Text from outside (file names, the environment) in the code page, '?' for what it cannot
// hold or what is not UTF-8.
AnsiString Utf8ToAnsi(std::string_view utf8);

// "Başlat"_ansi: a UTF-8 source literal as 8-bit text.
inline AnsiString operator""_ansi(const char* utf8, std::size_t n) {
    return AnsiString::FromUtf8(std::string_view(utf8, n));
}
