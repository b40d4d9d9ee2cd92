/*
 * Maps the parity index to its letter and joins the four texts with commas exactly as given,
 * without checking them.
 */
#include "PortSettings.h"

namespace seriallink {

AnsiString ParityLetter(int parityIndex) {
    switch (parityIndex) {
        case 0:
            return "n"_ansi;
        case 1:
            return "e"_ansi;
        // Any index other than 0 or 1, including -1 for no selection, gives odd.
        default:
            return "o"_ansi;
    }
}

AnsiString SettingsString(const AnsiString& rate, const AnsiString& parityLetter,
                          const AnsiString& dataBits, const AnsiString& stopBits) {
    const AnsiString comma = ","_ansi;
    return rate + comma + parityLetter + comma + dataBits + comma + stopBits;
}

}  // namespace seriallink
