#include "ReceiveLine.h"

#include <cassert>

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

}  // namespace exchange
