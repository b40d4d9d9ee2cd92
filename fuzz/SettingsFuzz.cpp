// The settings string parser ("9600,n,8,1") on any text, against a reference reading of the
// grammar. It accepts exactly what the reference accepts, and then writing the result and
// reading it again gives the same settings; what it refuses raises EOleException with a
// short, single-line message, however long or strange the input was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Check.h"
#include "platform/automation/Dispatch.h"
#include "platform/comm/Settings.h"

namespace {

std::vector<std::u16string_view> Fields(std::u16string_view text) {
    std::vector<std::u16string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(u',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::u16string_view::npos) return fields;
        start = comma + 1;
    }
}

// What a correct parser makes of `text`, with the rate written without leading zeros and
// the parity in lower case: the canonical text FormatSettings must give back.
std::optional<std::u16string> Reference(std::u16string_view text) {
    const auto fields = Fields(text);
    if (fields.size() != 4) return std::nullopt;

    std::u16string_view rate = fields[0];
    if (rate.empty()) return std::nullopt;
    for (char16_t c : rate)
        if (c < u'0' || c > u'9') return std::nullopt;
    rate.remove_prefix(std::min(rate.find_first_not_of(u'0'), rate.size() - 1));
    if (rate.size() > 7) return std::nullopt;
    long value = 0;
    for (char16_t c : rate) value = value * 10 + (c - u'0');
    if (value < comm::kMinBaud || value > comm::kMaxBaud) return std::nullopt;

    const std::u16string_view parity = fields[1];
    if (parity.size() != 1 ||
        std::u16string_view(u"neomsNEOMS").find(parity[0]) == std::u16string_view::npos)
        return std::nullopt;
    const char16_t lower = parity[0] >= u'A' && parity[0] <= u'Z' ? parity[0] + 32 : parity[0];

    const std::u16string_view data = fields[2];
    if (data.size() != 1 || data[0] < u'5' || data[0] > u'8') return std::nullopt;

    const std::u16string_view stop = fields[3];
    if (stop != u"1" && stop != u"1.5" && stop != u"2") return std::nullopt;

    return std::u16string(rate) + u',' + lower + u',' + std::u16string(data) + u',' +
           std::u16string(stop);
}

std::optional<comm::LineSettings> Parse(std::u16string_view text) {
    try {
        return comm::ParseSettings(text);
    } catch (const EOleException& e) {
        const std::string& message = e.Message().Bytes();
        FUZZ_CHECK(message.rfind("Invalid Settings string: ", 0) == 0);
        FUZZ_CHECK(message.size() <= 200);
        for (char c : message) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
        return std::nullopt;
    }
}

void Check(std::u16string_view text) {
    const auto settings = Parse(text);
    const auto canonical = Reference(text);
    FUZZ_CHECK(settings.has_value() == canonical.has_value());
    if (!settings) return;

    const std::u16string written = comm::FormatSettings(*settings);
    FUZZ_CHECK(written == *canonical);
    const auto again = Parse(written);
    FUZZ_CHECK(again && *again == *settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Remember(data, size);
    // Each byte as a character, which is how the fuzzer's dictionary and mutations read best,
    // and the bytes as UTF-16 units, for everything beyond Latin-1.
    Check(std::u16string(data, data + size));
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    Check(units);
    return 0;
}
