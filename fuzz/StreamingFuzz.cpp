// The window layout reader on arbitrary text. It either raises EReadError "Line <n>: ..."
// with a line the text has, or returns objects that lie on lines of the text, nest no
// deeper than allowed, and read back the same when written out again in the plainest form
// of the format (every string as #nnn codes, no continuations, one property a line).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "platform/vcl/Streaming.h"

namespace {

// Counts one more line than there are '\n' bytes, so empty text has 1 line and "a\nb\n" has 3, the
// last one empty.
long long LineCount(std::string_view text) {
    long long lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

bool ValidMessage(const std::string& message, long long lines) {
    if (message.rfind("Line ", 0) != 0) return false;
    std::size_t i = 5;
    long long line = 0;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9' && line <= lines)
        line = line * 10 + (message[i++] - '0');
    return i > 5 && line >= 1 && line <= lines && message.compare(i, 2, ": ") == 0 &&
           message.size() > i + 2;
}

// True only for EReadError; any other exception propagates out of the fuzz target.
template <typename F>
bool Raises(F f) {
    try {
        f();
        return false;
    } catch (const EReadError&) {
        return true;
    }
}

// Each accessor answers for its own kind and raises EReadError for every other.
void CheckAccessors(const TDfmValue& v) {
    using K = TDfmValue::Kind;
    // `integer` can hold values outside 32 bits, and AsInteger must refuse those too. An Integer
    // of 2147483648 has fitsInt false, so AsInteger is expected to raise.
    const bool fitsInt = v.integer >= INT32_MIN && v.integer <= INT32_MAX;
    FUZZ_CHECK(Raises([&] { v.AsInteger(); }) == !(v.kind == K::Integer && fitsInt));
    FUZZ_CHECK(Raises([&] { v.AsString(); }) == (v.kind != K::String));
    FUZZ_CHECK(Raises([&] { v.AsIdentifier(); }) == (v.kind != K::Identifier));
    FUZZ_CHECK(Raises([&] { v.AsSet(); }) == (v.kind != K::Set));
    FUZZ_CHECK(Raises([&] { v.AsList(); }) == (v.kind != K::List));
    FUZZ_CHECK(Raises([&] { v.AsBinary(); }) == (v.kind != K::Binary));
    // Only one direction is checked: every non-identifier must raise, while an identifier may or
    // may not read as a boolean.
    FUZZ_CHECK(Raises([&] { v.AsBoolean(); }) || v.kind == K::Identifier);
    if (v.kind == K::Integer && fitsInt) FUZZ_CHECK(v.AsInteger() == v.integer);
}

// The root is depth 0, so the deepest allowed child has depth kMaxDfmDepth - 1. Property lines
// never decrease, starting from the object's own line. Child lines are checked separately, again
// starting from the object's line, and each child is checked one level deeper.
void CheckObject(const TDfmObject& o, int depth, long long lines) {
    FUZZ_CHECK(depth < kMaxDfmDepth);
    FUZZ_CHECK(!o.className.empty());
    FUZZ_CHECK(o.line >= 1 && o.line <= lines);
    long long last = o.line;
    for (const TDfmProperty& p : o.properties) {
        FUZZ_CHECK(!p.name.empty());
        FUZZ_CHECK(p.line >= last && p.line <= lines);
        last = p.line;
        CheckAccessors(p.value);
    }
    last = o.line;
    for (const TDfmObject& child : o.children) {
        FUZZ_CHECK(child.line >= last);
        last = child.line;
        CheckObject(child, depth + 1, lines);
    }
}

// Writes each byte as its unsigned code, so byte 0xE9 becomes #233. An empty string writes no
// codes, so it needs '' to leave a value at all.
void WriteString(std::string& out, const AnsiString& text) {
    if (text.IsEmpty()) out += "''";
    for (char c : text.Bytes()) out += '#' + std::to_string(static_cast<unsigned char>(c));
}

// Writes each kind in one plain form. Sets are comma-separated inside brackets. List items go one
// per line inside parentheses. Binary data is two upper-case hex digits per byte inside braces.
void WriteValue(std::string& out, const TDfmValue& v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (v.kind) {
        case TDfmValue::Kind::Integer:
            out += std::to_string(v.integer);
            break;
        case TDfmValue::Kind::String:
            WriteString(out, v.text);
            break;
        case TDfmValue::Kind::Identifier:
            out += v.text.Bytes();
            break;
        case TDfmValue::Kind::Set:
            out += '[';
            for (std::size_t i = 0; i < v.items.size(); ++i)
                out += (i ? ", " : "") + v.items[i].Bytes();
            out += ']';
            break;
        case TDfmValue::Kind::List:
            out += '(';
            for (const AnsiString& item : v.items) {
                out += "\n  ";
                WriteString(out, item);
            }
            out += ')';
            break;
        case TDfmValue::Kind::Binary:
            out += '{';
            for (std::uint8_t b : v.bytes) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            out += '}';
            break;
    }
}

// Writes the "name: " prefix only for named objects. Children follow all properties, and each
// object closes with its own "end".
void WriteObject(std::string& out, const TDfmObject& o) {
    out += "object ";
    if (!o.name.empty()) out += o.name + ": ";
    out += o.className + '\n';
    for (const TDfmProperty& p : o.properties) {
        out += p.name + " = ";
        WriteValue(out, p.value);
        out += '\n';
    }
    for (const TDfmObject& child : o.children) WriteObject(out, child);
    out += "end\n";
}

// Kinds must match first, because the fields each kind uses differ.
bool SameValue(const TDfmValue& a, const TDfmValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TDfmValue::Kind::Integer:
            return a.integer == b.integer;
        case TDfmValue::Kind::String:
        case TDfmValue::Kind::Identifier:
            return a.text == b.text;
        case TDfmValue::Kind::Set:
        case TDfmValue::Kind::List:
            return a.items == b.items;
        case TDfmValue::Kind::Binary:
            return a.bytes == b.bytes;
    }
    return false;
}

// Line numbers are left out of the comparison because the written text puts everything on
// different lines than the input.
bool SameObject(const TDfmObject& a, const TDfmObject& b) {
    if (a.name != b.name || a.className != b.className) return false;
    if (a.properties.size() != b.properties.size() || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.properties.size(); ++i)
        if (a.properties[i].name != b.properties[i].name ||
            !SameValue(a.properties[i].value, b.properties[i].value))
            return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!SameObject(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Lines are counted on the input, because both the error message and the objects' line numbers
    // refer to it.
    const long long lines = LineCount(text);

    TDfmObject root;
    try {
        root = ParseDfm(text);
    } catch (const EReadError& e) {
        FUZZ_CHECK(ValidMessage(e.Message().Bytes(), lines));
        return 0;
    }
    CheckObject(root, 0, lines);

    // Writes the parsed tree in the plain form and parses it again. This must succeed whatever the
    // input looked like.
    std::string written;
    WriteObject(written, root);
    TDfmObject again;
    try {
        again = ParseDfm(written);
    } catch (const EReadError& e) {
        std::fprintf(stderr, "%s\nwhile reading back:\n%s", e.what(), written.c_str());
        // The negated string literal is always false, so this always fails, with the text naming
        // the property. The fprintf before it shows the parser's message and the written layout.
        FUZZ_CHECK(!"the written layout reads back");
    }
    // Names, classes, property values and child order must all survive the trip through the plain
    // form.
    FUZZ_CHECK(SameObject(root, again));
    return 0;
}
