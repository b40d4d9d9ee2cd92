/*
 * Parses and formats the line settings text. ParseSettings rejects empty text and any blank,
 * splits on commas with empty fields kept, demands exactly four, then hands each field to its own
 * parser. Every check that fails goes through Malformed, which never returns, so a parser that
 * returns has produced a valid value. FormatSettings writes the fields back in the same order,
 * with parity as stored and stop bits as "1", "1.5" or "2".
 */
#include "platform/comm/Settings.h"

#include <array>
#include <vector>

#include "platform/comm/Errors.h"

namespace comm {
namespace {

std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Decimal(long long value) {
    return Ascii(std::to_string(value));
}

// A field as it may appear inside a message: control characters would break the message
// box's line, and a fuzzer's megabyte field would make it unreadable.
std::u16string Quoted(std::u16string_view field) {
    // Control characters and DEL become '?', and only the first 16 characters are kept. A
    // 20-character field shows its first 16 followed by "...".
    constexpr std::size_t kShown = 16;
    std::u16string shown;
    for (std::size_t i = 0; i < field.size() && i < kShown; ++i)
        shown += field[i] < u' ' || field[i] == u'\x7f' ? u'?' : field[i];
    if (field.size() > kShown) shown += u"...";
    return u"'" + shown + u"'";
}

[[noreturn]] void Malformed(const std::u16string& why) {
    Raise(Ascii(message::kInvalidSettingsPrefix) + why);
}

// Any of these rejects the whole text, including U+00A0, the no-break space.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == u'\u00a0';
}

int ParseBaud(std::u16string_view field) {
    if (field.empty()) Malformed(u"rate is missing");
    // Accumulation stops once the value passes kMaxBaud, so it never exceeds kMaxBaud * 10 + 9.
    // For "40000001" it reaches 40000001, ignores any further digits, and fails the range check.
    long long value = 0;
    for (char16_t c : field) {
        if (c < u'0' || c > u'9') Malformed(u"rate " + Quoted(field) + u" is not a whole number");
        // Saturate instead of overflowing; anything this large is out of range anyway.
        if (value <= kMaxBaud) value = value * 10 + (c - u'0');
    }
    // A field such as "0" or "109" gets here with a valid digit string and is rejected as out of
    // range.
    if (value < kMinBaud || value > kMaxBaud)
        Malformed(u"rate " + Quoted(field) + u" is outside " + Decimal(kMinBaud) + u".." +
                  Decimal(kMaxBaud));
    return static_cast<int>(value);
}

// Only a single letter is accepted, and it is stored in lower case whatever case it arrived in.
char ParseParity(std::u16string_view field) {
    if (field.size() == 1) {
        switch (field[0]) {
            case u'n':
            case u'N':
                return 'n';
            case u'e':
            case u'E':
                return 'e';
            case u'o':
            case u'O':
                return 'o';
            case u'm':
            case u'M':
                return 'm';
            case u's':
            case u'S':
                return 's';
            default:
                break;
        }
    }
    Malformed(u"parity " + Quoted(field) + u" is not one of n, e, o, m, s");
}

int ParseDataBits(std::u16string_view field) {
    if (field.size() == 1 && field[0] >= u'5' && field[0] <= u'8') return field[0] - u'0';
    Malformed(u"data bits " + Quoted(field) + u" are not one of 5, 6, 7, 8");
}

// Exact text only: "1.50" and "01" are rejected.
StopBits ParseStopBits(std::u16string_view field) {
    if (field == u"1") return StopBits::One;
    if (field == u"1.5") return StopBits::OnePointFive;
    if (field == u"2") return StopBits::Two;
    Malformed(u"stop bits " + Quoted(field) + u" are not one of 1, 1.5, 2");
}

}  // namespace

LineSettings ParseSettings(std::u16string_view text) {
    if (text.empty()) Malformed(u"the text is empty");
    for (char16_t c : text)
        if (IsBlank(c)) Malformed(u"blanks are not allowed");

    // A trailing comma leaves an empty fifth field. "9600,n,8,1," therefore fails the count, while
    // ",,," gives four empty fields and fails at ParseBaud.
    std::vector<std::u16string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u',') {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (fields.size() != 4)
        Malformed(u"expected 4 fields rate,parity,data,stop but found " +
                  Decimal(static_cast<long long>(fields.size())));

    LineSettings settings;
    settings.baud = ParseBaud(fields[0]);
    settings.parity = ParseParity(fields[1]);
    settings.dataBits = ParseDataBits(fields[2]);
    settings.stopBits = ParseStopBits(fields[3]);
    return settings;
}

// {9600, 'e', 7, Two} gives "9600,e,7,2", which ParseSettings reads back to the same settings.
std::u16string FormatSettings(const LineSettings& settings) {
    std::u16string text = Decimal(settings.baud);
    text += u',';
    text += static_cast<char16_t>(settings.parity);
    text += u',';
    text += Decimal(settings.dataBits);
    text += u',';
    switch (settings.stopBits) {
        case StopBits::One:
            text += u"1";
            break;
        case StopBits::OnePointFive:
            text += u"1.5";
            break;
        case StopBits::Two:
            text += u"2";
            break;
    }
    return text;
}

}  // namespace comm
