// Every kind of variant, built from fuzz data, through every conversion. Only EVariantError
// may escape a conversion, and the conversions must agree with each other: a number's text
// reads back as the number, a 16-bit result is also the 32-bit result, and a boolean is -1
// or 0 wherever it becomes a number. Text held as bytes behaves as the same text held wide.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "fuzz/Check.h"
#include "platform/automation/Variant.h"
#include "platform/system/CodePage.h"

namespace {

struct Results {
    std::optional<bool> asBool;
    std::optional<std::int16_t> asInt16;
    std::optional<std::int32_t> asInt32;
    std::optional<WideString> asWide;
    std::optional<AnsiString> asAnsi;
};

template <typename F>
auto Try(F f) -> std::optional<decltype(f())> {
    try {
        return f();
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

Results ConvertAll(const Variant& v) {
    Results r;
    r.asBool = Try([&] { return v.AsBool(); });
    r.asInt16 = Try([&] { return v.AsInt16(); });
    r.asInt32 = Try([&] { return v.AsInt32(); });
    r.asWide = Try([&] { return v.AsWideString(); });
    r.asAnsi = Try([&] { return v.AsAnsiString(); });
    return r;
}

WideString Decimal(long long value) {
    const std::string s = std::to_string(value);
    return WideString(s.begin(), s.end());
}

bool FitsInt16(long long value) {
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

// What every variant owes: the 16-bit view agrees with the 32-bit one, text always exists
// and the 8-bit text is the wide text in the code page.
void CheckCommon(const Results& r) {
    FUZZ_CHECK(r.asWide.has_value());
    FUZZ_CHECK(r.asAnsi.has_value());
    FUZZ_CHECK(*r.asAnsi == WideToAnsi(*r.asWide));
    if (r.asInt16) FUZZ_CHECK(r.asInt32 && *r.asInt32 == *r.asInt16);
    if (r.asInt32 && FitsInt16(*r.asInt32)) FUZZ_CHECK(r.asInt16 && *r.asInt16 == *r.asInt32);
    if (r.asInt32) FUZZ_CHECK(r.asBool && *r.asBool == (*r.asInt32 != 0));
}

void CheckNumber(const Variant& v, long long value) {
    const Results r = ConvertAll(v);
    CheckCommon(r);
    FUZZ_CHECK(r.asInt32 && *r.asInt32 == value);
    FUZZ_CHECK(r.asInt16.has_value() == FitsInt16(value));
    FUZZ_CHECK(*r.asWide == Decimal(value));
    // The decimal text reads back as the same number.
    const Results back = ConvertAll(Variant(*r.asWide));
    FUZZ_CHECK(back.asInt32 && *back.asInt32 == value);
}

void CheckBool(bool value) {
    const Variant v(value);
    FUZZ_CHECK(v.VarType() == Variant::Type::Bool);
    const Results r = ConvertAll(v);
    CheckCommon(r);
    FUZZ_CHECK(r.asBool && *r.asBool == value);
    FUZZ_CHECK(r.asInt16 && *r.asInt16 == (value ? -1 : 0));
    FUZZ_CHECK(*r.asWide == (value ? u"True" : u"False"));
    const Results back = ConvertAll(Variant(*r.asWide));
    FUZZ_CHECK(back.asBool && *back.asBool == value);
}

// -?[0-9]{1,9}: a number no conversion may refuse.
std::optional<long long> ShortDecimal(const WideString& s) {
    std::size_t i = s.size() > 0 && s[0] == u'-' ? 1 : 0;
    const std::size_t digits = s.size() - i;
    if (digits == 0 || digits > 9) return std::nullopt;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
        value = value * 10 + (s[i] - u'0');
    }
    return s[0] == u'-' ? -value : value;
}

void CheckString(const WideString& text) {
    const Variant v(text);
    FUZZ_CHECK(v.VarType() == Variant::Type::String);
    FUZZ_CHECK(v == Variant(text));
    const Results r = ConvertAll(v);
    CheckCommon(r);
    FUZZ_CHECK(*r.asWide == text);
    if (text == u"True" || text == u"true") FUZZ_CHECK(r.asBool && *r.asBool);
    if (text == u"False" || text == u"false") FUZZ_CHECK(r.asBool && !*r.asBool);
    if (const auto n = ShortDecimal(text)) FUZZ_CHECK(r.asInt32 && *r.asInt32 == *n);
    // A number read from text is the number its own text reads as.
    if (r.asInt32) {
        const Results back = ConvertAll(Variant(Decimal(*r.asInt32)));
        FUZZ_CHECK(back.asInt32 && *back.asInt32 == *r.asInt32);
    }
}

// Text held as its 8-bit bytes converts exactly as the same text held wide.
void CheckBytes(const AnsiString& bytes) {
    const Variant narrow(bytes);
    const Variant wide(AnsiToWide(bytes));
    FUZZ_CHECK(narrow.VarType() == Variant::Type::String);
    FUZZ_CHECK(narrow == wide && wide == narrow);
    const Results a = ConvertAll(narrow);
    const Results b = ConvertAll(wide);
    CheckCommon(a);
    FUZZ_CHECK(a.asBool == b.asBool && a.asInt16 == b.asInt16 && a.asInt32 == b.asInt32);
    FUZZ_CHECK(a.asWide == b.asWide && *a.asAnsi == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);

    const Results empty = ConvertAll(Variant());
    CheckCommon(empty);
    FUZZ_CHECK(empty.asInt32 == 0 && empty.asBool == false && empty.asWide->empty());

    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i) word |= std::uint32_t{data[i]} << (8 * i);
    CheckBool(size > 0 && (data[0] & 1));
    const auto i16 = static_cast<std::int16_t>(word & 0xFFFF);
    CheckNumber(Variant(i16), i16);
    const auto i32 = static_cast<std::int32_t>(word);
    CheckNumber(Variant(i32), i32);

    // Text twice: each byte as a character (digits, signs and blanks come up often) and the
    // bytes as UTF-16 units (anything at all).
    CheckString(WideString(data, data + size));
    WideString units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    CheckString(units);
    CheckBytes(AnsiString(std::string(reinterpret_cast<const char*>(data), size)));
    return 0;
}
