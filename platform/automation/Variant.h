// The automation variant: the value a property get returns and a property put takes.
// Only the kinds the serial control exchanges exist: empty, 16-bit boolean, integers and
// wide text. Conversions follow automation's rules; one that has no meaning raises
// EVariantError instead of guessing.
//
// Text made from 8-bit text keeps those bytes and is widened only when someone asks for it
// wide: received data travels as a variant, and a flood would otherwise widen every byte to
// UTF-16 only to narrow it back at once. Every byte of the code page round-trips, so the
// bytes are exactly what narrowing the wide text would give.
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
    Variant(AnsiString value) : value_(std::move(value)) {}

    Type VarType() const;
    bool IsEmpty() const { return VarType() == Type::Empty; }

    // Booleans travel as 16-bit integers on the wire of automation: true is -1.
    bool AsBool() const;
    std::int16_t AsInt16() const;
    std::int32_t AsInt32() const;
    // Empty gives the empty text; numbers their decimal text.
    WideString AsWideString() const;
    // The same text in the system code page. A variant about to go away gives up its bytes.
    AnsiString AsAnsiString() const&;
    AnsiString AsAnsiString() &&;

    // Text equals text, however each is held; other kinds equal the same kind and value.
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, WideString, AnsiString> value_;
};
