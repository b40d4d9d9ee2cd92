// Message boxes with the system's flags and results, and the text of the default error
// report.
#pragma once

#include "platform/system/AnsiString.h"

class QWidget;

constexpr int MB_OK = 0x0;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

// A modal box over `parent` (none: on its own) with one OK button; returns IDOK. Without
// the toolkit running, the caption and text go to standard error.
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, int flags, QWidget* parent);

// The message as the default error report shows it: a full stop added after a final letter
// (any of the code page's, the Turkish ones included) or digit.
AnsiString ErrorReportText(const AnsiString& message);
