// The run-time library's number conversions, with the class library's exact grammar and
// messages, and its conversion error.
#pragma once

#include "platform/system/AnsiString.h"
#include "platform/system/Exception.h"

class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Leading blanks are skipped; then either an optional '+' or '-' and decimal digits, or a
// hexadecimal number introduced by '$', 'x', 'X', "0x" or "0X". Nothing may follow the
// digits, and the value must fit 32 bits. Anything else raises EConvertError
// "'<text>' is not a valid integer value".
int StrToInt(const AnsiString& text);
// Upper-case hexadecimal, at least `digits` digits, zero padded. A negative value is shown
// as its 32-bit two's complement.
AnsiString IntToHex(int value, int digits);
AnsiString IntToStr(int value);
