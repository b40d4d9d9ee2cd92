// Codes typed into the decimal and hexadecimal fields append their character to the send
// field; a code that is no number goes to the error report and changes nothing.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "FormFixture.h"

namespace {

struct Entry {
    const char* name;
    bool hex;               // which field: decimal (three characters) or hex (two)
    const char* typed;      // UTF-8, typed key by key
    std::string sendText;   // the send field afterwards, starting from "x" (bytes)
    const char* fieldLeft;  // what the code field holds afterwards
    const char* error;      // the error report's text, or null
    bool pasted = false;    // put in with one paste (Ctrl+V) instead of key by key
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.name;
}

class CodeEntries : public FormTest, public testing::WithParamInterface<Entry> {};

TEST_P(CodeEntries, AppendTheCharacterOrReportTheText) {
    const Entry& e = GetParam();
    TEdit* field = e.hex ? form->Edit3 : form->Edit2;
    form->Edit1->SetText("x"_ansi);
    if (e.pasted) {
        QApplication::clipboard()->setText(QString::fromUtf8(e.typed));
        field->Widget()->setFocus();
        QTest::keyClick(field->Widget(), Qt::Key_V, Qt::ControlModifier);
    } else {
        Type(field, QString::fromUtf8(e.typed));
    }
    EXPECT_EQ(form->Edit1->Text().Bytes(), e.sendText);
    EXPECT_EQ(qobject_cast<QLineEdit*>(field->Widget())->text(), QString::fromUtf8(e.fieldLeft));
    if (!e.error) {
        EXPECT_TRUE(boxes->Boxes().empty());
        return;
    }
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, QString::fromUtf8(e.error));
    EXPECT_EQ(boxes->Boxes()[0].title, QString::fromStdString(Application->Title().ToUtf8()));
    EXPECT_EQ(boxes->Boxes()[0].icon, QMessageBox::Critical);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Form, CodeEntries,
    testing::Values(
        Entry{"Decimal065", false, "065", "xA", "", nullptr},
        Entry{"Decimal013", false, "013", "x\r", "", nullptr},
        Entry{"Decimal255", false, "255", "x\xFF", "", nullptr},
        Entry{"Decimal300WrapsToComma", false, "300", "x,", "", nullptr},
        Entry{"MinusOneIs255", false, "-01", "x\xFF", "", nullptr},
        Entry{"LeadingBlank", false, " 65", "xA", "", nullptr},
        Entry{"TrailingBlank", false, "65 ", "x", "65 ", "'65 ' is not a valid integer value."},
        Entry{"DollarHexInDecimalField", false, "$41", "xA", "", nullptr},
        Entry{"XHexInDecimalField", false, "x41", "xA", "", nullptr},
        Entry{"DecimalZeroAddsNothing", false, "000", "x", "", nullptr},
        Entry{"TwoDigitsWait", false, "06", "x", "06", nullptr},
        Entry{"Hex41", true, "41", "xA", "", nullptr},
        Entry{"HexLowerCase", true, "0d", "x\r", "", nullptr},
        Entry{"HexUpperCase", true, "0D", "x\r", "", nullptr},
        Entry{"HexFF", true, "ff", "x\xFF", "", nullptr},
        Entry{"HexNotADigit", true, "G1", "x", "G1", "'$G1' is not a valid integer value."},
        Entry{"HexZeroAddsNothing", true, "00", "x", "", nullptr},
        Entry{"OneHexDigitWaits", true, "4", "x", "4", nullptr},
        Entry{"TurkishLetterIsNoDigit", false, "1ş2", "x", "1ş2",
              "'1ş2' is not a valid integer value."},
        // Past its length a field does nothing: one box for the error, not one per key.
        Entry{"HexTypedPastAnError", true, "G123", "x", "G123",
              "'$G1' is not a valid integer value."},
        Entry{"DecimalTypedPastAnError", false, "65 12", "x", "65 12",
              "'65 ' is not a valid integer value."},
        Entry{"FourthDigitStartsANewCode", false, "0650", "xA", "0", nullptr},
        Entry{"PastedDecimal065", false, "065", "xA", "", nullptr, true},
        Entry{"PastedFourDigitsAddNothing", false, "0650", "x", "0650", nullptr, true},
        Entry{"PastedHex41", true, "41", "xA", "", nullptr, true},
        Entry{"PastedThreeHexDigitsAddNothing", true, "414", "x", "414", nullptr, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(FormTest, CodesAccumulateInTheSendField) {
    Type(form->Edit2, "072");
    Type(form->Edit3, "45");
    Type(form->Edit2, "076");
    EXPECT_EQ(form->Edit1->Text(), "HEL"_ansi);
}

TEST_F(FormTest, AFieldActsAgainOnlyAtItsExactLength) {
    Type(form->Edit3, "G1");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    // The user mends the text: one character off, one on, and the field acts again.
    auto* line = qobject_cast<QLineEdit*>(form->Edit3->Widget());
    line->end(false);
    line->backspace();
    line->home(false);
    line->del();
    EXPECT_EQ(line->text(), QString());
    Type(form->Edit3, "4");
    Type(form->Edit3, "1");
    EXPECT_EQ(form->Edit1->Text(), "A"_ansi);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
}

}  // namespace
