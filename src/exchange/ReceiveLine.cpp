#include "ReceiveLine.h"

#include <cassert>
#include <string>

#include "platform/vcl/SysUtils.h"

namespace exchange {

AnsiString ReceiveLine(const AnsiString& received) {
    assert(!received.IsEmpty());
    const int code = received.Code(1);
    static const AnsiString gap = "    "_ansi;
    const AnsiString hex = IntToHex(code, 2);
    const AnsiString decimal = IntToStr(code);
    // Sized exactly, once: a flood brings large chunks, and the log keeps the line as it is
    // (a short one then stays inside the string, with no block of its own).
    AnsiString line;
    line.Bytes().reserve(1 + static_cast<std::size_t>(hex.Length() + 2 * gap.Length() +
                                                      decimal.Length() + received.Length()));
    line += ' ';
    line += hex;
    line += gap;
    line += decimal;
    line += gap;
    line += received;
    return line;
}

std::size_t ReceivedStart(std::string_view line) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (line.size() < 3 || line[0] != ' ') return 0;
    const int high = digit(line[1]);
    const int low = digit(line[2]);
    if (high < 0 || low < 0) return 0;
    const int code = high * 16 + low;
    const std::size_t digits = code >= 100 ? 3 : code >= 10 ? 2 : 1;
    const std::size_t start = 1 + 2 + 4 + digits + 4;
    if (line.size() < start || line.substr(3, 4) != "    " ||
        line.substr(7, digits) != std::to_string(code) || line.substr(7 + digits, 4) != "    ")
        return 0;
    return start;
}

}  // namespace exchange
