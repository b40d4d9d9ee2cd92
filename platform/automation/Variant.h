// The automation variant: the value a property get returns and a property put takes.
// Only the kinds the serial control exchanges exist: empty, 16-bit boolean, integers and
// wide text. Conversions follow automation's rules; one that has no meaning raises
// EVariantError instead of guessing.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/system/AnsiString.h"
#include "platform/system/Exception.h"

class EVariantError : public Exception {
  public:
    using Exception::Exception;
};

class Variant {
  public:
    enum class Type { Empty, Bool, Int16, Int32, String };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(std::int16_t value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(WideString value) : value_(std::move(value)) {}
    Variant(const char16_t* value) : value_(WideString(value)) {}

    Type VarType() const { return static_cast<Type>(value_.index()); }
    bool IsEmpty() const { return VarType() == Type::Empty; }

    // Booleans travel as 16-bit integers on the wire of automation: true is -1.
    bool AsBool() const;
    std::int16_t AsInt16() const;
    std::int32_t AsInt32() const;
    // Empty gives the empty text; numbers their decimal text.
    WideString AsWideString() const;
    // The same text in the system code page.
    AnsiString AsAnsiString() const;

    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

  private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, WideString> value_;
};
