/*
 * Announces changes in the log to assistive technology. It keeps, by serial, the first line, the
 * end and the selected line it last announced, and on each call sends table-model events for lines
 * gone from the front or added at the end, then selection and focus events if the selected line
 * changed. Events go to the test listener when one is set, otherwise to Qt's accessibility. While
 * neither is active nothing is kept, so the first call after one appears only records the state.
 */
#include "platform/vcl/LogAnnouncer.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/vcl/LogModel.h"

namespace {

std::function<void(QAccessibleEvent&)>& Listener() {
    static std::function<void(QAccessibleEvent&)> listener;
    return listener;
}

bool Listening() {
    // Listening counts as true when a test listener is set, even if Qt's accessibility is off.
    return Listener() || QAccessible::isActive();
}

void Send(QAccessibleEvent& event) {
    if (Listener())
        Listener()(event);
    else
        QAccessible::updateAccessibility(&event);
}

}  // namespace

namespace logaccess {

void SetListener(std::function<void(QAccessibleEvent&)> listener) {
    Listener() = std::move(listener);
}

}  // namespace logaccess

LogAnnouncer::LogAnnouncer(QWidget& view, const TLogModel& model) : view_(view), model_(model) {}

void LogAnnouncer::Announce(int selectedRow) {
    Tell(selectedRow);
}

bool LogAnnouncer::Tell(int row) {
    if (!Listening()) {
        // Cleared so that, when assistive technology appears, the next call starts from the log as
        // it is then.
        told_ = false;
        return false;
    }
    const TLogModel& model = model_;
    const int count = model.Count();
    const std::uint64_t first = model.Serial(0);
    // first and end are the serials of the first line and of one past the last, so a comparison
    // with the old pair says what came and went.
    const std::uint64_t end = model.Serial(count);
    const std::uint64_t selected = row < 0 ? UINT64_MAX : model.Serial(row);
    const bool told = std::exchange(told_, true);
    const std::uint64_t oldFirst = std::exchange(first_, first);
    const std::uint64_t oldEnd = std::exchange(end_, end);
    const std::uint64_t oldSelected = std::exchange(selected_, selected);
    // Assistive technology that has just come reads the log as it is.
    if (!told) return false;

    auto modelChange = [&](QAccessibleTableModelChangeEvent::ModelChangeType type, int from,
                           int to) {
        QAccessibleTableModelChangeEvent event(&view_, type);
        event.setFirstRow(from);
        event.setLastRow(to);
        event.setFirstColumn(0);
        event.setLastColumn(0);
        Send(event);
    };
    // Lines only go from the front and come at the end; a line taken from inside renumbers
    // all of them, so it reads as all gone and all new. Lines that came and went between two
    // frames were never there for assistive technology.
    const std::uint64_t gone = std::min(first, oldEnd) - oldFirst;
    if (count == 0 && gone > 0) {
        modelChange(QAccessibleTableModelChangeEvent::ModelReset, -1, -1);
    } else if (gone > 0) {
        modelChange(QAccessibleTableModelChangeEvent::RowsRemoved, 0, static_cast<int>(gone) - 1);
    }
    // With end 25, oldEnd 20 and first 15, added is 5, giving rows count-5..count-1. max leaves
    // out lines that arrived after oldEnd but are already gone.
    const std::uint64_t added = end - std::max(oldEnd, first);
    if (added > 0)
        modelChange(QAccessibleTableModelChangeEvent::RowsInserted, count - static_cast<int>(added),
                    count - 1);

    if (selected == oldSelected) return false;
    auto send = [&](QAccessible::Event type, int child) {
        QAccessibleEvent event(&view_, type);
        event.setChild(child);
        Send(event);
    };
    // The old selection is reported only while its line is still in the log, at row serial minus
    // first.
    if (oldSelected != UINT64_MAX && oldSelected >= first && oldSelected < end)
        send(QAccessible::SelectionRemove, static_cast<int>(oldSelected - first));
    if (row < 0) return false;
    send(QAccessible::Selection, row);
    // Focus is announced only while the view holds the keyboard focus; true tells Focused the
    // focus has already been said.
    if (!view_.hasFocus()) return false;
    send(QAccessible::Focus, row);
    return true;
}

void LogAnnouncer::Focused(int row) {
    // When Tell did not announce focus, for example because the selection is unchanged, focus is
    // sent here anyway, since the view has just taken it.
    if (!Listening() || Tell(row)) return;
    if (row < 0) return;
    QAccessibleEvent event(&view_, QAccessible::Focus);
    event.setChild(row);
    Send(event);
}
