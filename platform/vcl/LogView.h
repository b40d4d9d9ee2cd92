// The view of a list box's lines. Every row is one line of the model, all rows are as high,
// and one row at most is selected, so everything the view does costs the same whether the
// model holds ten lines or ten million: it scrolls by rows, finds the row under a point by
// division and keeps no per-row state. (QListView lays out every row again whenever one is
// added, which makes a long log slower with every line.)
//
// Changes of the model or the selection are drawn at once when the log was quiet, and at
// most once a frame while they keep coming: a flood adds a line per chunk received, far more
// often than anybody can see. Once lines have kept coming for a while (kSteady), the frames
// follow how fast they come: about a screenful of new lines a frame, so every line is in at
// least one frame, and no frame is spent on a row or two. The pace stays between kFrame and
// kSteadyFrame, so the log never looks stopped. Every frame draws the newest line there is,
// and a line after a quiet spell is drawn at once.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/vcl/LogAnnouncer.h"
#include "platform/vcl/LogLayout.h"
#include "platform/vcl/Pacer.h"

class TLogModel;

class LogView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // How often a log that keeps changing is drawn, at first and while lines come slowly.
    static constexpr std::chrono::milliseconds kFrame{40};
    // How long lines must have kept coming before the pace follows their rate, and the
    // longest the pace gets: fewer than four frames a second no longer looks like motion.
    static constexpr std::chrono::milliseconds kSteady{500};
    static constexpr std::chrono::milliseconds kSteadyFrame{250};
    // How often the scroll bar catches up with a log that keeps changing, and how often once
    // lines have kept coming: the handle of a long log hardly moves, and drawing the bar
    // costs more than a frame of the log's rows.
    static constexpr std::chrono::milliseconds kBarFrame{200};
    static constexpr std::chrono::milliseconds kSteadyBarFrame{1000};

    explicit LogView(TLogModel& model, QWidget* parent = nullptr);

    TLogModel* Model() const { return &model_; }
    // -1 when no row is selected.
    int SelectedRow() const { return selected_; }
    // Selects `row` (-1 for none) and, with `show`, scrolls it into view when the view is
    // next drawn.
    void SelectRow(int row, bool show);
    // The first row shown, once the view has caught up.
    int TopRow() const;
    // How many rows fit wholly.
    int RowsShown() const;
    // The time between frames while the log keeps changing, as the pace is now.
    std::chrono::milliseconds FrameInterval() const { return frame_.Interval(); }
    // No frame of the view or its scroll bar is still to come for what has changed.
    bool FramesDone() const { return frame_.Idle() && barFrame_.Idle(); }
    // Where `row` is drawn in the viewport; empty when it is scrolled out of sight.
    QRect RowRect(int row) const;
    // The row under a viewport point, -1 for none.
    int RowAt(QPoint point) const;

    // Ctrl+C; the view does not know what the user wants to copy.
    std::function<void()> copy;
    // Ctrl+S.
    std::function<void()> save;
    // The tooltip of a row, asked for when the pointer rests on it; empty for none.
    std::function<QString(int row)> toolTip;
    // The context menu for `row` (-1 for none), to be shown at `global`: asked for with the
    // right button (which selects the row under it first), the Menu key or Shift+F10.
    std::function<void(QPoint global, int row)> contextMenu;

  signals:
    // A frame has brought the screen up to the model: what it shows is asked to be drawn.
    void Refreshed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The context menu of the selected row, under it, as the keyboard asks for it.
    void MenuFromKeyboard();
    int RowHeight() const;
    void RowsRemoved(int first, int last);
    // Something to draw: now, or at the end of the frame when one is running.
    void Changed();
    void Refresh();
    // Sets the next frames' pace from how fast lines came since the last frame.
    void Pace();
    // The whole viewport again, at the next paint.
    void RedrawAll();
    // The serial of the selected line, UINT64_MAX for none.
    std::uint64_t SelectedSerial() const;
    // The first row that leaves no empty space below the last line.
    int LastTop() const;
    // Keeps the top row inside the rows the model has now.
    void ClampTop();
    // Brings the scroll bar up to the view: now when it has been quiet, else at the end of
    // its frame.
    void UpdateBar();
    void SyncBar();
    void Show(int row);

    TLogModel& model_;
    int selected_ = -1;
    bool follow_ = false;  // bring the selected row into view at the next refresh
    bool queued_ = false;  // a refresh waits for the event loop's next turn
    Pacer frame_;
    // Since when lines have kept coming, and what the model's end was at the last frame.
    QElapsedTimer busy_;
    QElapsedTimer sinceFrame_;
    std::uint64_t endAtFrame_ = 0;
    // The first row shown. The scroll bar shows it too, but may lag behind by a bar frame.
    int top_ = 0;
    bool syncingBar_ = false;
    Pacer barFrame_;

    // What the screen shows, by line serial, as of the last refresh: a refresh then scrolls
    // the drawn rows and draws only the rows that are new or changed their selection.
    bool drawnValid_ = false;
    std::uint64_t drawnTop_ = 0;
    std::uint64_t drawnEnd_ = 0;       // one past the last line drawn
    std::uint64_t drawnSelected_ = 0;  // UINT64_MAX for none

    LogLayout layout_;

    // What assistive technology hears of the log's changes, once a frame.
    LogAnnouncer announcer_{*this, model_};
};
