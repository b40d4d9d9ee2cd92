// The class library's values at the widget boundary: 8-bit text, colours and fonts as Qt
// takes them. Every widget text passes through ToQString/FromQString, so the conversion is
// the code page's and nowhere else's.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/system/AnsiString.h"
#include "platform/vcl/Controls.h"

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
