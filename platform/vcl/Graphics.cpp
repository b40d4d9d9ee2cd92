/*
 * Looks up the colour names a layout may use by scanning a fixed table in order, giving the
 * standard colours as 0x00BBGGRR values and the system colours as negative values.
 */
#include "platform/vcl/Graphics.h"

#include <array>

namespace {

struct NamedColor {
    std::string_view name;
    TColor color;
};

// Some names share a value, such as clSilver and clLtGray, or clGray and clDkGray, so the table
// maps names to colours and not the other way round.
constexpr std::array<NamedColor, 29> kColors = {{
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},
    {"clGreen", 0x008000},        {"clOlive", 0x008080},
    {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},       {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},         {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},       {"clDkGray", 0x808080},
    {"clWindow", clWindow},       {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},     {"clBtnText", -0x7FFFFFEE},
    {"clBtnShadow", -0x7FFFFFF0}, {"clBtnHighlight", -0x7FFFFFEC},
    {"clHighlight", -0x7FFFFFF3}, {"clHighlightText", -0x7FFFFFF2},
    {"clGrayText", -0x7FFFFFEF},  {"clInfoBk", -0x7FFFFFE8},
    {"clInfoText", -0x7FFFFFE9},
}};

}  // namespace

// Matching is exact and case-sensitive, so "clred" is unknown; when the function returns false,
// color is left as it was.
bool IdentToColor(std::string_view name, TColor& color) {
    for (const NamedColor& named : kColors) {
        if (named.name == name) {
            color = named.color;
            return true;
        }
    }
    return false;
}
