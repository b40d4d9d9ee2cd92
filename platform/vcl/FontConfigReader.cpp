#include "platform/vcl/FontConfigReader.h"

#include <system_error>

#ifdef SERIPORT_HAVE_FONTCONFIG
#include <cstdlib>

#include "platform/vcl/FontConfigLoad.h"

FcConfig* LoadFontConfiguration() {
    // After the configuration, FcInit also parses every rule file in the folder of those
    // available (conf.avail), enabled or not, so that a listing of rule files can describe
    // them; matching never reads them, and they are about half of all the parsing.
    const char* debug = std::getenv("FC_DEBUG");
    if (debug && *debug) return nullptr;
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    bool ready = FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (ready) {
        FcStrList* caches = FcConfigGetCacheDirs(config);
        ready = caches && FcStrListNext(caches);
        if (caches) FcStrListDone(caches);
    }
    if (ready && FcConfigBuildFonts(config)) return config;
    FcConfigDestroy(config);
    return nullptr;
}

namespace {

void ReadConfiguration() {
    if (FcConfig* config = LoadFontConfiguration()) {
        if (FcConfigSetCurrent(config)) {
            // The library holds a reference of its own to the current configuration (2.14
            // does; older ones took over the caller's, where one reference too many only
            // keeps it for the life of the process, as it is kept anyway).
            if (FcGetVersion() >= 21400) FcConfigDestroy(config);
            return;
        }
        FcConfigDestroy(config);
    }
    FcInit();
}

}  // namespace
#endif

TFontConfigReader::TFontConfigReader() {
#ifdef SERIPORT_HAVE_FONTCONFIG
    try {
        thread_ = std::thread(ReadConfiguration);
    } catch (const std::system_error&) {
        // The toolkit reads the configuration when it needs it.
    }
#endif
}

TFontConfigReader::~TFontConfigReader() {
    if (thread_.joinable()) thread_.join();
}
