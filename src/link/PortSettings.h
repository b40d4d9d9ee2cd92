// From the five selections to what the control is given: the port number and the settings
// string "rate,parity,data,stop" (for example 1200,n,8,1).
#pragma once

#include "platform/system/AnsiString.h"

namespace seriallink {

// The port list holds "1".."4" in order.
inline int CommPortFor(int portIndex) {
    return portIndex + 1;
}

// "No Parity", "Even Parity", then "Odd Parity" for any other index.
AnsiString ParityLetter(int parityIndex);

AnsiString SettingsString(const AnsiString& rate, const AnsiString& parityLetter,
                          const AnsiString& dataBits, const AnsiString& stopBits);

}  // namespace seriallink
