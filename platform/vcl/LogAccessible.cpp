/*
 * Exposes a LogView to assistive technology. A factory makes a LogList for each LogView, and the
 * LogList presents the log as a list and as a one-column table, making LogLine objects for rows on
 * demand. Each LogLine names its line by the model's serial, so its row is worked out from the
 * current first serial, and it becomes invalid once the line leaves the front of the log. LogList
 * keeps the registered line objects in a map by serial. It drops those whose lines have gone
 * whenever a child is looked up or the model changes, and limits the map to logaccess::kKept
 * entries.
 */
#include "platform/vcl/LogAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"

namespace {

// Counts every LogLine ever made and is never decreased; logaccess::LinesMade reports it.
std::uint64_t linesMade = 0;

// One line of the log. It names its line by serial, so it stays that line while lines go
// from the front, and stops being valid once its line has left the log.
class LogLine : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    LogLine(LogView* view, std::uint64_t serial) : view_(view), serial_(serial) { ++linesMade; }

    const LogView* View() const { return view_; }
    // Where the line is in the log now, -1 once it has gone.
    int Row() const {
        // view_ is a QPointer, so once the view is destroyed the line reads as invalid rather than
        // dangling.
        if (!view_) return -1;
        const TLogModel& model = *view_->Model();
        // Serial(Count()) is taken as the end of a half-open range: with serials 10..14 in the
        // log, serial 9 or 15 gives -1, and serial 12 gives row 2.
        if (serial_ < model.Serial(0) || serial_ >= model.Serial(model.Count())) return -1;
        return static_cast<int>(serial_ - model.Serial(0));
    }

    bool isValid() const override { return Row() >= 0; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const int row = Row();
        // Only the name is given, and only while the line is still in the log; every other text is
        // empty.
        if (t != QAccessible::Name || row < 0) return QString();
        return TLogModel::DisplayText(view_->Model()->Line(row));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const int row = Row();
        if (row < 0) return QRect();
        // A height below 1 is taken as 1, so each row has a non-empty rectangle.
        const int height = std::max(1, view_->Model()->ItemHeight());
        // The offset from the top visible row is computed in long long, so far rows cannot
        // overflow int: row 1000 with top row 990 and height 16 lies 160 pixels down. The result
        // is clamped to half of int's range before mapToGlobal adds the viewport's origin.
        const long long top = static_cast<long long>(row - view_->TopRow()) * height;
        const QRect local(0, static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2)),
                          view_->viewport()->width(), height);
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int row = Row();
        if (row < 0) return state;
        state.selectable = true;
        state.focusable = true;
        // Only the selected row is marked selected, and it is marked focused only while the view
        // has focus.
        if (row == view_->SelectedRow()) {
            state.selected = true;
            state.focused = view_->hasFocus();
        }
        // A row counts as invisible when the view is hidden or the view gives the row an empty
        // rectangle.
        state.invisible = !view_->isVisible() || view_->RowRect(row).isEmpty();
        return state;
    }
    // Only the table-cell interface is offered; every other type gets null.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        const int row = Row();
        return row >= 0 && row == view_->SelectedRow();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return Row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    QPointer<LogView> view_;
    std::uint64_t serial_;
};

// The log view: a list of its lines, and a table of one column for what is selected.
class LogList : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit LogList(LogView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // Unregisters each cached line object when the list goes.
    ~LogList() override {
        for (const auto& [serial, id] : lines_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Model().Count(); }
    QAccessibleInterface* child(int index) const override {
        // Rows out of range get null before the cache is touched.
        if (index < 0 || index >= Model().Count()) return nullptr;
        // Lines that have left the front are cleared first, so the cache holds only current
        // serials.
        Forget();
        const std::uint64_t serial = Model().Serial(index);
        const auto kept = lines_.find(serial);
        if (kept != lines_.end()) {
            // If the registered id no longer resolves, the stale entry is erased and a new object
            // is made.
            if (QAccessibleInterface* line = QAccessible::accessibleInterface(kept->second))
                return line;
            lines_.erase(kept);
        }
        auto* line = new LogLine(View(), serial);
        lines_.emplace(serial, QAccessible::registerAccessibleInterface(line));
        // The map is ordered by serial, so begin() is the oldest. With kept serials 5 and 9 and a
        // request for 3, serial 3 lands at the front, so the last entry, 9, is dropped instead.
        if (lines_.size() > logaccess::kKept) {
            // The oldest line but the one asked for.
            auto drop = lines_.begin();
            if (drop->first == serial) drop = std::prev(lines_.end());
            QAccessible::deleteAccessibleInterface(drop->second);
            lines_.erase(drop);
        }
        return line;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* line = dynamic_cast<const LogLine*>(child);
        // A line of another view, or any other kind of interface, is not a child; a line that has
        // gone gives -1 through Row.
        return line && line->View() == View() ? line->Row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Screen coordinates are mapped into the viewport before the hit test; a point on no row
        // gives null.
        const int row = View()->RowAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int row = View()->SelectedRow();
        // With focus and a selection, the selected line is the focus child; otherwise the widget
        // gives its own answer.
        if (View()->hasFocus() && row >= 0) return child(row);
        return QAccessibleWidget::focusChild();
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return View()->SelectedRow() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        // child returns null for -1, so with no selection the list is empty.
        QAccessibleInterface* line = child(View()->SelectedRow());
        return line ? QList<QAccessibleInterface*>{line} : QList<QAccessibleInterface*>{};
    }
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    // The one column is selected only when all of it is: a log of one line, selected.
    int selectedColumnCount() const override { return isColumnSelected(0) ? 1 : 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return Model().Count(); }
    QList<int> selectedColumns() const override {
        return isColumnSelected(0) ? QList<int>{0} : QList<int>{};
    }
    QList<int> selectedRows() const override {
        const int row = View()->SelectedRow();
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int column) const override {
        return column == 0 && Model().Count() == 1 && View()->SelectedRow() == 0;
    }
    bool isRowSelected(int row) const override { return row >= 0 && row == View()->SelectedRow(); }
    bool selectRow(int row) override {
        if (row < 0 || row >= Model().Count()) return false;
        View()->SelectRow(row, true);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // Only the selected row can be unselected, and unselecting it clears the selection.
    bool unselectRow(int row) override {
        if (!isRowSelected(row)) return false;
        View()->SelectRow(-1, false);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // A table change only prunes lines that have gone, since rows are worked out again from
    // serials on each call.
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

  private:
    // The widget passed to QAccessibleWidget is the LogView from the constructor, which is why the
    // static cast holds.
    LogView* View() const { return static_cast<LogView*>(widget()); }
    const TLogModel& Model() const { return *View()->Model(); }
    // The objects of lines that have left the log: every serial below the first line's.
    void Forget() const {
        // Serials below the first line's are gone; the map is sorted, so the scan stops at the
        // first line still in the log.
        const std::uint64_t first = Model().Serial(0);
        for (auto line = lines_.begin(); line != lines_.end() && line->first < first;) {
            QAccessible::deleteAccessibleInterface(line->second);
            line = lines_.erase(line);
        }
    }

    // The line objects made so far, by serial.
    mutable std::map<std::uint64_t, QAccessible::Id> lines_;
};

QAccessibleInterface* MakeInterface(const QString& key, QObject* object) {
    // The factory is asked about objects by class name; only a LogView gets a LogList, and for
    // others it returns null so other factories can answer.
    if (key != QLatin1String(LogView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<LogView*>(object);
    return view ? new LogList(view) : nullptr;
}

}  // namespace

namespace logaccess {

std::uint64_t LinesMade() {
    return linesMade;
}

void InstallFactory() {
    // A function-local static is initialized once, so each list box's constructor can call this
    // while the factory is installed only once.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(MakeInterface), true);
}

}  // namespace logaccess
