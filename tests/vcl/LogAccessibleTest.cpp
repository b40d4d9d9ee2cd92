// The log as assistive technology sees it: through the accessible interface Qt hands out for
// the list box's view, as a screen reader's bridge reads it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogAccessible.h"
#include "platform/vcl/LogAnnouncer.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/LogFixture.h"

namespace {

// What a test's stand-in for assistive technology heard.
struct Heard {
    QAccessible::Event type;
    int child;
    // For a model change: which, and its rows.
    QAccessibleTableModelChangeEvent::ModelChangeType change = {};
    int first = -1;
    int last = -1;
    // For lines inserted: their names, read when it was heard.
    std::vector<QString> names;
};

class VclLogAccessible : public logtest::LogFormTest {
  protected:
    void TearDown() override { logaccess::SetListener({}); }

    QAccessibleInterface* Log() const { return QAccessible::queryAccessibleInterface(View()); }
    // From now on, the test stands in for assistive technology.
    void Listen() {
        logaccess::SetListener([this](QAccessibleEvent& event) {
            Heard heard{event.type(), event.child(), {}, -1, -1, {}};
            if (event.type() == QAccessible::TableModelChanged) {
                const auto& change = static_cast<QAccessibleTableModelChangeEvent&>(event);
                heard.change = change.modelChangeType();
                heard.first = change.firstRow();
                heard.last = change.lastRow();
                if (heard.change == QAccessibleTableModelChangeEvent::RowsInserted) {
                    QAccessibleInterface* log =
                        QAccessible::queryAccessibleInterface(event.object());
                    for (int row = heard.first; row <= heard.last; ++row)
                        heard.names.push_back(log->child(row)->text(QAccessible::Name));
                }
            }
            heard_.push_back(heard);
        });
    }
    std::vector<Heard> HeardOf(QAccessible::Event type) const {
        std::vector<Heard> of;
        std::copy_if(heard_.begin(), heard_.end(), std::back_inserter(of),
                     [type](const Heard& h) { return h.type == type; });
        return of;
    }
    // The lines as assistive technology knows them, when it started from `known` and
    // followed every model change it heard.
    std::vector<QString> Followed(std::vector<QString> known) const {
        for (const Heard& h : HeardOf(QAccessible::TableModelChanged)) {
            switch (h.change) {
                case QAccessibleTableModelChangeEvent::ModelReset:
                    known.clear();
                    break;
                case QAccessibleTableModelChangeEvent::RowsRemoved:
                    known.erase(known.begin() + h.first, known.begin() + h.last + 1);
                    break;
                case QAccessibleTableModelChangeEvent::RowsInserted:
                    known.insert(known.begin() + h.first, h.names.begin(), h.names.end());
                    break;
                default:
                    ADD_FAILURE() << "model change " << h.change;
            }
        }
        return known;
    }

    std::vector<Heard> heard_;
};

// What the list says of itself and of each line, against the lines and selection expected.
void ExpectList(QAccessibleInterface* log, const std::vector<std::string>& lines, int selected) {
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->role(), QAccessible::List);
    ASSERT_EQ(log->childCount(), static_cast<int>(lines.size()));
    QAccessibleTableInterface* table = log->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->selectedRows(), selected < 0 ? QList<int>{} : QList<int>{selected});
    EXPECT_EQ(table->selectedRowCount(), selected < 0 ? 0 : 1);
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        QAccessibleInterface* line = log->child(row);
        ASSERT_NE(line, nullptr) << row;
        EXPECT_TRUE(line->isValid()) << row;
        EXPECT_EQ(line->role(), QAccessible::ListItem) << row;
        EXPECT_EQ(line->text(QAccessible::Name).toStdString(), lines[row]) << row;
        EXPECT_EQ(line->state().selected, row == selected) << row;
        EXPECT_EQ(table->isRowSelected(row), row == selected) << row;
        EXPECT_EQ(log->indexOfChild(line), row);
        EXPECT_EQ(line->parent(), log);
        ASSERT_NE(line->tableCellInterface(), nullptr);
        EXPECT_EQ(line->tableCellInterface()->rowIndex(), row);
    }
    EXPECT_EQ(log->child(static_cast<int>(lines.size())), nullptr);
}

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i) lines.push_back(std::to_string(i));
    return lines;
}

TEST_F(VclLogAccessible, IsAListOfTheLinesWithTheSelectedOneMarked) {
    form_.Show();
    QAccessibleInterface* log = Log();
    ExpectList(log, {}, -1);

    struct Step {
        const char* name;
        void (*act)(TListBox&);
        std::vector<std::string> lines;
        int selected;
    };
    const Step steps[] = {
        {"appends, the newest selected",
         [](TListBox& list) {
             for (int i = 0; i < 3; ++i) list.Items().Add(AnsiString(std::to_string(i)));
             list.SetItemIndex(2);
         },
         Numbers(0, 3), 2},
        {"the selection moved up", [](TListBox& list) { list.SetItemIndex(0); }, Numbers(0, 3), 0},
        {"the 40-line trim",
         [](TListBox& list) {
             for (int i = 3; i < 41; ++i) list.Items().Add(AnsiString(std::to_string(i)));
             list.SetItemIndex(40);
             list.Items().Delete(0);
         },
         Numbers(1, 41), 39},
        {"\"Ekran Temizle\"", [](TListBox& list) { list.Items().Clear(); }, {}, -1},
        {"a line after clearing",
         [](TListBox& list) {
             list.Items().Add("yeni"_ansi);
             list.SetItemIndex(0);
         },
         {"yeni"},
         0},
        {"nothing selected", [](TListBox& list) { list.SetItemIndex(-1); }, {"yeni"}, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // What was said of the first line before the step, to see it go when its line goes.
        const QAccessible::Id firstId =
            log->childCount() > 0 ? QAccessible::uniqueId(log->child(0)) : 0;
        const std::string firstName = log->childCount() > 0 ? list_->Items()[0].Bytes() : "";
        step.act(*list_);
        // The interface is Qt's for the view, the same before and after.
        EXPECT_EQ(Log(), log);
        ExpectList(log, step.lines, step.selected);
        if (firstId != 0) {
            QAccessibleInterface* before = QAccessible::accessibleInterface(firstId);
            const bool stillThere = !step.lines.empty() && step.lines[0] == firstName;
            EXPECT_EQ(before && before->isValid(), stillThere);
            if (stillThere) {
                EXPECT_EQ(before, log->child(0));
            }
        }
    }
}

TEST_F(VclLogAccessible, AssistiveTechnologyFindsAndSelectsLines) {
    for (const std::string& line : Numbers(0, 5)) Receive(line);
    form_.Show();
    Settle();
    QAccessibleInterface* log = Log();
    // The line under a point of the screen, as a screen reader's mouse review asks.
    const QRect row3 = View()->RowRect(3);
    ASSERT_FALSE(row3.isEmpty());
    const QPoint global = View()->viewport()->mapToGlobal(row3.center());
    QAccessibleInterface* at = log->childAt(global.x(), global.y());
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->text(QAccessible::Name), "3");
    EXPECT_TRUE(at->rect().contains(global));
    EXPECT_FALSE(at->state().invisible);

    ASSERT_TRUE(log->tableInterface()->selectRow(1));
    EXPECT_EQ(list_->ItemIndex(), 1);
    EXPECT_FALSE(log->tableInterface()->selectRow(5));
    EXPECT_TRUE(log->tableInterface()->unselectRow(1));
    EXPECT_EQ(list_->ItemIndex(), -1);
}

TEST_F(VclLogAccessible, ALineIsNamedAsItIsDrawn) {
    struct Case {
        const char* name;
        std::string line;
        std::u16string shown;
    };
    const Case cases[] = {
        {"NUL", std::string("A\0B", 3), u"A\u2400B"},
        {"CR LF", "ok\r\n", u"ok\u240D\u240A"},
        {"tab and DEL", "a\tb\x7F", u"a\u2409b\u2421"},
        {"all controls", std::string("\x00\x01\x1B\x1F", 4), u"\u2400\u2401\u241B\u241F"},
        {"code page 1254", "\xFD\xF0\xFE", u"ığş"},
    };
    for (const Case& c : cases) list_->Items().Add(AnsiString(c.line));
    QAccessibleInterface* log = Log();
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        const QString name = log->child(row)->text(QAccessible::Name);
        EXPECT_EQ(name, QString::fromStdU16String(cases[row].shown));
        EXPECT_EQ(name, TLogModel::DisplayText(list_->Items()[row].Bytes()));
        // A NUL would cut the name short on its way to the screen reader.
        EXPECT_FALSE(name.contains(QChar(0)));
    }
}

// With no assistive technology running (as in every test here: the offscreen platform has
// no accessibility bridge), a log that lives through a flood, trimming and clearing makes no
// line object. Reading a line through the interface makes one, so the count would show it.
TEST_F(VclLogAccessible, NothingIsMadePerLineWhileNoAssistiveTechnologyRuns) {
    ASSERT_FALSE(QAccessible::isActive());
    form_.Show();
    Settle();
    QAccessibleInterface* log = Log();  // Qt may make the view's own; never one per line
    const std::uint64_t before = logaccess::LinesMade();
    for (int i = 0; i < 2000; ++i) {
        Receive(std::to_string(i));
        if (list_->Items().Count() > 40) list_->Items().Delete(0);
        if (i % 50 == 0) QApplication::processEvents();
    }
    Settle();
    list_->Items().Clear();
    Settle();
    EXPECT_EQ(logaccess::LinesMade(), before);

    Receive("okunan");
    ASSERT_NE(log->child(0), nullptr);
    ASSERT_NE(log->child(0), nullptr);
    EXPECT_EQ(logaccess::LinesMade(), before + 1);
}

TEST_F(VclLogAccessible, KeepsBoundedLineObjectsWhenAssistiveTechnologyWalksALongLog) {
    const int lines = static_cast<int>(logaccess::kKept) * 2;
    for (int i = 0; i < lines; ++i) list_->Items().Add(AnsiString(std::to_string(i)));
    QAccessibleInterface* log = Log();
    const QAccessible::Id first = QAccessible::uniqueId(log->child(0));
    for (int row = 0; row < lines; ++row) {
        ASSERT_EQ(log->child(row)->text(QAccessible::Name), QString::number(row));
    }
    // The oldest went to make room; asked for again, it is made again and right.
    EXPECT_EQ(QAccessible::accessibleInterface(first), nullptr);
    EXPECT_EQ(log->child(0)->text(QAccessible::Name), "0");
    EXPECT_EQ(log->indexOfChild(log->child(0)), 0);
}

// A flood into the 40-line log, one line per turn of the event loop: what assistive
// technology hears comes a frame at a time, and following it leads to the lines there are.
TEST_F(VclLogAccessible, AFloodIsAnnouncedAFrameAtATime) {
    form_.Show();
    Settle();
    Listen();
    Receive("0");  // the first frame heard: assistive technology reads the log as it is
    Settle();
    EXPECT_TRUE(heard_.empty());

    QElapsedTimer clock;
    clock.start();
    constexpr int kLines = 400;
    for (int i = 1; i < kLines; ++i) {
        Receive(std::to_string(i));
        if (list_->Items().Count() > 40) list_->Items().Delete(0);
        QApplication::processEvents();
        // Now and then a pause longer than a frame, so frames fall inside the flood too.
        if (i % 97 == 0) Settle();
    }
    Settle();
    const long long frames = clock.elapsed() / LogView::kFrame.count() + 2;

    std::vector<QString> expected;
    for (const std::string& line : Numbers(kLines - 40, kLines))
        expected.push_back(QString::fromStdString(line));
    EXPECT_EQ(Followed({"0"}), expected);
    // At most one removal and one insertion a frame, one selection a frame.
    EXPECT_LE(static_cast<long long>(HeardOf(QAccessible::TableModelChanged).size()), 2 * frames)
        << frames << " frames";
    const auto selections = HeardOf(QAccessible::Selection);
    ASSERT_FALSE(selections.empty());
    EXPECT_LE(static_cast<long long>(selections.size()), frames);
    EXPECT_EQ(selections.back().child, 39);  // the newest line, last

    heard_.clear();
    list_->Items().Clear();
    Settle();
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].type, QAccessible::TableModelChanged);
    EXPECT_EQ(heard_[0].change, QAccessibleTableModelChangeEvent::ModelReset);

    // Cleared and refilled between two frames: the new lines, the old ones gone.
    Receive("a");
    Settle();
    heard_.clear();
    list_->Items().Clear();
    Receive("b");
    Receive("c");
    Settle();
    EXPECT_EQ(Followed({"a"}), (std::vector<QString>{"b", "c"}));
}

// The user moving through the log with the keys is told each line at once, as the focus.
TEST_F(VclLogAccessible, TheLineTheUserMovesToHasTheFocus) {
    for (const std::string& line : Numbers(0, 10)) Receive(line);
    form_.Show();
    QApplication::setActiveWindow(View()->window());
    View()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View()->hasFocus(); }));
    Settle();
    View()->clearFocus();
    // A screen reader that has just started hears where the focus goes.
    Listen();
    View()->setFocus();
    ASSERT_EQ(HeardOf(QAccessible::Focus).size(), 1u);
    EXPECT_EQ(HeardOf(QAccessible::Focus)[0].child, 9);

    heard_.clear();
    QTest::keyClick(View(), Qt::Key_Up);
    const auto focus = HeardOf(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].child, 8);
    ASSERT_EQ(HeardOf(QAccessible::SelectionRemove).size(), 1u);
    EXPECT_EQ(HeardOf(QAccessible::SelectionRemove)[0].child, 9);
    EXPECT_TRUE(Log()->child(8)->state().focused);
    EXPECT_FALSE(Log()->child(9)->state().selected);
    EXPECT_EQ(Log()->focusChild(), Log()->child(8));
}

}  // namespace
