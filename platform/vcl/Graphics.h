// Colours and fonts as the class library describes them, before any widget: a layout names
// them, a control keeps them, and only the widget boundary (QtBridge.h) turns them into Qt's.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system/AnsiString.h"

// Colours are 0x00BBGGRR values or negative system colours, as the class library has them.
using TColor = std::int32_t;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = -0x7FFFFFF8;  // COLOR_WINDOWTEXT | 0x80000000
constexpr TColor clBtnFace = -0x7FFFFFF1;     // COLOR_BTNFACE | 0x80000000
constexpr TColor clWindow = -0x7FFFFFFB;      // COLOR_WINDOW | 0x80000000
// The value of a colour name a layout may use (clRed, clBtnFace, ...); false if unknown.
bool IdentToColor(std::string_view name, TColor& color);

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    AnsiString Name = AnsiString::FromBytes("MS Sans Serif");
    int Height = -11;  // negative: character height in pixels
    TColor Color = clWindowText;
    std::uint8_t Style = 0;

    bool operator==(const TFont&) const = default;
};
