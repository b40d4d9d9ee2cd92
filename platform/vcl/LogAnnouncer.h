// What a log view tells assistive technology, and when. It reads the model and the view's
// selection, and knows nothing of how the view draws, so the view can own one.
#pragma once

#include <cstdint>
#include <functional>

class QAccessibleEvent;
class QWidget;
class TLogModel;

namespace logaccess {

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
    LogAnnouncer(QWidget& view, const TLogModel& model);

    // The selected row is the view's, as it is now (-1 for none).
    void Announce(int selectedRow);
    // The view took the keyboard focus: the selected line is where it is.
    void Focused(int selectedRow);

  private:
    // Announces what changed; true when that said where the focus is.
    bool Tell(int row);

    QWidget& view_;
    const TLogModel& model_;
    // What assistive technology was last told, by line serial; nothing while none listens.
    bool told_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t selected_ = 0;  // UINT64_MAX for none
};
