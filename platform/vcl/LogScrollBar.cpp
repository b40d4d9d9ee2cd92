#include "platform/vcl/LogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

LogScrollBar::Look LogScrollBar::Current() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return Look{
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() <= minimum(), value() >= maximum()};
}

void LogScrollBar::sliderChange(SliderChange change) {
    const Look now = Current();
    if (now == drawn_) return;
    drawn_ = now;
    QScrollBar::sliderChange(change);
}

void LogScrollBar::resizeEvent(QResizeEvent* event) {
    // A new size is drawn whole anyway; the look to compare with is the one at this size.
    drawn_ = Current();
    QScrollBar::resizeEvent(event);
}
