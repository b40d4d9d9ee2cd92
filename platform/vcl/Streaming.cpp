/*
 * Parses a layout text into a tree of TDfmObject values and gives the typed accessors that
 * ReadProperty implementations use on each TDfmValue. ParseDfm runs a one-pass recursive-descent
 * Parser whose only state is the text, a byte position and a line counter; each helper starts at
 * pos_, consumes what it recognises and leaves pos_ after it. Errors are raised as EReadError
 * carrying the current line, and accessor errors go through PropertyValueError. The base
 * TPersistentComponent::ReadProperty rejects any property no subclass handled.
 */
#include "platform/vcl/Streaming.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "platform/system/CodePage.h"

namespace {

// ASCII-only case folding: bytes above 127 are compared exactly, so "END" matches "end" but no
// code-page letters are folded.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentPart(unsigned char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Returns -1 for a non-hex byte, which callers use both as a test and as the stop condition of
// their digit loops.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A recursive-descent reader over the bytes of the text. Every read checks the end first;
// numbers are accumulated with a bound, so no input overflows or reads past the end.
class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    // The whole text must be exactly one top-level object, with only blanks around it; an empty or
    // blank text fails before Object is tried.
    TDfmObject Document() {
        SkipSpace();
        if (AtEnd()) Fail("'object' expected");
        TDfmObject root = Object(0);
        SkipSpace();
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

  private:
    // line_ is the line of the current position, so the message names where reading stopped, not
    // where the object began.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError(AnsiString("Line " + std::to_string(line_) + ": " + what));
    }

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Past the end it yields 0, which no digit, identifier or punctuation test accepts, so
    // lookahead such as Peek(1) never reads beyond the text.
    unsigned char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : 0;
    }
    bool PeekIs(char c) const { return !AtEnd() && s_[pos_] == c; }

    // Only space, tab, CR and LF are skipped; line_ counts LF alone, so CRLF and LF texts report
    // the same lines.
    void SkipSpace() {
        while (!AtEnd()) {
            const char c = s_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    // An empty what is passed when the caller has already checked IsIdentStart, so the message
    // cannot be raised with it.
    std::string Identifier(const char* what) {
        if (AtEnd() || !IsIdentStart(Peek())) Fail(std::string(what) + " expected");
        const std::size_t start = pos_;
        while (!AtEnd() && IsIdentPart(Peek())) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    // Name or Name.Sub.Sub, without blanks around the dots.
    std::string DottedName(const char* what) {
        std::string name = Identifier(what);
        // The dot is consumed only when an identifier start follows it, so "Font." stops before
        // the dot and leaves it for the caller to reject.
        while (PeekIs('.') && IsIdentStart(Peek(1))) {
            ++pos_;
            name += '.';
            name += Identifier(what);
        }
        return name;
    }

    static bool IsObjectKeyword(std::string_view word) {
        return EqualsIgnoringCase(word, "object") || EqualsIgnoringCase(word, "inherited") ||
               EqualsIgnoringCase(word, "inline");
    }

    // depth is 0 for the root and grows by one per nested object, so at most kMaxDfmDepth levels
    // of recursion occur.
    TDfmObject Object(int depth) {
        if (depth >= kMaxDfmDepth) Fail("objects nested too deep");
        TDfmObject object;
        object.line = line_;
        if (!IsObjectKeyword(Identifier("'object'"))) Fail("'object' expected");
        SkipSpace();
        std::string first = Identifier("component name");
        SkipSpace();
        // "object Button1: TButton" gives name Button1 and class TButton; "object TButton" has no
        // colon, so the single word is the class and the name stays empty.
        if (PeekIs(':')) {
            ++pos_;
            SkipSpace();
            object.name = std::move(first);
            object.className = Identifier("class name");
        } else {
            object.className = std::move(first);
        }
        SkipSpace();
        if (PeekIs('[')) {  // the position of an inherited child; it changes nothing here
            ++pos_;
            SkipSpace();
            Integer();
            SkipSpace();
            if (!PeekIs(']')) Fail("']' expected");
            ++pos_;
        }
        // Each turn reads one of three things: the word end, a nested object, or a property
        // assignment.
        for (;;) {
            SkipSpace();
            if (AtEnd())
                Fail("'end' expected for " +
                     (object.name.empty() ? object.className : object.name));
            // The word is read only to classify it; rewinding to mark lets DottedName reread it in
            // full, dots included, as a property name, and lets Object reread the keyword itself.
            const std::size_t mark = pos_;
            const std::string word = IsIdentStart(Peek()) ? Identifier("") : std::string();
            if (EqualsIgnoringCase(word, "end")) return object;
            pos_ = mark;
            if (IsObjectKeyword(word)) {
                object.children.push_back(Object(depth + 1));
                continue;
            }
            TDfmProperty property;
            property.line = line_;
            property.name = DottedName("property name");
            SkipSpace();
            if (!PeekIs('=')) Fail("'=' expected after " + property.name);
            ++pos_;
            SkipSpace();
            property.value = Value();
            object.properties.push_back(std::move(property));
        }
    }

    // The first byte picks the kind: quote or # a string, digit, sign or $ an integer, a letter or
    // underscore an identifier, [ a set, ( a list, { binary data.
    TDfmValue Value() {
        TDfmValue value;
        if (AtEnd()) Fail("property value expected");
        const unsigned char c = Peek();
        if (c == '\'' || c == '#') {
            value.kind = TDfmValue::Kind::String;
            value.text = String();
        } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
            value.kind = TDfmValue::Kind::Integer;
            value.integer = Integer();
            // After "1.5" the integer 1 has been read and the dot is next, which is how a
            // floating-point value is recognised and refused.
            if (PeekIs('.') || PeekIs('e') || PeekIs('E'))
                Fail("floating-point values are not supported");
        } else if (IsIdentStart(c)) {
            value.kind = TDfmValue::Kind::Identifier;
            value.text = AnsiString(DottedName("identifier"));
        } else if (c == '[') {
            value.kind = TDfmValue::Kind::Set;
            ++pos_;
            SkipSpace();
            // An empty set "[]" returns at once with no items; otherwise each member must be
            // followed by a comma or the closing bracket.
            if (PeekIs(']')) {
                ++pos_;
                return value;
            }
            for (;;) {
                SkipSpace();
                value.items.push_back(AnsiString(Identifier("set member")));
                SkipSpace();
                if (PeekIs(']')) break;
                if (!PeekIs(',')) Fail("',' or ']' expected in set");
                ++pos_;
            }
            // Consumes the ] at which the loop broke.
            ++pos_;
        } else if (c == '(') {
            value.kind = TDfmValue::Kind::List;
            ++pos_;
            for (;;) {
                SkipSpace();
                if (PeekIs(')')) break;
                if (AtEnd()) Fail("')' expected");
                // List items are not separated by commas; the next item is recognised by its
                // leading quote or #.
                if (!PeekIs('\'') && !PeekIs('#')) Fail("string expected in list");
                value.items.push_back(String());
            }
            ++pos_;
        } else if (c == '{') {
            value.kind = TDfmValue::Kind::Binary;
            ++pos_;
            Binary(value.bytes);
        } else if (c == '<') {
            Fail("collections are not supported");
        } else {
            Fail("property value expected");
        }
        return value;
    }

    // Decimal, with an optional sign, or $hex. Bounded to what a long long holds.
    long long Integer() {
        // The sign is applied at the end to the magnitude accumulated unsigned, so "-12" reads 12
        // and returns -12.
        bool negative = false;
        if (PeekIs('-') || PeekIs('+')) negative = s_[pos_++] == '-';
        unsigned long long value = 0;
        constexpr unsigned long long kLimit = std::numeric_limits<long long>::max();
        if (PeekIs('$')) {
            ++pos_;
            // "$" alone or "$G" fails here; "$1F" goes on to read 1 then 1*16+15 = 31.
            if (HexValue(Peek()) < 0 || AtEnd()) Fail("hexadecimal digits expected");
            while (!AtEnd() && HexValue(Peek()) >= 0) {
                value = value * 16 + static_cast<unsigned>(HexValue(Peek()));
                // The check runs after every digit, and one step from at most the limit cannot
                // wrap an unsigned long long, so the bound holds for any number of digits.
                if (value > kLimit) Fail("integer out of range");
                ++pos_;
            }
        } else {
            if (AtEnd() || !IsDigit(Peek())) Fail("digits expected");
            while (!AtEnd() && IsDigit(Peek())) {
                value = value * 10 + (Peek() - '0');
                if (value > kLimit) Fail("integer out of range");
                ++pos_;
            }
        }
        // Rejects digits run into letters, such as "12px" or "$FFG", instead of splitting them
        // into two tokens.
        if (!AtEnd() && IsIdentPart(Peek())) Fail("invalid integer");
        const auto magnitude = static_cast<long long>(value);
        return negative ? -magnitude : magnitude;
    }

    // 'quoted'#13#10'parts', possibly continued with + on the next line.
    AnsiString String() {
        // Quoted and # parts concatenate directly: 'a'#13#10'b' gives a, CR, LF, b as one string.
        std::string bytes;
        for (;;) {
            if (PeekIs('\'')) {
                QuotedPart(bytes);
            } else if (PeekIs('#')) {
                CodePart(bytes);
            } else {
                break;
            }
            // A '+' joins the next string, which may be on a later line.
            const std::size_t mark = pos_;
            const long long markLine = line_;
            SkipSpace();
            if (PeekIs('+')) {
                ++pos_;
                SkipSpace();
                if (!PeekIs('\'') && !PeekIs('#')) Fail("string expected after '+'");
            } else {
                // Without a '+' the skipped blanks are given back, line_ included, so the caller
                // skips them again without counting their newlines twice.
                pos_ = mark;
                line_ = markLine;
            }
        }
        return AnsiString(std::move(bytes));
    }

    // The quoted bytes are gathered as UTF-8 and converted to 8-bit text only once the part is
    // complete, so a multi-byte character is never split.
    void QuotedPart(std::string& out) {
        ++pos_;  // opening quote
        std::string utf8;
        for (;;) {
            if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
            const char c = s_[pos_++];
            // A doubled quote stands for one quote: 'it''s' gives it's; a single quote ends the
            // part.
            if (c == '\'') {
                if (!PeekIs('\'')) break;
                ++pos_;
            }
            utf8 += c;
        }
        try {
            out += AnsiString::FromUtf8(utf8).Bytes();
        } catch (const std::invalid_argument&) {
            Fail("string is not UTF-8 text that code page 1254 can hold");
        }
    }

    // "#13" or "#$0D" both give one byte; the bound of 0xFFFF is checked after every digit, so a
    // long run of digits fails instead of overflowing.
    void CodePart(std::string& out) {
        ++pos_;  // '#'
        unsigned long value = 0;
        bool any = false;
        if (PeekIs('$')) {
            ++pos_;
            while (!AtEnd() && HexValue(Peek()) >= 0) {
                value = value * 16 + static_cast<unsigned>(HexValue(Peek()));
                if (value > 0xFFFF) Fail("character code out of range");
                ++pos_;
                any = true;
            }
        } else {
            while (!AtEnd() && IsDigit(Peek())) {
                value = value * 10 + (Peek() - '0');
                if (value > 0xFFFF) Fail("character code out of range");
                ++pos_;
                any = true;
            }
        }
        if (!any) Fail("character code expected after '#'");
        // Codes up to 255 are stored as the byte itself; a larger code, such as #300, is treated
        // as a UTF-16 unit and must be found in the code page.
        if (value <= 0xFF) {
            out += static_cast<char>(value);
            return;
        }
        const auto code = codepage::FromWide(static_cast<char16_t>(value));
        if (!code) Fail("character #" + std::to_string(value) + " is not in code page 1254");
        out += static_cast<char>(*code);
    }

    // Blanks and line breaks may fall anywhere, even between the two digits of a byte: "{3C 0 0}"
    // gives the bytes 3C and 00.
    void Binary(std::vector<std::uint8_t>& out) {
        // -1 while no high nibble is waiting; otherwise the first digit of the pending byte.
        int high = -1;
        for (;;) {
            SkipSpace();
            if (AtEnd()) Fail("'}' expected");
            if (PeekIs('}')) break;
            const int digit = HexValue(Peek());
            if (digit < 0) Fail("hexadecimal digit expected in binary data");
            ++pos_;
            if (high < 0) {
                high = digit;
            } else {
                out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
        // "{ABC}" fails here because the C has no partner.
        if (high >= 0) Fail("odd number of hexadecimal digits in binary data");
        ++pos_;
    }

    // A view over the caller's text, which must stay alive for as long as the Parser is used.
    std::string_view s_;
    std::size_t pos_ = 0;
    long long line_ = 1;
};

}  // namespace

void PropertyValueError() {
    throw EReadError(AnsiString::FromBytes("Invalid property value"));
}

// The value is stored as long long, so a valid layout integer such as 3000000000 still fails here
// because it does not fit an int.
int TDfmValue::AsInteger() const {
    if (kind != Kind::Integer || integer < std::numeric_limits<int>::min() ||
        integer > std::numeric_limits<int>::max())
        PropertyValueError();
    return static_cast<int>(integer);
}

// Bounds are inclusive: AsInteger(0, 10) accepts 0 and 10.
int TDfmValue::AsInteger(int min, int max) const {
    const int value = AsInteger();
    if (value < min || value > max) PropertyValueError();
    return value;
}

// Any other kind, and any other identifier, falls through to the error.
bool TDfmValue::AsBoolean() const {
    if (kind == Kind::Identifier) {
        if (EqualsIgnoringCase(text.Bytes(), "True")) return true;
        if (EqualsIgnoringCase(text.Bytes(), "False")) return false;
    }
    PropertyValueError();
}

const AnsiString& TDfmValue::AsString() const {
    if (kind != Kind::String) PropertyValueError();
    return text;
}

const std::string& TDfmValue::AsIdentifier() const {
    if (kind != Kind::Identifier) PropertyValueError();
    return text.Bytes();
}

const std::vector<AnsiString>& TDfmValue::AsSet() const {
    if (kind != Kind::Set) PropertyValueError();
    return items;
}

const std::vector<AnsiString>& TDfmValue::AsList() const {
    if (kind != Kind::List) PropertyValueError();
    return items;
}

const std::vector<std::uint8_t>& TDfmValue::AsBinary() const {
    if (kind != Kind::Binary) PropertyValueError();
    return bytes;
}

// Members are compared byte for byte, so unlike AsBoolean the letter case must match; a value that
// is not a set raises through AsSet.
bool TDfmValue::Contains(std::string_view member) const {
    for (const AnsiString& item : AsSet())
        if (item.Bytes() == member) return true;
    return false;
}

// The returned tree owns copies of every name and value, so the text need not outlive the result.
TDfmObject ParseDfm(std::string_view text) {
    return Parser(text).Document();
}

// Reached when no class down the chain claimed the property, e.g. "Error reading Button1.Foo:
// Property Foo does not exist"; the value and reader are not looked at.
void TPersistentComponent::ReadProperty(const AnsiString& name, const TDfmValue&, TReader&) {
    throw EReadError(AnsiString::FromBytes("Error reading ") + Name() + AnsiString::FromBytes(".") +
                     name + AnsiString::FromBytes(": Property ") + name +
                     AnsiString::FromBytes(" does not exist"));
}
