#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/LogFixture.h"

namespace {

class VclListBox : public logtest::LogFormTest {
  protected:
    // Adds `n` lines in one handler's turn, selecting the last, and waits out the view's
    // frame, but not the scroll bar's.
    void AddAndShow(int n) {
        TStrings& items = list_->Items();
        for (int i = 0; i < n; ++i) items.Add(AnsiString(std::to_string(items.Count())));
        list_->SetItemIndex(items.Count() - 1);
        QTest::qWait(static_cast<int>(LogView::kFrame.count()) + 15);
    }
    // What the rows of `screen` (the viewport as shown) would be if each showed the model's
    // line in its place: the line's text drawn by the toolkit's own text drawing on the
    // row's background, and nothing of the view's layout or of what it keeps.
    // The viewport as the window shows it: what the view drew, not a redraw.
    QImage OnScreen() const {
        QWidget* viewport = View()->viewport();
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(),
                         viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The view must not have the focus: the focus frame is not drawn here.
    QImage LinesDrawnIndependently(const QImage& screen) const {
        EXPECT_FALSE(View()->hasFocus());
        QImage expected(screen.size(), QImage::Format_RGB32);
        const QPalette palette = View()->palette();
        const QPalette::ColorGroup group =
            View()->window()->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        expected.fill(palette.color(group, QPalette::Base));
        QFont font = View()->font();
        font.setKerning(false);  // a row puts each character at the advance of the one before
        const QFontMetricsF metrics(font);
        const int margin =
            View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View()) + 1;
        const int height = Model()->ItemHeight();
        QPainter painter(&expected);
        painter.setFont(font);
        for (int row = View()->TopRow(), y = 0; row < Model()->Count() && y < screen.height();
             ++row, y += height) {
            const bool selected = row == list_->ItemIndex();
            const QRect rect(0, y, screen.width(), height);
            painter.fillRect(rect,
                             palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
            const QRect text = rect.adjusted(margin, 0, -margin, 0);
            painter.setClipRect(text);
            painter.setPen(
                palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            const qreal baseline = text.top() +
                                   (text.height() - metrics.ascent() - metrics.descent()) / 2 +
                                   metrics.ascent();
            painter.drawText(QPointF(text.left(), baseline),
                             TLogModel::DisplayText(Model()->Line(row)));
            painter.setClipping(false);
        }
        return expected;
    }
    // The rows of `screen` that do not show the line the model has in their place.
    std::vector<std::string> WrongRows(const QImage& screen) const {
        const QImage expected = LinesDrawnIndependently(screen);
        std::vector<std::string> wrong;
        const int height = Model()->ItemHeight();
        for (int y = 0, row = View()->TopRow(); y < screen.height(); y += height, ++row) {
            const QRect rect = QRect(0, y, screen.width(), height) & screen.rect();
            if (screen.copy(rect) != expected.copy(rect))
                wrong.push_back("row " + std::to_string(row) +
                                (row < Model()->Count() ? " \"" + Model()->Line(row) + "\""
                                                        : " (below the last line)"));
        }
        return wrong;
    }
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

// A device that prints steadily: the frames come at a pace of their own, longer than the
// first frames' but never stopped, and once the next frame is due the last line received is
// the last line drawn, where the model has it.
TEST_F(VclListBox, AtASteadyTrickleTheLastLineReceivedIsDrawnByTheNextFrame) {
    form_.Show();
    Settle();
    View()->clearFocus();  // as the lines drawn independently, without a focus frame
    int frames = 0;
    int newestHidden = 0;  // frames that left the newest line out of sight
    QObject::connect(View(), &LogView::Refreshed, [&] {
        ++frames;
        if (!Shown(Model()->Count() - 1)) ++newestHidden;
    });
    int made = 0;
    QTimer trickle;
    trickle.setInterval(5);  // 200 lines a second, as a device at 115,200 baud in chunks
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        list_->Items().Add(AnsiString("line " + std::to_string(made++)));
        list_->SetItemIndex(list_->Items().Count() - 1);
    });
    QElapsedTimer clock;
    clock.start();
    trickle.start();
    const qint64 steady = 3 * LogView::kSteady.count();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clock.elapsed() > steady; }, static_cast<int>(steady) + 5000));
    trickle.stop();
    const std::chrono::milliseconds pace = View()->FrameInterval();
    EXPECT_GT(pace, LogView::kFrame) << "the pace follows the lines";
    EXPECT_LE(pace, LogView::kSteadyFrame);
    // Fewer frames than a frame per line: the pace at work.
    EXPECT_LT(frames, made / 2) << made << " lines";

    const int before = frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > before; }, 5000)) << "no frame came";
    QApplication::processEvents();
    EXPECT_EQ(newestHidden, 0);
    EXPECT_TRUE(Shown(made - 1)) << View()->TopRow();
    EXPECT_EQ(WrongRows(OnScreen()), std::vector<std::string>{});
    // The scroll bar, slower while the lines came, ends where the view is.
    Settle();
    EXPECT_EQ(View()->verticalScrollBar()->maximum(), made - View()->RowsShown());
    EXPECT_EQ(View()->verticalScrollBar()->value(), View()->TopRow());
}

// Every printable character of the code page, in rows whose text the column cuts off and
// with glyphs that reach the top and the bottom of their row (accents above capitals,
// cedillas and descenders below), in the log's font and in one too tall for its rows: each
// row shows its line as the toolkit draws it, clipped to its own row. (Control characters
// and the soft hyphen are drawn as symbols the toolkit's text drawing does not make;
// another test sees to them.)
class VclListBoxFont : public VclListBox, public ::testing::WithParamInterface<int> {};

TEST_P(VclListBoxFont, EveryPrintableCharacterIsDrawnAsTheToolkitDrawsIt) {
    form_.Show();
    Settle();
    View()->clearFocus();  // as the lines drawn independently, without a focus frame
    if (GetParam() > 0) {
        QFont font = View()->font();
        font.setPixelSize(GetParam());
        View()->setFont(font);
    }
    TStrings& items = list_->Items();
    std::string printable;
    for (int code = 0x20; code < 0x100; ++code)
        if (code != 0x7F && code != 0xAD) printable += static_cast<char>(code);
    for (std::size_t at = 0; at < printable.size(); at += 16)
        items.Add(AnsiString(printable.substr(at, 16)));
    // Ç Ğ İ Ö Ş Ü É Â ç ğ ş g j p q y | _ and a tail the column cuts.
    items.Add(
        AnsiString("\xC7\xD0\xDD\xD6\xDE\xDC\xC9\xC2\xE7\xF0\xFEgjpqy|_" + std::string(200, 'W')));
    for (int selected : {3, items.Count() - 1}) {
        SCOPED_TRACE("selected row " + std::to_string(selected));
        list_->SetItemIndex(selected);
        Settle();
        EXPECT_EQ(WrongRows(OnScreen()), std::vector<std::string>{});
    }
}
// 0: the font the log has; 18 pixels: glyphs reaching into the rows above and below.
INSTANTIATE_TEST_SUITE_P(Log, VclListBoxFont, ::testing::Values(0, 18));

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

// The bar is drawn again only when its look changes; what the screen shows of it must be
// what drawing it afresh gives, as the log grows from a handle that shrinks to one that
// stays at its smallest, and as the user scrolls it to the top and back to the end.
TEST_F(VclListBox, TheScrollBarOnScreenIsTheBarItsValuesDraw) {
    form_.Show();
    Settle();
    QScrollBar* bar = View()->verticalScrollBar();
    auto expectDrawn = [&](const std::string& step) {
        SCOPED_TRACE(step);
        Settle();
        ASSERT_TRUE(bar->isVisible());
        const QPoint at = bar->mapTo(bar->window(), QPoint(0, 0));
        const QImage screen =
            QGuiApplication::primaryScreen()
                ->grabWindow(bar->window()->winId(), at.x(), at.y(), bar->width(), bar->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(screen, bar->grab().toImage().convertToFormat(QImage::Format_RGB32));
    };
    for (int lines : {60, 80, 200, 2000, 20000}) {
        TStrings& items = list_->Items();
        while (items.Count() < lines) {
            items.Add(AnsiString(std::to_string(items.Count())));
            list_->SetItemIndex(items.Count() - 1);
            if (items.Count() % 50 == 0) QApplication::processEvents();
        }
        expectDrawn(std::to_string(lines) + " lines");
    }
    list_->SetItemIndex(0);
    expectDrawn("at the top");
    list_->SetItemIndex(list_->Items().Count() - 1);
    expectDrawn("back at the end");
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
    View()->clearFocus();  // the selected row without a focus frame, as the lines drawn here
    auto onScreen = [&] { return OnScreen(); };
    auto redrawn = [&] {
        return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    TStrings& items = list_->Items();
    // `n` lines, `together` of them at a time, a frame apart: the view scrolls by as many.
    // Every line's text is its own, so a row that shows another line shows it.
    int made = 0;
    auto add = [&](int n, int together, bool trim) {
        for (int i = 0; i < n; ++i) {
            items.Add(AnsiString("line " + std::to_string(made++) + " \xDE\xFD"));
            if (trim && items.Count() > 40) items.Delete(0);
            list_->SetItemIndex(items.Count() - 1);
            if (i % together == together - 1) QTest::qWait(LogView::kFrame.count() + 10);
        }
        Settle();
    };
    // The screen against a redraw through the view, and against the model's lines drawn
    // without the view: a fault in what the view keeps shows in the second.
    auto expectBoth = [&](const char* step) {
        SCOPED_TRACE(step);
        const QImage screen = onScreen();
        EXPECT_EQ(screen, redrawn());
        EXPECT_EQ(WrongRows(screen), std::vector<std::string>{});
    };
    add(5, 1, false);
    expectBoth("a short log: rows below it stay empty");
    add(30, 1, false);
    expectBoth("scrolling by a row");
    add(30, 7, false);
    expectBoth("by several");
    add(20, 1, true);
    expectBoth("the oldest line goes as each new one comes (\"Ekran\xC4\xB1 Kayd\xC4\xB1r\")");
    add(30, 4, true);
    expectBoth("the oldest lines go, several a frame");
    items.Delete(20);
    list_->SetItemIndex(3);
    Settle();
    expectBoth("a line from the middle");
    items.Clear();
    Settle();
    expectBoth("cleared");
}

// Where a key takes the selection: to `to`, moved by `pages` times the rows shown, and kept
// inside the log's 100 lines.
struct Key {
    const char* name;
    Qt::Key key;
    int from;
    int to;
    int pages = 0;
};

void PrintTo(const Key& key, std::ostream* out) {
    *out << key.name;
}

class VclListBoxKeys : public VclListBox, public testing::WithParamInterface<Key> {};

TEST_P(VclListBoxKeys, MoveTheSelectionAndKeepItShown) {
    for (int i = 0; i < 100; ++i) list_->Items().Add(AnsiString(std::to_string(i)));
    form_.Show();
    list_->SetItemIndex(GetParam().from);
    Settle();
    QTest::keyClick(View(), GetParam().key);
    const int to = GetParam().to + GetParam().pages * View()->RowsShown();
    ASSERT_GT(View()->RowsShown(), 1);  // a page is more than a line
    EXPECT_EQ(list_->ItemIndex(), std::clamp(to, 0, 99));
    EXPECT_TRUE(Shown(list_->ItemIndex())) << View()->TopRow();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VclListBoxKeys,
    testing::Values(Key{"Up", Qt::Key_Up, 50, 49}, Key{"UpAtTheTop", Qt::Key_Up, 0, 0},
                    Key{"Down", Qt::Key_Down, 50, 51}, Key{"DownAtTheEnd", Qt::Key_Down, 99, 99},
                    Key{"PageUp", Qt::Key_PageUp, 60, 60, -1},
                    Key{"PageUpNearTheTop", Qt::Key_PageUp, 3, 0},
                    Key{"PageDown", Qt::Key_PageDown, 10, 10, 1},
                    Key{"PageDownNearTheEnd", Qt::Key_PageDown, 97, 99},
                    Key{"Home", Qt::Key_Home, 70, 0}, Key{"HomeAtTheTop", Qt::Key_Home, 0, 0},
                    Key{"End", Qt::Key_End, 3, 99}, Key{"EndAtTheEnd", Qt::Key_End, 99, 99}),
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
