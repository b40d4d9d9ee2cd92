#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QTest>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogModel.h"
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
    QListView* View() const { return static_cast<QListView*>(list_->Widget()); }
    QAbstractItemModel* Model() const { return View()->model(); }
    int ViewRow() const {
        const QModelIndexList rows = View()->selectionModel()->selectedIndexes();
        return rows.size() == 1 ? rows.first().row() : -1;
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
    QApplication::processEvents();
    EXPECT_EQ(ViewRow(), 39);
    EXPECT_EQ(Model()->index(39, 0).data().toString(), QString::number(kLines - 1));
}

TEST_F(VclListBox, ViewSelectsAndShowsTheLineOnTheNextTurn) {
    for (int i = 0; i < 500; ++i) list_->Items().Add(AnsiString("line " + std::to_string(i)));
    form_.Show();
    list_->SetItemIndex(499);
    EXPECT_EQ(list_->ItemIndex(), 499);
    QApplication::processEvents();
    EXPECT_EQ(ViewRow(), 499);
    EXPECT_EQ(View()->currentIndex().row(), 499);
    const QRect shown = View()->visualRect(Model()->index(499, 0));
    EXPECT_TRUE(View()->viewport()->rect().contains(shown)) << shown.y();

    // The user's own pick is what ItemIndex reports once nothing is pending.
    View()->setCurrentIndex(Model()->index(3, 0));
    EXPECT_EQ(list_->ItemIndex(), 3);
    list_->SetItemIndex(-1);
    EXPECT_EQ(list_->ItemIndex(), -1);
    QApplication::processEvents();
    EXPECT_EQ(ViewRow(), -1);
}

TEST_F(VclListBox, PendingSelectionFollowsDeletionsAndClear) {
    for (int i = 0; i < 5; ++i) list_->Items().Add(AnsiString(std::to_string(i)));
    list_->SetItemIndex(2);
    list_->Items().Delete(2);
    EXPECT_EQ(list_->ItemIndex(), -1);
    list_->SetItemIndex(3);
    list_->Items().Clear();
    EXPECT_EQ(list_->ItemIndex(), -1);
    QApplication::processEvents();
    EXPECT_EQ(ViewRow(), -1);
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
