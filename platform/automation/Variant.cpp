/*
 * Each conversion funnels through AsInteger, which reads any held kind as a 64-bit number, and
 * Narrow, which range-checks it for the requested width. Text conversions widen 8-bit bytes only
 * on demand. Type reporting and equality treat the two text forms as one kind.
 */
#include "Variant.h"

#include <limits>
#include <string>

#include "platform/system/CodePage.h"

namespace {

[[noreturn]] void Mismatch() {
    throw EVariantError("Invalid variant type conversion"_ansi);
}

// Strict decimal text -> integer, as automation coerces a string to a number.
std::int64_t ParseInteger(const WideString& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // A lone sign or an all-blank string has no digits and is refused.
    if (i == text.size()) Mismatch();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') Mismatch();
        value = value * 10 + (text[i] - u'0');
        // The bound keeps the int64 from overflowing while still letting the largest magnitude of
        // int32 through. For example, "-2147483648" accumulates 2147483648, which is within the
        // bound, and negates to a value Narrow accepts.
        if (value > (std::int64_t{1} << 32))
            throw EVariantError("Overflow while converting variant"_ansi);
    }
    return negative ? -value : value;
}

template <typename Raw>
std::int64_t AsInteger(const Raw& raw) {
    if (std::holds_alternative<std::monostate>(raw)) return 0;
    if (auto b = std::get_if<bool>(&raw)) return *b ? -1 : 0;
    if (auto s = std::get_if<std::int16_t>(&raw)) return *s;
    if (auto l = std::get_if<std::int32_t>(&raw)) return *l;
    if (auto a = std::get_if<AnsiString>(&raw)) return ParseInteger(AnsiToWide(*a));
    return ParseInteger(std::get<WideString>(raw));
}

template <typename T>
T Narrow(std::int64_t value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        throw EVariantError("Overflow while converting variant"_ansi);
    return static_cast<T>(value);
}

}  // namespace

Variant::Type Variant::VarType() const {
    if (std::holds_alternative<AnsiString>(value_)) return Type::String;
    // The enum's order mirrors the variant's alternatives up to index 4. The 8-bit text at index 5
    // is checked first so it reports as String too.
    return static_cast<Type>(value_.index());
}

bool Variant::AsBool() const {
    // Only these four spellings are words. Any other text goes through ParseInteger, so "1" is
    // true and "yes" raises EVariantError.
    if (VarType() == Type::String) {
        const WideString s = AsWideString();
        if (s == u"True" || s == u"true") return true;
        if (s == u"False" || s == u"false") return false;
    }
    return AsInteger(value_) != 0;
}

std::int16_t Variant::AsInt16() const {
    return Narrow<std::int16_t>(AsInteger(value_));
}

std::int32_t Variant::AsInt32() const {
    return Narrow<std::int32_t>(AsInteger(value_));
}

WideString Variant::AsWideString() const {
    if (auto s = std::get_if<WideString>(&value_)) return *s;
    if (auto a = std::get_if<AnsiString>(&value_)) return AnsiToWide(*a);
    if (IsEmpty()) return WideString();
    if (auto b = std::get_if<bool>(&value_)) return *b ? u"True" : u"False";
    // Int16 and Int32 reach here and print as plain decimal, with a minus sign but no plus.
    const std::string digits = std::to_string(AsInteger(value_));
    return WideString(digits.begin(), digits.end());
}

AnsiString Variant::AsAnsiString() const& {
    if (auto a = std::get_if<AnsiString>(&value_)) return *a;
    return WideToAnsi(AsWideString());
}

AnsiString Variant::AsAnsiString() && {
    // An expiring variant hands over its bytes without copying.
    if (auto a = std::get_if<AnsiString>(&value_)) return std::move(*a);
    return WideToAnsi(AsWideString());
}

bool operator==(const Variant& a, const Variant& b) {
    // Equal indices compare the held values directly. Across indices, only two text forms can
    // match, and they are compared as wide text.
    if (a.value_.index() == b.value_.index()) return a.value_ == b.value_;
    if (a.VarType() == Variant::Type::String && b.VarType() == Variant::Type::String)
        return a.AsWideString() == b.AsWideString();
    return false;
}
