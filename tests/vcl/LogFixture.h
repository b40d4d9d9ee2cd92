// The log's widget on a form of its own, as the tests of the log use it.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/LogTimeZone.h"

namespace logtest {

inline std::size_t AfterBar(std::string_view line) {
    const std::size_t bar = line.find('|');
    return bar == std::string_view::npos ? 0 : bar + 1;
}

// The list box on a form that is not shown yet: a test adds lines before or after it shows
// the form, as what it tests needs.
class LogFormTest : public testing::Test {
  protected:
    void SetUp() override {
        form_.SetClientWidth(400);
        form_.SetClientHeight(300);
        list_ = new TListBox(&form_);
        list_->SetParent(&form_);
        list_->SetBounds(0, 0, 329, 280);
    }
    LogView* View() const { return qobject_cast<LogView*>(list_->Widget()); }
    TLogModel* Model() const { return View()->Model(); }
    LogActions* Actions() const { return list_->Widget()->findChild<LogActions*>(); }
    // Adds a line and selects it, as the program does with every chunk it receives.
    void Receive(const std::string& line) {
        list_->Items().Add(AnsiString(line));
        list_->SetItemIndex(list_->Items().Count() - 1);
    }
    // Whether `row` is drawn wholly inside the view.
    bool Shown(int row) const {
        const QRect rect = View()->RowRect(row);
        return !rect.isEmpty() && View()->viewport()->rect().contains(rect);
    }
    // Turns the event loop for two frames at least, and on until the view and its scroll bar
    // have no frame left to come, however late a loaded machine runs their timers.
    void Settle() const {
        QElapsedTimer clock;
        clock.start();
        const auto frames = std::max(LogView::kFrame, LogView::kBarFrame).count();
        while (clock.elapsed() < 2 * frames || !View()->FramesDone()) {
            QTest::qWait(5);
            if (clock.elapsed() > 20 * frames) break;  // the test's own checks say what is wrong
        }
        QApplication::processEvents();  // the paint that the last frame asked for
    }

    TForm form_{nullptr};
    TListBox* list_ = nullptr;
};

// The same, shown, in Türkiye's time, with lines as the tests of the log's tools build them:
// "#|" and then the line's own bytes.
class LogWidgetTest : public LogFormTest {
  protected:
    void SetUp() override {
        UseTurkishTime();
        LogFormTest::SetUp();
        list_->SetLineDataStart(AfterBar);
        form_.Show();
    }
};

}  // namespace logtest
