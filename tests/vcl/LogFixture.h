// The log's widget on a form of its own, in Türkiye's time, with lines as the tests build
// them: "#|" and then the line's own bytes.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/LogTimeZone.h"

namespace logtest {

inline std::size_t AfterBar(std::string_view line) {
    const std::size_t bar = line.find('|');
    return bar == std::string_view::npos ? 0 : bar + 1;
}

class LogWidgetTest : public testing::Test {
  protected:
    void SetUp() override {
        UseTurkishTime();
        form_.SetClientWidth(400);
        form_.SetClientHeight(300);
        list_ = new TListBox(&form_);
        list_->SetParent(&form_);
        list_->SetBounds(0, 0, 329, 280);
        list_->SetLineDataStart(AfterBar);
        form_.Show();
    }
    LogActions* Actions() const { return list_->Widget()->findChild<LogActions*>(); }

    TForm form_{nullptr};
    TListBox* list_ = nullptr;
};

}  // namespace logtest
