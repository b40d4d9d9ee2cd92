// The log on the accessibility bus, as Qt's own list views are on it: a list with one item
// per line, whose name is the line as the view draws it, and a table of one column that says
// which line is selected. Everything is read from the model when assistive technology asks;
// a line's object is made only then, kept under the line's serial while the line is in the
// log, and at most kKept of them at once. With no assistive technology running nothing is
// made; what is announced, and when, is LogAnnouncer's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace logaccess {

// The most line objects kept at once; assistive technology that walks a longer log gets the
// ones it left behind made again when it comes back to them.
constexpr std::size_t kKept = 4096;

// How many line objects have been made for assistive technology since the program started.
std::uint64_t LinesMade();

// Makes log views known to Qt's accessibility, once; the log's list box does it when it makes
// its view.
void InstallFactory();

}  // namespace logaccess
