#include "platform/vcl/LogView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogScrollBar.h"

LogView::LogView(TLogModel& model, QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(model),
      frame_(kFrame, [this] { Refresh(); }),
      barFrame_(kBarFrame, [this] { SyncBar(); }) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new LogScrollBar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    // Every pixel of a paint event is drawn by paintEvent, backgrounds too.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);

    // A press or a key on a bar that lags would move the view from where the bar was.
    verticalScrollBar()->installEventFilter(this);

    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { RowsRemoved(first, last); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        selected_ = -1;
        layout_.Forget();
        drawnValid_ = false;
        Changed();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] {
        layout_.Forget();
        drawnValid_ = false;
        Changed();
    });
}

int LogView::RowHeight() const {
    return std::max(1, model_.ItemHeight());
}

int LogView::RowsShown() const {
    return std::max(1, viewport()->height() / RowHeight());
}

int LogView::TopRow() const {
    return top_;
}

int LogView::LastTop() const {
    return std::max(0, model_.Count() - RowsShown());
}

void LogView::ClampTop() {
    top_ = std::clamp(top_, 0, LastTop());
}

QRect LogView::RowRect(int row) const {
    const int offset = row - TopRow();
    if (row < 0 || row >= model_.Count() || offset < 0) return QRect();
    const int top = offset * RowHeight();
    if (top >= viewport()->height()) return QRect();
    return QRect(0, top, viewport()->width(), RowHeight());
}

int LogView::RowAt(QPoint point) const {
    if (point.y() < 0 || !viewport()->rect().contains(point)) return -1;
    const int row = TopRow() + point.y() / RowHeight();
    return row < model_.Count() ? row : -1;
}

void LogView::SelectRow(int row, bool show) {
    selected_ = row >= 0 && row < model_.Count() ? row : -1;
    follow_ = show && selected_ >= 0;
    Changed();
}

void LogView::RowsRemoved(int first, int last) {
    const int count = last - first + 1;
    if (first > 0) drawnValid_ = false;  // the rows below moved up in place
    if (selected_ > last)
        selected_ -= count;
    else if (selected_ >= first)
        selected_ = -1;
    Changed();
}

void LogView::Changed() {
    if (!frame_.Request()) return;
    // After a quiet spell: drawn at once, and the pace starts over.
    busy_.start();
    frame_.SetInterval(kFrame);
    barFrame_.SetInterval(kBarFrame);
    if (queued_) return;
    queued_ = true;
    // On the loop's next turn, so all of one handler's changes are drawn once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            Refresh();
        },
        Qt::QueuedConnection);
}

void LogView::RedrawAll() {
    drawnValid_ = false;
    viewport()->update();
}

std::uint64_t LogView::SelectedSerial() const {
    return selected_ < 0 ? UINT64_MAX : model_.Serial(selected_);
}

void LogView::Refresh() {
    ClampTop();
    if (std::exchange(follow_, false)) Show(selected_);
    UpdateBar();

    const int count = model_.Count();
    const int top = TopRow();
    const int shown = RowsShown() + 1;  // the partly visible row at the bottom as well
    const std::uint64_t topSerial = count > 0 ? model_.Serial(top) : 0;
    const std::uint64_t endSerial = model_.Serial(std::min(count, top + shown));
    const std::uint64_t selected = SelectedSerial();
    const int height = RowHeight();
    auto updateLine = [&](std::uint64_t serial) {
        if (serial == UINT64_MAX || serial < topSerial || serial >= endSerial) return;
        viewport()->update(0, static_cast<int>(serial - topSerial) * height, viewport()->width(),
                           height);
    };

    // Lines only ever go from the front and come at the end, so what was drawn is still
    // right, moved up by the lines that scrolled out; serials that jumped mean anything else.
    const bool same = drawnValid_ && count > 0 && topSerial >= drawnTop_ &&
                      topSerial - drawnTop_ < static_cast<std::uint64_t>(shown) &&
                      endSerial >= drawnEnd_;
    if (!same) {
        RedrawAll();
    } else {
        const int moved = static_cast<int>(topSerial - drawnTop_);
        if (moved > 0) viewport()->scroll(0, -moved * height);
        for (std::uint64_t serial = std::max(drawnEnd_, topSerial); serial < endSerial; ++serial)
            updateLine(serial);
        if (selected != drawnSelected_) {
            updateLine(drawnSelected_);
            updateLine(selected);
        }
        // Below the last line: what a shorter log left there.
        if (count < top + shown)
            viewport()->update(0, (count - top) * height, viewport()->width(),
                               viewport()->height());
    }
    drawnValid_ = count > 0;
    drawnTop_ = topSerial;
    drawnEnd_ = endSerial;
    drawnSelected_ = selected;
    Pace();
    announcer_.Announce(selected_);
    emit Refreshed();
}

void LogView::Pace() {
    const std::uint64_t end = model_.Serial(model_.Count());
    // The end moves with the lines added; a line taken from the middle moves it by the log's
    // length, which makes one frame's pace a guess.
    const std::uint64_t lines = end > endAtFrame_ ? end - endAtFrame_ : 0;
    const qint64 elapsed = sinceFrame_.isValid() ? sinceFrame_.restart() : 0;
    if (!sinceFrame_.isValid()) sinceFrame_.start();
    endAtFrame_ = end;
    if (!busy_.isValid() || busy_.elapsed() < kSteady.count() || elapsed <= 0) return;
    barFrame_.SetInterval(kSteadyBarFrame);
    // A screenful of lines a frame; slower lines than a screenful per kSteadyFrame get it.
    if (lines == 0) return;
    const qint64 screenful =
        static_cast<qint64>(RowsShown()) * elapsed / static_cast<qint64>(lines);
    frame_.SetInterval(std::chrono::milliseconds(
        std::clamp<qint64>(screenful, kFrame.count(), kSteadyFrame.count())));
}

void LogView::UpdateBar() {
    if (barFrame_.Request()) SyncBar();
}

void LogView::SyncBar() {
    QScrollBar* bar = verticalScrollBar();
    syncingBar_ = true;
    bar->setPageStep(RowsShown());
    bar->setRange(0, LastTop());
    bar->setValue(top_);
    syncingBar_ = false;
}

void LogView::Show(int row) {
    if (row < 0) return;
    const int shown = RowsShown();
    if (row < top_)
        top_ = row;
    else if (row >= top_ + shown)
        top_ = row - shown + 1;
    ClampTop();
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    drawnValid_ = false;
    // No glyph of the log's faces is narrower than 2 pixels but the zero-width ones, so a
    // row never shows more than half its width in characters.
    model_.SetDisplayLimit(static_cast<std::size_t>(std::max(viewport()->width(), 0)) / 2 + 16);
    ClampTop();
    SyncBar();
}

void LogView::scrollContentsBy(int, int) {
    // Only the user moves the bar on its own; the view's own moves are drawn by Refresh.
    if (syncingBar_) return;
    top_ = verticalScrollBar()->value();
    RedrawAll();
}

void LogView::wheelEvent(QWheelEvent* event) {
    SyncBar();
    QAbstractScrollArea::wheelEvent(event);
}

bool LogView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::Wheel || type == QEvent::KeyPress)
            SyncBar();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// A frame's rows are drawn in passes, so that what every row needs costs once a frame: the
// backgrounds, then the text inside one clip for the whole text column, then the focus frame.
// A clip of its own for each row would make the toolkit build the clip's spans again for
// every row whose last glyph the column cuts, which is nearly every row of received data; a
// row gets one only when its ink reaches beyond the row's top or bottom. The backgrounds are
// filled row by row rather than all at once: the toolkit splits a fill that tall across the
// threads of its pool, and waking them costs more than the fill.
void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const QRect area = event->rect();
    const int width = viewport()->width();
    const int top = TopRow();
    const int firstSlot = area.top() / height;
    const int end = std::min(model_.Count(), top + area.bottom() / height + 1);
    const int firstRow = top + firstSlot;
    auto rectOf = [&](int row) { return QRect(0, (row - top) * height, width, height); };

    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.showDecorationSelected = true;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    option.state &= ~QStyle::State_HasFocus;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    QStyle* s = style();
    QStyleOptionViewItem chosen = option;
    chosen.state |= QStyle::State_Selected;
    if (hasFocus()) chosen.state |= QStyle::State_HasFocus;

    const QBrush base = viewport()->palette().brush(viewport()->backgroundRole());
    for (int row = firstRow; row < end; ++row) {
        const QRect rect = rectOf(row);
        painter.fillRect(rect, base);
        if (row == selected_) {
            chosen.rect = rect;
            s->drawPrimitive(QStyle::PE_PanelItemViewItem, &chosen, &painter, this);
        }
    }
    const int filled = std::max(firstRow, end) - top;
    if (filled * height <= area.bottom())
        painter.fillRect(QRect(0, filled * height, width, area.bottom() + 1 - filled * height),
                         base);

    const int margin = s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int textWidth = width - 2 * margin;
    painter.setClipRect(QRect(margin, area.top(), textWidth, area.height()));
    const QColor ink = option.palette.color(group, QPalette::Text);
    const QColor chosenInk = option.palette.color(group, QPalette::HighlightedText);
    painter.setPen(ink);
    for (int row = firstRow; row < end; ++row) {
        const QRect text = rectOf(row).adjusted(margin, 0, -margin, 0);
        const LogLayout::Row& glyphs = layout_.Runs(model_.Serial(row), model_.Line(row),
                                                    model_.DisplayLimit(), option.font, textWidth);
        if (glyphs.runs.empty()) continue;
        if (row == selected_) painter.setPen(chosenInk);
        const QPointF baseline = layout_.Baseline(text);
        // The ink boxes are whole pixels, and the toolkit puts a fractional baseline on the
        // pixel row it falls in or on the nearest one.
        const bool spills = std::floor(baseline.y()) - glyphs.above < text.top() ||
                            std::round(baseline.y()) + glyphs.below > text.top() + text.height();
        if (spills) {
            painter.save();
            painter.setClipRect(text, Qt::IntersectClip);
        }
        for (const QGlyphRun& run : glyphs.runs) painter.drawGlyphRun(baseline, run);
        if (spills) painter.restore();
        if (row == selected_) painter.setPen(ink);
    }
    painter.setClipping(false);

    if (selected_ >= firstRow && selected_ < end && (chosen.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(chosen);
        focus.rect = rectOf(selected_);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(group, QPalette::Highlight);
        s->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int row = RowAt(event->position().toPoint());
        if (row >= 0) {
            selected_ = row;
            RedrawAll();
            announcer_.Announce(selected_);
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (copy) copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Save)) {
        if (save) save();
        event->accept();
        return;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        MenuFromKeyboard();
        event->accept();
        return;
    }
    const int count = model_.Count();
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int at = selected_ < 0 ? TopRow() : selected_;
    int to;
    switch (event->key()) {
        case Qt::Key_Up:
            to = at - (selected_ < 0 ? 0 : 1);
            break;
        case Qt::Key_Down:
            to = at + (selected_ < 0 ? 0 : 1);
            break;
        case Qt::Key_PageUp:
            to = at - RowsShown();
            break;
        case Qt::Key_PageDown:
            to = at + RowsShown();
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = count - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    selected_ = std::clamp(to, 0, count - 1);
    Show(selected_);
    SyncBar();
    RedrawAll();
    announcer_.Announce(selected_);
    event->accept();
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RedrawAll();
    announcer_.Focused(selected_);
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    RedrawAll();
}

bool LogView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAt(help->pos());
    const QString text = row >= 0 && toolTip ? toolTip(row) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Tied to the row's place, so it goes when the pointer leaves the row.
    QToolTip::showText(help->globalPos(), text, viewport(), RowRect(row));
    return true;
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenu) return QAbstractScrollArea::contextMenuEvent(event);
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) return MenuFromKeyboard();
    // The position is the viewport's: the event came to it.
    const int row = RowAt(event->pos());
    if (row >= 0 && row != selected_) {
        selected_ = row;
        RedrawAll();
        announcer_.Announce(selected_);
    }
    contextMenu(event->globalPos(), row);
}

void LogView::MenuFromKeyboard() {
    if (!contextMenu) return;
    const QRect rect = RowRect(selected_);
    const QPoint at = rect.isEmpty() ? QPoint(0, 0) : QPoint(rect.left(), rect.bottom());
    contextMenu(viewport()->mapToGlobal(at), selected_);
}
