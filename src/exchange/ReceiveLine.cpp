#include "ReceiveLine.h"

#include <cassert>

#include "platform/vcl/SysUtils.h"

namespace exchange {

AnsiString ReceiveLine(const AnsiString& received) {
    assert(!received.IsEmpty());
    const int code = received.Code(1);
    static const AnsiString gap = "    "_ansi;
    // Sized once: a line is built per notification, and a flood brings large ones.
    AnsiString line;
    line.Bytes().reserve(received.Bytes().size() + 16);
    line += ' ';
    line += IntToHex(code, 2);
    line += gap;
    line += IntToStr(code);
    line += gap;
    line += received;
    return line;
}

}  // namespace exchange
