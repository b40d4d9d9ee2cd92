// The state of the connection is the caption of the start/stop button and nothing else:
// "Başlat" while stopped (pressing starts), "Durdur" while running.
#pragma once

#include "platform/system/AnsiString.h"

namespace seriallink {

const AnsiString& StartCaption();
const AnsiString& StopCaption();

// Exact and case-sensitive: any caption other than "Başlat" counts as running.
inline bool IsStopped(const AnsiString& caption) {
    return caption == StartCaption();
}

}  // namespace seriallink
