/*
 * Each caption is built once, on first call, and every caller gets a reference to that same
 * string.
 */
#include "StartStop.h"

namespace seriallink {

const AnsiString& StartCaption() {
    static const AnsiString caption = "Başlat"_ansi;
    return caption;
}

const AnsiString& StopCaption() {
    static const AnsiString caption = "Durdur"_ansi;
    return caption;
}

}  // namespace seriallink
