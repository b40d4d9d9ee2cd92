#include "platform/vcl/FontConfigReader.h"

#include <system_error>

#ifdef SERIPORT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TFontConfigReader::TFontConfigReader() {
#ifdef SERIPORT_HAVE_FONTCONFIG
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // The toolkit reads the configuration when it needs it.
    }
#endif
}

TFontConfigReader::~TFontConfigReader() {
    if (thread_.joinable()) thread_.join();
}
