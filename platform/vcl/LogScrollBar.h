// The log's scroll bar: a QScrollBar that is drawn again only when what it shows changes.
// While lines come, the bar's range and value change with every frame of the bar, but once
// the log is long the handle is as small as it gets and sits at the bottom, so nearly all
// of those changes look the same; drawing the bar is dearer than it looks (the style fills
// its whole height, which the toolkit hands to its thread pool). What assistive technology
// reads of the bar (its value and range) still follows every change.
#pragma once

#include <QRect>
#include <QScrollBar>

class LogScrollBar : public QScrollBar {
  public:
    explicit LogScrollBar(QWidget* parent = nullptr);

  protected:
    void sliderChange(SliderChange change) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What the style draws from the bar's values: where the handle is, and whether either
    // end is reached (the arrows at an end look disabled).
    struct Look {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const;

    Look drawn_;
};
