// The log on the accessibility bus, as Qt's own list views are on it: a list with one item
// per line, whose name is the line as the view draws it, and a table of one column that says
// which line is selected. Everything is read from the model when assistive technology asks;
// a line's object is made only then, kept under the line's serial while the line is in the
// log, and at most kKept of them at once. With no assistive technology running nothing is
// made and nothing is announced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class LogView;
class QAccessibleEvent;

namespace logaccess {

// The most line objects kept at once; assistive technology that walks a longer log gets the
// ones it left behind made again when it comes back to them.
constexpr std::size_t kKept = 4096;

// How many line objects have been made for assistive technology since the program started.
std::uint64_t LinesMade();

// Stands in for assistive technology, for tests: while one is set, it hears what the log
// views announce (instead of Qt's accessibility bridge) and the views announce as if
// assistive technology were running. An empty function ends it.
void SetListener(std::function<void(QAccessibleEvent&)> listener);

}  // namespace logaccess

// Tells assistive technology what changed in a log view since it last told: lines added at
// the end, lines gone from the front, all of them gone, the selection moved. The view calls it
// once a drawn frame and when the user moves the selection, so a flood makes a handful of
// events a frame rather than one a line.
class LogAnnouncer {
  public:
    explicit LogAnnouncer(LogView& view);

    void Announce();
    // The view took the keyboard focus: the selected line is where it is.
    void Focused();

  private:
    // Announces what changed; true when that said where the focus is.
    bool Tell();

    LogView& view_;
    // What assistive technology was last told, by line serial; nothing while none listens.
    bool told_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t selected_ = 0;  // UINT64_MAX for none
};
