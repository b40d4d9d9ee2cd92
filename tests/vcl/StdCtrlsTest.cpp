/*
 * Tests the edit, combo box, check box and button controls by driving their Qt widgets with QTest
 * key, mouse and clipboard input and checking which changes reach the OnChange and OnClick
 * handlers. Each fixture builds a form, puts the control on it, and pushes one record per raised
 * event into a vector, so a test can compare the whole sequence of raises with the expected one.
 * The parameterised suites run one test body over a table of combo styles or key presses, and each
 * row's name field names its case through PrintTo and the name lambda. Every test relies on the
 * single QApplication that the global test environment creates first.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "BoxAnswerer.h"
#include "TestForm.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// --- TEdit -------------------------------------------------------------------------------

class VclEdit : public testing::Test {
  protected:
    // The handler checks the sender, records the text as it is at each raise, and only then runs
    // the test's optional extra step, so a nested SetText in that step is recorded after the text
    // that caused it.
    void SetUp() override {
        form_.SetClientWidth(200);
        // The edit is created with the form as owner and the fixture keeps only a raw pointer to
        // it, which it never deletes.
        edit_ = new TEdit(&form_);
        edit_->SetParent(&form_);
        edit_->SetBounds(10, 10, 120, 21);
        edit_->OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, edit_);
            seen_.push_back(edit_->Text());
            if (onChange_) onChange_();
        };
    }
    // The cast assumes TEdit is backed by a QLineEdit, and the tests below poke that widget
    // directly.
    QLineEdit* Line() const { return static_cast<QLineEdit*>(edit_->Widget()); }
    // The key is sent as Key_unknown carrying the character as text, so even characters with no Qt
    // key code, such as ş, reach the widget's text input and whatever filtering it applies.
    void Type(QChar c) {
        QTest::sendKeyEvent(QTest::Click, Line(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    TForm form_{nullptr};
    TEdit* edit_ = nullptr;
    std::vector<AnsiString> seen_;
    // Empty by default; the OnChange handler calls it only when a test has set it.
    std::function<void()> onChange_;
};

TEST_F(VclEdit, ChangeFromCodeAndFromTypingRaisesOnChange) {
    // SetText from code raises once with "06"; the typed 5 is appended and raises again with
    // "065".
    edit_->SetText("06"_ansi);
    Type('5');
    EXPECT_EQ(seen_, (std::vector<AnsiString>{"06"_ansi, "065"_ansi}));
}

// The three keystrokes raise with "0", "06" and "065"; at length 3 the handler empties the field,
// which raises once more with the empty text, and since length 0 does not clear again the chain
// stops there.
TEST_F(VclEdit, EmptyingTheFieldInsideItsHandlerRaisesItAgainAndEnds) {
    onChange_ = [this] {
        if (edit_->Text().Length() == 3) edit_->SetText(AnsiString());
    };
    QTest::keyClicks(Line(), "065");
    EXPECT_EQ(seen_, (std::vector<AnsiString>{"0"_ansi, "06"_ansi, "065"_ansi, AnsiString()}));
    EXPECT_EQ(edit_->Text(), AnsiString());
}

// Text is cut at the first NUL, so "A\0B" becomes "A" and "\0B" becomes empty.
TEST_F(VclEdit, TextFromCodeEndsAtTheFirstNul) {
    edit_->SetText(AnsiString(std::string("A\0B", 3)));
    EXPECT_EQ(edit_->Text(), "A"_ansi);
    edit_->SetText(AnsiString(std::string("\0B", 2)));
    EXPECT_EQ(edit_->Text(), AnsiString());
    // Appending a NUL changes nothing, so no change is raised either.
    edit_->SetText("xy"_ansi);
    // Cleared so that only raises from the next SetText are counted.
    seen_.clear();
    edit_->SetText(AnsiString(std::string("xy\0", 3)));
    EXPECT_EQ(edit_->Text(), "xy"_ansi);
    EXPECT_TRUE(seen_.empty());
}

// Bytes 1 to 255 in one string must come back unchanged, so every non-NUL byte must map to a
// widget character and back to the same byte.
TEST_F(VclEdit, EveryByteButNulSurvivesTheField) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    edit_->SetText(AnsiString(all));
    EXPECT_EQ(edit_->Text(), AnsiString(all));
}

// Each character goes in as its own key event, and the expected text is built from the same UTF-8
// literal, so all five must be in the code page.
TEST_F(VclEdit, TurkishLettersAreTyped) {
    for (QChar c : QString::fromUtf8("şİğı€")) Type(c);
    EXPECT_EQ(edit_->Text(), "şİğı€"_ansi);
}

// Input holding any character outside the code page is refused as a whole: the text is unchanged
// and no OnChange is raised.
TEST_F(VclEdit, CharactersOutsideTheCodePageAreRefusedNotReplaced) {
    edit_->SetText("ab"_ansi);
    seen_.clear();
    Type(QChar(0x0416));  // Cyrillic Zhe
    Type(QChar(0x00D0));  // Latin-1 Eth, which 1254 replaces with Ğ
    EXPECT_EQ(edit_->Text(), "ab"_ansi);
    EXPECT_TRUE(seen_.empty());

    // The cursor sits at the end of "ab", so an accepted paste is appended.
    Line()->setCursorPosition(2);
    QApplication::clipboard()->setText(QString::fromUtf8("c\u0416d"));
    // Refused as a whole: the c and d around the character outside the page are not pasted either.
    Line()->paste();
    EXPECT_EQ(edit_->Text(), "ab"_ansi);
    QApplication::clipboard()->setText(QString("c") + QChar(0) + "d");
    // A NUL inside pasted text is refused in the same way.
    Line()->paste();
    EXPECT_EQ(edit_->Text(), "ab"_ansi);
    QApplication::clipboard()->setText(QString::fromUtf8("Çıkış"));
    Line()->paste();
    EXPECT_EQ(edit_->Text(), "abÇıkış"_ansi);
}

// Both keystrokes raise OnChange and neither "G" nor "G1" is an integer, so two error boxes are
// expected; the second carries the full text, and the exception leaves the typed text in the
// field.
TEST_F(VclEdit, ErrorInTheHandlerIsReportedAndTheFieldKeepsItsText) {
    onChange_ = [this] { StrToInt(edit_->Text()); };
    BoxAnswerer answerer;
    QTest::keyClicks(Line(), "G1");
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[1].text, "'G1' is not a valid integer value.");
    EXPECT_EQ(edit_->Text(), "G1"_ansi);
}

// --- TComboBox ---------------------------------------------------------------------------

class VclComboBox : public testing::Test {
  protected:
    // The combo comes from the layout; each OnChange records the ItemIndex at that moment.
    void SetUp() override {
        combo_ = form_.ComboBox1;
        combo_->OnChange = [this](TObject*) { changes_.push_back(combo_->ItemIndex()); };
    }
    QComboBox* Combo() const { return static_cast<QComboBox*>(combo_->Widget()); }

    TTestForm form_{R"(object Form1: TTestForm
  object ComboBox1: TComboBox
    Left = 10
    Top = 10
    Width = 121
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      '1200'
      '2400'
      '4800')
  end
end
)"};
    TComboBox* combo_ = nullptr;
    std::vector<int> changes_;
};

// A layout with items but no selection starts at -1 with empty text, and the list style is not
// editable.
TEST_F(VclComboBox, StartsWithNothingSelected) {
    EXPECT_EQ(combo_->ItemIndex(), -1);
    EXPECT_EQ(combo_->Text(), AnsiString());
    EXPECT_FALSE(Combo()->isEditable());
}

// SetItemIndex from code never raises OnChange; 7 is past the three items and leaves the index at
// -1.
TEST_F(VclComboBox, SelectingFromCodeIsSilent) {
    combo_->SetItemIndex(0);
    combo_->SetItemIndex(2);
    EXPECT_EQ(combo_->ItemIndex(), 2);
    EXPECT_EQ(combo_->Text(), "4800"_ansi);
    combo_->SetItemIndex(7);
    EXPECT_EQ(combo_->ItemIndex(), -1);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(VclComboBox, UserPickRaisesOnChange) {
    combo_->SetItemIndex(0);
    // Down from index 0 moves to index 1 and raises exactly once.
    QTest::keyClick(Combo(), Qt::Key_Down);
    EXPECT_EQ(changes_, std::vector<int>{1});
    // From the open list, as the mouse picks it.
    Combo()->showPopup();
    QAbstractItemView* list = Combo()->view();
    // The current row of the open list is set to 2 and confirmed with Return, which must raise
    // like a mouse pick.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(changes_, (std::vector<int>{1, 2}));
    EXPECT_EQ(combo_->Text(), "4800"_ansi);
}

TEST_F(VclComboBox, ItemsKeepTheirBytesAndCheckTheirIndex) {
    // The item stores the raw bytes, while the widget shows them as their code-page text.
    combo_->Items().Add(AnsiString::FromBytes("\x80\xFD"));
    EXPECT_EQ(combo_->Items()[3], AnsiString::FromBytes("\x80\xFD"));
    EXPECT_EQ(Combo()->itemText(3), QString::fromUtf8("€ı"));
    try {
        // After the Add there are four items (indexes 0 to 3), so 4 is out of range and the
        // message carries that index.
        combo_->Items().Strings(4);
        FAIL();
    } catch (const EListError& error) {
        EXPECT_EQ(error.Message().Bytes(), "List index out of bounds (4)");
    }
    // Deleting index 0 shifts "2400" down to 0; Clear empties both the list and the widget.
    combo_->Items().Delete(0);
    EXPECT_EQ(combo_->Items()[0], "2400"_ansi);
    combo_->Items().Clear();
    EXPECT_EQ(combo_->Items().Count(), 0);
    EXPECT_EQ(Combo()->count(), 0);
}

// A layout's combo takes the style the layout gives, or the default drop-down (an edit
// field) when it gives none; so does one made from code.
struct ComboStyle {
    const char* name;
    // The lines are spliced between the object header and its "  end", so each must be indented
    // and end with a newline.
    const char* lines;  // the combo's properties in the layout, nullptr for one made in code
    bool editable;
    // The expected Text() as UTF-8, converted with FromUtf8 before comparing.
    const char* text;
};

// gtest calls this to print a row in failure messages, so only the name is shown.
void PrintTo(const ComboStyle& style, std::ostream* os) {
    *os << style.name;
}

class VclComboBoxStyle : public testing::TestWithParam<ComboStyle> {};

// Exactly one of the two forms is built for each row; the other pointer stays null, and both are
// destroyed when the test ends.
TEST_P(VclComboBoxStyle, IsEditableAsTheStyleSays) {
    std::unique_ptr<TTestForm> form;
    TComboBox* combo = nullptr;
    std::unique_ptr<TForm> plain;
    if (GetParam().lines) {
        form = std::make_unique<TTestForm>(std::string("object Form1: TTestForm\n"
                                                       "  object ComboBox1: TComboBox\n") +
                                           GetParam().lines + "  end\nend\n");
        combo = form->ComboBox1;
    } else {
        plain = std::make_unique<TForm>(nullptr);
        combo = new TComboBox(plain.get());
        combo->SetParent(plain.get());
    }
    auto* widget = static_cast<QComboBox*>(combo->Widget());
    EXPECT_EQ(widget->isEditable(), GetParam().editable);
    // An editable combo must carry a validator on its line edit.
    if (widget->isEditable()) {
        EXPECT_NE(widget->lineEdit()->validator(), nullptr);
    }
    EXPECT_EQ(combo->Text(), AnsiString::FromUtf8(GetParam().text));
}

// The last row shows that a drop-down list yields empty Text even when the layout sets one, while
// the other rows keep the layout text.
INSTANTIATE_TEST_SUITE_P(
    Styles, VclComboBoxStyle,
    testing::Values(
        ComboStyle{"MadeInCode", nullptr, true, ""},
        ComboStyle{"NoStyleInTheLayout", "    Left = 1\n", true, ""},
        ComboStyle{"TextWithoutStyle", "    Text = 'Işık'\n", true, "Işık"},
        ComboStyle{"DropDown", "    Style = csDropDown\n    Text = '9600'\n", true, "9600"},
        ComboStyle{"DropDownList", "    Style = csDropDownList\n    Text = '9600'\n", false, ""}),
    [](const testing::TestParamInfo<ComboStyle>& info) { return info.param.name; });

// --- TCheckBox ---------------------------------------------------------------------------

TEST(VclCheckBox, EveryChangeOfStateRaisesOnClick) {
    TForm form(nullptr);
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    check->SetBounds(10, 10, 113, 17);
    check->SetCaption("Ekranı Kaydır"_ansi);
    std::vector<bool> clicks;
    // The handler records the state at each raise, so the vector also shows the order of the
    // changes.
    check->OnClick = [&](TObject*) { clicks.push_back(check->Checked()); };

    // Unlike the combo's SetItemIndex, a change of state made from code raises the handler.
    check->SetChecked(true);                          // from code
    check->SetChecked(true);                          // no change, no event
    // Space toggles the box back to unchecked, giving the second entry false.
    QTest::keyClick(check->Widget(), Qt::Key_Space);  // the user
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
    EXPECT_EQ(static_cast<QCheckBox*>(check->Widget())->text(), QString::fromUtf8("Ekranı Kaydır"));
}

// --- TButton -----------------------------------------------------------------------------

TEST(VclButton, ClickAndKeyboardActivationRaiseOnClick) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 75, 25);
    button->SetCaption("Başlat"_ansi);
    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    // The mouse click, the Space key and Click() from code each raise once, giving 3.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    button->Click();
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), QString::fromUtf8("Başlat"));
    EXPECT_EQ(button->Caption(), "Başlat"_ansi);
}

// Enter presses a focused button as Space does; Enter in an edit field presses no button.
struct ButtonKey {
    const char* name;
    bool onButton;  // the key goes to the button, or to an edit field beside it
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Expected OnClick count after the single key press.
    int clicks;
};

void PrintTo(const ButtonKey& row, std::ostream* os) {
    *os << row.name;
}

class VclButtonKey : public testing::TestWithParam<ButtonKey> {};

TEST_P(VclButtonKey, PressesTheFocusedButtonOnly) {
    const ButtonKey& row = GetParam();
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 75, 25);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 40, 120, 21);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // Focus goes to the widget that gets the key, so the edit case checks that a key handled by a
    // focused edit presses no button.
    QWidget* target = row.onButton ? button->Widget() : edit->Widget();
    target->setFocus();
    QTest::keyClick(target, row.key, row.modifiers);
    EXPECT_EQ(clicks, row.clicks);
}

// Return and keypad Enter press the focused button like Space, a letter does not, and none of the
// three reaches the button from the edit beside it.
INSTANTIATE_TEST_SUITE_P(
    VclButton, VclButtonKey,
    testing::Values(ButtonKey{"SpaceOnButton", true, Qt::Key_Space, Qt::NoModifier, 1},
                    ButtonKey{"ReturnOnButton", true, Qt::Key_Return, Qt::NoModifier, 1},
                    ButtonKey{"KeypadEnterOnButton", true, Qt::Key_Enter, Qt::KeypadModifier, 1},
                    ButtonKey{"LetterOnButton", true, Qt::Key_A, Qt::NoModifier, 0},
                    ButtonKey{"ReturnInEdit", false, Qt::Key_Return, Qt::NoModifier, 0},
                    ButtonKey{"KeypadEnterInEdit", false, Qt::Key_Enter, Qt::KeypadModifier, 0},
                    ButtonKey{"SpaceInEdit", false, Qt::Key_Space, Qt::NoModifier, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
