#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"

namespace {

class VclListBox : public testing::Test {
  protected:
    void SetUp() override {
        form_.SetClientWidth(400);
        form_.SetClientHeight(300);
        list_ = new TListBox(&form_);
        list_->SetParent(&form_);
        list_->SetBounds(0, 0, 329, 280);
    }
    LogView* View() const { return qobject_cast<LogView*>(list_->Widget()); }
    QAbstractItemModel* Model() const { return View()->Model(); }
    // Whether `row` is drawn wholly inside the view.
    bool Shown(int row) const {
        const QRect rect = View()->RowRect(row);
        return !rect.isEmpty() && View()->viewport()->rect().contains(rect);
    }
    // Turns the event loop for a while: long enough for the view and its scroll bar to
    // finish their frames.
    static void Settle() {
        QElapsedTimer clock;
        clock.start();
        const auto frames = std::max(LogView::kFrame, LogView::kBarFrame).count();
        while (clock.elapsed() < 2 * frames) QTest::qWait(5);
    }
    // Adds `n` lines in one handler's turn, selecting the last, and waits out the view's
    // frame, but not the scroll bar's.
    void AddAndShow(int n) {
        TStrings& items = list_->Items();
        for (int i = 0; i < n; ++i) items.Add(AnsiString(std::to_string(items.Count())));
        list_->SetItemIndex(items.Count() - 1);
        QTest::qWait(static_cast<int>(LogView::kFrame.count()) + 15);
    }

    TForm form_{nullptr};
    TListBox* list_ = nullptr;
};

TEST_F(VclListBox, ManyLinesAddTrimAndSelectAsTheLogDoes) {
    TStrings& items = list_->Items();
    constexpr int kLines = 100000;
    for (int i = 0; i < kLines; ++i) {
        items.Add(AnsiString(std::to_string(i)));
        list_->SetItemIndex(items.Count() - 1);
        // The index is right at once, before the view has caught up.
        if (i % 9973 == 0) {
            ASSERT_EQ(list_->ItemIndex(), i);
        }
    }
    EXPECT_EQ(items.Count(), kLines);
    EXPECT_EQ(Model()->rowCount(), kLines);
    EXPECT_EQ(items[54321], "54321"_ansi);
    for (int i = 0; i < kLines - 40; ++i) items.Delete(0);
    EXPECT_EQ(items.Count(), 40);
    EXPECT_EQ(items[0], AnsiString(std::to_string(kLines - 40)));
    EXPECT_EQ(list_->ItemIndex(), 39);  // the selected line moved up with the deletions
    EXPECT_EQ(Model()->index(39, 0).data().toString(), QString::number(kLines - 1));
    form_.Show();
    Settle();
    EXPECT_TRUE(Shown(39));
    EXPECT_EQ(View()->TopRow(), 40 - View()->RowsShown());
}

TEST_F(VclListBox, ViewShowsTheSelectedLineOnTheNextTurn) {
    form_.Show();
    Settle();
    for (int i = 0; i < 500; ++i) list_->Items().Add(AnsiString("line " + std::to_string(i)));
    list_->SetItemIndex(499);
    EXPECT_EQ(list_->ItemIndex(), 499);
    EXPECT_FALSE(Shown(499));  // drawn when the handler that added the lines has returned
    QApplication::processEvents();
    EXPECT_TRUE(Shown(499)) << View()->TopRow();

    // What the user picks with the mouse is what ItemIndex reports.
    Settle();
    list_->SetItemIndex(2);
    Settle();
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, View()->RowRect(3).center());
    EXPECT_EQ(list_->ItemIndex(), 3);
    list_->SetItemIndex(-1);
    EXPECT_EQ(list_->ItemIndex(), -1);
}

TEST_F(VclListBox, LinesThatKeepComingAreShownWithinAFrame) {
    form_.Show();
    Settle();
    // One line per turn of the loop, as a flood delivers them.
    for (int i = 0; i < 200; ++i) {
        list_->Items().Add(AnsiString(std::to_string(i)));
        list_->SetItemIndex(i);
        QApplication::processEvents();
    }
    Settle();
    EXPECT_TRUE(Shown(199)) << View()->TopRow();
    EXPECT_EQ(View()->verticalScrollBar()->maximum(), 200 - View()->RowsShown());
}

// While lines pour in the scroll bar may lag behind the view; whatever the user does with it
// starts from where the view is.
TEST_F(VclListBox, TheScrollBarCatchesUpWhenTheUserReachesForIt) {
    form_.Show();
    Settle();
    QScrollBar* bar = View()->verticalScrollBar();
    AddAndShow(100);  // after a quiet spell: the bar follows at once
    ASSERT_EQ(bar->value(), View()->TopRow());
    AddAndShow(100);  // soon after: the bar waits for its frame
    const int top = View()->TopRow();
    ASSERT_EQ(top, 200 - View()->RowsShown());
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(View()->TopRow(), top - 1);
    EXPECT_EQ(bar->value(), top - 1);

    AddAndShow(100);
    QWheelEvent up(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View()->viewport(), &up);
    EXPECT_LT(View()->TopRow(), 300 - View()->RowsShown());
    EXPECT_GT(View()->TopRow(), 300 - View()->RowsShown() - 10);
    EXPECT_EQ(bar->value(), View()->TopRow());

    // Left alone, the bar ends where the view is.
    AddAndShow(100);
    AddAndShow(100);
    Settle();
    EXPECT_EQ(bar->maximum(), 500 - View()->RowsShown());
    EXPECT_EQ(bar->value(), View()->TopRow());
    EXPECT_TRUE(Shown(499));
}

// The ink of an image: the smallest part that holds every pixel not of the background.
static QImage Ink(const QImage& image, QRgb background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    return image.copy(box);
}

// A row lays out its characters itself. A printable one must look as the toolkit draws
// it; control characters must stay told apart (no face here has their symbols, and the
// box that stands in for a missing glyph would make a CR look like an LF).
TEST_F(VclListBox, EachCharacterIsDrawnSoThatItCanBeToldApart) {
    form_.Show();
    const QRgb base = View()->palette().color(QPalette::Active, QPalette::Base).rgb();
    const QRgb ink = View()->palette().color(QPalette::Active, QPalette::Text).rgb();
    auto drawnRow = [&](const std::string& line) {
        list_->Items().Clear();
        list_->Items().Add(AnsiString(line));
        Settle();
        const QRect row = View()->RowRect(0);
        return Ink(View()->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32),
                   base);
    };
    auto toolkitDraws = [&](const QString& text) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(base);
        QPainter painter(&image);
        painter.setFont(View()->font());
        painter.setPen(QColor::fromRgb(ink));
        painter.drawText(QPointF(20, 30), text);
        painter.end();
        return Ink(image, base);
    };
    for (const int code : {0x61 /* a */, 0x57 /* W */, 0xFE /* ş */, 0xDD /* İ */}) {
        const std::string line(1, static_cast<char>(code));
        EXPECT_EQ(drawnRow(line), toolkitDraws(TLogModel::DisplayText(line))) << "code " << code;
    }
    const QImage box = toolkitDraws(QString(QChar(0xFFFF)));
    std::vector<QImage> controls;
    for (const int code : {0x00, 0x01, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F}) {
        controls.push_back(drawnRow(std::string(1, static_cast<char>(code))));
        EXPECT_FALSE(controls.back().isNull()) << "code " << code;
        EXPECT_NE(controls.back(), box) << "code " << code;
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_NE(controls[i], controls[j]) << i << " and " << j;
}

// A view in the toolkit's own font (no layout gave it one) draws as well.
TEST(VclLogView, DrawsInTheDefaultFont) {
    TLogModel model;
    LogView view(model);
    view.resize(200, 100);
    view.show();
    model.Append("abc \x01");
    const QImage image = view.viewport()->grab().toImage();
    const QRgb base = view.palette().color(QPalette::Base).rgb();
    EXPECT_FALSE(Ink(image.convertToFormat(QImage::Format_RGB32), base).isNull());
}

// The view draws only what changed since its last refresh; the pixels on screen must be
// those a redraw of everything would give.
TEST_F(VclListBox, WhatIsOnScreenIsWhatAFullRedrawDraws) {
    form_.Show();
    Settle();
    auto onScreen = [&] {
        QWidget* viewport = View()->viewport();
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(),
                         viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto redrawn = [&] {
        return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    TStrings& items = list_->Items();
    // `n` lines, `together` of them at a time, a frame apart: the view scrolls by as many.
    auto add = [&](int n, int together, bool trim) {
        for (int i = 0; i < n; ++i) {
            items.Add(AnsiString("line " + std::to_string(items.Count()) + " \xDE\xFD"));
            if (trim && items.Count() > 40) items.Delete(0);
            list_->SetItemIndex(items.Count() - 1);
            if (i % together == together - 1) QTest::qWait(LogView::kFrame.count() + 10);
        }
        Settle();
    };
    add(5, 1, false);  // a short log: rows below it stay empty
    EXPECT_EQ(onScreen(), redrawn());
    add(30, 1, false);  // scrolling by a row
    EXPECT_EQ(onScreen(), redrawn());
    add(30, 7, false);  // by several
    EXPECT_EQ(onScreen(), redrawn());
    add(20, 1, true);  // the oldest line goes as each new one comes
    EXPECT_EQ(onScreen(), redrawn());
    add(30, 4, true);
    EXPECT_EQ(onScreen(), redrawn());
    items.Delete(20);  // a line from the middle
    list_->SetItemIndex(3);
    Settle();
    EXPECT_EQ(onScreen(), redrawn());
    items.Clear();
    Settle();
    EXPECT_EQ(onScreen(), redrawn());
}

struct Key {
    const char* name;
    Qt::Key key;
    int from;
    int to;
};

class VclListBoxKeys : public VclListBox, public testing::WithParamInterface<Key> {};

TEST_P(VclListBoxKeys, MoveTheSelectionAndKeepItShown) {
    for (int i = 0; i < 100; ++i) list_->Items().Add(AnsiString(std::to_string(i)));
    form_.Show();
    list_->SetItemIndex(GetParam().from);
    Settle();
    QTest::keyClick(View(), GetParam().key);
    const int shown = View()->RowsShown();
    const int to = GetParam().to == -2 ? GetParam().from + shown : GetParam().to;
    EXPECT_EQ(list_->ItemIndex(), std::clamp(to, 0, 99));
    EXPECT_TRUE(Shown(list_->ItemIndex())) << View()->TopRow();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VclListBoxKeys,
    testing::Values(Key{"Up", Qt::Key_Up, 50, 49}, Key{"UpAtTheTop", Qt::Key_Up, 0, 0},
                    Key{"Down", Qt::Key_Down, 50, 51}, Key{"DownAtTheEnd", Qt::Key_Down, 99, 99},
                    Key{"PageDown", Qt::Key_PageDown, 10, -2}, Key{"Home", Qt::Key_Home, 70, 0},
                    Key{"End", Qt::Key_End, 3, 99}),
    [](const testing::TestParamInfo<Key>& info) { return info.param.name; });

TEST_F(VclListBox, PendingSelectionFollowsDeletionsAndClear) {
    for (int i = 0; i < 5; ++i) list_->Items().Add(AnsiString(std::to_string(i)));
    list_->SetItemIndex(2);
    list_->Items().Delete(2);
    EXPECT_EQ(list_->ItemIndex(), -1);
    list_->SetItemIndex(3);
    list_->Items().Clear();
    EXPECT_EQ(list_->ItemIndex(), -1);
    EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(VclListBox, BadIndexRaisesListError) {
    list_->Items().Add("a"_ansi);
    for (int index : {-1, 1, 100}) {
        try {
            list_->Items().Delete(index);
            FAIL() << index;
        } catch (const EListError& error) {
            EXPECT_EQ(error.Message().Bytes(),
                      "List index out of bounds (" + std::to_string(index) + ")");
        }
        EXPECT_THROW(list_->Items().Strings(index), EListError);
    }
    EXPECT_EQ(list_->Items().Count(), 1);
}

struct Drawn {
    const char* name;
    std::string bytes;
    QString shown;
};

class VclListBoxDrawing : public VclListBox, public testing::WithParamInterface<Drawn> {};

TEST_P(VclListBoxDrawing, ControlCharactersAreVisibleSymbols) {
    list_->Items().Add(AnsiString(GetParam().bytes));
    EXPECT_EQ(Model()->index(0, 0).data(Qt::DisplayRole).toString(), GetParam().shown);
    EXPECT_EQ(list_->Items()[0].Bytes(), GetParam().bytes);  // the bytes themselves are kept
    EXPECT_EQ(Model()->index(0, 0).data(Qt::SizeHintRole).toSize().height(), 13);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VclListBoxDrawing,
    testing::Values(Drawn{"Plain", " 41    65    A", QString(" 41    65    A")},
                    Drawn{"Nul", std::string("A\0B", 3), QString::fromUtf8("A\u2400B")},
                    Drawn{"LeadingNul", std::string("\0", 1), QString::fromUtf8("\u2400")},
                    Drawn{"CrLf", "a\r\nb", QString::fromUtf8("a\u240D\u240Ab")},
                    Drawn{"TabEscDel", "\t\x1B\x7F", QString::fromUtf8("\u2409\u241B\u2421")},
                    Drawn{"Turkish", "\xDE\xFD\xF0\x80", QString::fromUtf8("Şığ€")},
                    Drawn{"UndefinedByte", "\x81", QString(QChar(0x81))}),
    [](const testing::TestParamInfo<Drawn>& info) { return info.param.name; });

TEST_F(VclListBox, CtrlCCopiesTheSelectedLinesCharacters) {
    list_->Items().Add("first"_ansi);
    list_->Items().Add(AnsiString(std::string(" 0D    13    \r\x00\xFE", 16)));
    list_->SetItemIndex(1);
    form_.Show();
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString(" 0D    13    \r") + QChar(0) + QString::fromUtf8("ş"));
}

}  // namespace
