// The class library's values at the widget boundary: 8-bit text, colours and fonts as Qt
// takes them. Every widget text passes through ToQString/FromQString, so the conversion is
// the code page's and nowhere else's.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

#include "platform/system/AnsiString.h"
#include "platform/vcl/Graphics.h"

QString ToQString(const AnsiString& text);
// Units the code page cannot hold become '?'; the edit fields refuse such text before it
// gets here.
AnsiString FromQString(const QString& text);

// A system colour (negative) is taken from the application's palette.
QColor ToQColor(TColor color);
// The face a layout names, as this machine has it: the Windows dialog faces do not exist
// here and are replaced by a face of close metrics, so texts fit their layout sizes.
QString FontFamily(const AnsiString& name);
QFont ToQFont(const TFont& font);

// A text whose width in its font a layout gives: an auto-sized label is exactly as wide as
// its caption in the font the layout was made with.
struct TSizedText {
    AnsiString text;
    int width = 0;
    TFont font;
};
// Fits the stand-in of the Windows dialog faces to the widths a layout gave its texts in
// them: from now on ToQFont narrows it (never below 70 %) until those texts fit with 5 % to
// spare, so every text the layout sized in the dialog font fits its place. Texts in other
// faces teach nothing; a layout without any leaves the fit as it was, and before any the
// stand-in keeps its own width.
void FitDialogFaces(const std::vector<TSizedText>& texts);
