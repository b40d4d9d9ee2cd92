#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/FontConfigLoad.h"

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// Everything a match tells the toolkit: the file, and how to render it (hinting, antialiasing,
// subpixel order, the rules' edits), as one text.
std::string Match(FcConfig* config, const char* request) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) return "no match";
    FcChar8* text = FcNameUnparse(font);
    std::string described = text ? reinterpret_cast<const char*>(text) : "";
    FcStrFree(text);
    FcPatternDestroy(font);
    return described;
}

// The configuration read ahead of the toolkit must match every request as the library's own
// start would: the same fonts, and every rule of the configuration applied.
TEST(FontConfigLoad, MatchesEveryRequestAsTheLibrarysOwnStartDoes) {
    const Config ours(LoadFontConfiguration());
    ASSERT_NE(ours, nullptr) << "this machine's configuration should load without help";
    const Config library(FcInitLoadConfigAndFonts());
    ASSERT_NE(library, nullptr);
    FcFontSet* ourFonts = FcConfigGetFonts(ours.get(), FcSetSystem);
    FcFontSet* libraryFonts = FcConfigGetFonts(library.get(), FcSetSystem);
    ASSERT_NE(ourFonts, nullptr);
    ASSERT_NE(libraryFonts, nullptr);
    EXPECT_GT(ourFonts->nfont, 0);
    EXPECT_EQ(ourFonts->nfont, libraryFonts->nfont);

    const struct {
        const char* name;
        const char* request;
    } rows[] = {
        {"the desktop's generic face", "sans-serif"},
        {"a serif face", "serif"},
        {"a fixed-pitch face", "monospace"},
        {"a Windows dialog face this machine lacks", "MS Sans Serif:pixelsize=11"},
        {"a face with a metric-compatible alias", "Arial:pixelsize=11"},
        {"the stand-in face, bold", "Liberation Sans:bold:pixelsize=11"},
        {"a small size the hinting rules single out", "DejaVu Sans:pixelsize=7"},
        {"a face that does not exist at all", "No Such Face Anywhere"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Match(ours.get(), row.request), Match(library.get(), row.request)) << row.name;
}

}  // namespace
