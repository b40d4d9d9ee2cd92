// Whether the window system can be reached, asked before the toolkit starts: without a
// display Qt prints a line about plugins and aborts with a core dump.
#pragma once

#include <string>

// Returns when there is a display to show windows on, or when QT_QPA_PLATFORM names the
// platform to use; otherwise says on standard error what is missing and how to get it, and
// ends the program with status 1. `program` is the name the advice uses.
void RequireDisplay(const std::string& program);
