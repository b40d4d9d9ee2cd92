// fontconfig's configuration and font list, read as FcInit reads them but without the
// descriptions of the rule files that are not in use (FontConfigReader.h reads it ahead of
// the toolkit).
#pragma once

#include <fontconfig/fontconfig.h>

// A configuration of its own, built and ready to be made current; nullptr where it is left
// to the library's own start (the configuration does not load, names no cache folder, or
// fontconfig's debugging output is asked for), which copes with each of these.
FcConfig* LoadFontConfiguration();
