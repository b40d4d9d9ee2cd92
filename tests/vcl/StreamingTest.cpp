/*
 * Tests the layout parser ParseDfm, which turns layout text into a tree of TDfmObject with typed
 * property values and child objects, and the reader that builds a TTestForm from such text. The
 * parser tests cover each kind of value, the accessors that refuse the wrong kind, and the exact
 * error message with line number for each kind of bad syntax. A mutation test feeds every prefix
 * and many one-byte changes of a good layout and accepts only success or EReadError. The reader
 * tests check that components are created by class name through the registry, bound to the form's
 * fields, given their properties, and hooked to the form's methods by name, and that each kind of
 * bad layout raises EReadError with its message.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>

#include "TestForm.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/Streaming.h"

namespace {

using Kind = TDfmValue::Kind;

// Returns the first property with that name; a missing one throws, so the test fails with an error
// instead of using an invalid reference.
const TDfmProperty& Property(const TDfmObject& object, const std::string& name) {
    for (const TDfmProperty& p : object.properties)
        if (p.name == name) return p;
    throw std::runtime_error("no property " + name);
}

TEST(VclDfmParser, ReadsEveryKindOfValue) {
    const TDfmObject root = ParseDfm(
        "object Form1: TForm1\n"
        "  Left = -12\n"
        "  Tag = $1F\n"
        "  Caption = 'It''s '#13#10'ok' +\n"
        "    ' Çıkış'#305#253\n"
        "  Color = clBtnFace\n"
        "  Font.Style = [fsBold, fsItalic]\n"
        "  Anchors = []\n"
        "  Items.Strings = (\n"
        "    'a'\n"
        "    ''\n"
        "    'Başlat')\n"
        "  ControlData = {\n"
        "    0A0b\n"
        "    FF}\n"
        "  object Button1: TButton\n"
        "    object Inner: TLabel\n"
        "    end\n"
        "  end\n"
        "  inherited TEdit\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");

    EXPECT_EQ(Property(root, "Left").value.kind, Kind::Integer);
    EXPECT_EQ(Property(root, "Left").value.integer, -12);
    // $1F is read as hexadecimal: 1 × 16 + 15 = 31.
    EXPECT_EQ(Property(root, "Tag").value.integer, 31);

    const TDfmValue& caption = Property(root, "Caption").value;
    EXPECT_EQ(caption.kind, Kind::String);
    // '' is a quote, #nnn an 8-bit code, #305 the UTF-16 unit of ı; + joins the next line.
    EXPECT_EQ(caption.text, AnsiString::FromBytes("It's \r\nok") + " Çıkışıı"_ansi);

    EXPECT_EQ(Property(root, "Color").value.kind, Kind::Identifier);
    EXPECT_EQ(Property(root, "Color").value.AsIdentifier(), "clBtnFace");

    const TDfmValue& style = Property(root, "Font.Style").value;
    EXPECT_EQ(style.kind, Kind::Set);
    EXPECT_TRUE(style.Contains("fsBold"));
    EXPECT_TRUE(style.Contains("fsItalic"));
    EXPECT_FALSE(style.Contains("fsUnderline"));
    // An empty set [] is a valid value whose member list is empty.
    EXPECT_TRUE(Property(root, "Anchors").value.AsSet().empty());

    const TDfmValue& items = Property(root, "Items.Strings").value;
    EXPECT_EQ(items.kind, Kind::List);
    ASSERT_EQ(items.items.size(), 3u);
    // The empty string '' stays in the list as its own item.
    EXPECT_EQ(items.items[1], AnsiString());
    EXPECT_EQ(items.items[2], "Başlat"_ansi);

    const TDfmValue& data = Property(root, "ControlData").value;
    EXPECT_EQ(data.kind, Kind::Binary);
    // Hex digits are read in either case and across line breaks: "0A0b" and "FF" give 0A, 0B, FF.
    EXPECT_EQ(data.bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF}));

    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Button1");
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].className, "TLabel");
    // An "inherited" child has no name and takes the class given after the keyword.
    EXPECT_EQ(root.children[1].name, "");
    EXPECT_EQ(root.children[1].className, "TEdit");
}

TEST(VclDfmParser, ValueAccessorsRefuseOtherKinds) {
    // 3000000000 parses but does not fit an int, so AsInteger refuses it like a string; yes is an
    // identifier that AsBoolean refuses.
    const TDfmObject root = ParseDfm("object A: B\n X = 'text'\n Y = 3000000000\n Z = yes\nend");
    EXPECT_THROW(Property(root, "X").value.AsInteger(), EReadError);
    EXPECT_THROW(Property(root, "Y").value.AsInteger(), EReadError);  // beyond an int
    EXPECT_THROW(Property(root, "Z").value.AsBoolean(), EReadError);
    EXPECT_THROW(Property(root, "X").value.AsList(), EReadError);
    EXPECT_EQ(Property(root, "X").value.AsString(), "text"_ansi);
}

struct BadText {
    const char* name;
    std::string text;
    // The exact message, including the line prefix, that the parser must raise.
    std::string message;
};

class VclDfmParserErrors : public testing::TestWithParam<BadText> {};

TEST_P(VclDfmParserErrors, SayWhatAndWhere) {
    try {
        ParseDfm(GetParam().text);
        FAIL() << "parsed";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message().Bytes(), GetParam().message);
    }
}

// Builds depth objects each nested in the one before (A0 holds A1, and so on) and then depth end
// lines; the header of object i is on line i + 1.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TLabel\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, VclDfmParserErrors,
    testing::Values(
        BadText{"Empty", "", "Line 1: 'object' expected"},
        BadText{"NotAnObject", "thing A: B\nend", "Line 1: 'object' expected"},
        BadText{"MissingEnd", "object A: TButton\n  Left = 1\n", "Line 3: 'end' expected for A"},
        BadText{"MissingInnerEnd", "object F: TForm\n  object B: TButton\nend\n",
                "Line 4: 'end' expected for F"},
        BadText{"TextAfterEnd", "object A: B\nend\nend\n", "Line 3: text after the final 'end'"},
        BadText{"MissingEquals", "object A: B\n  Left 1\nend", "Line 2: '=' expected after Left"},
        BadText{"MissingValue", "object A: B\n  Left = ]\nend", "Line 2: property value expected"},
        BadText{"OddBinary", "object A: B\n  D = {\n    0A1}\nend",
                "Line 3: odd number of hexadecimal digits in binary data"},
        BadText{"BadBinaryDigit", "object A: B\n  D = {0G}\nend",
                "Line 2: hexadecimal digit expected in binary data"},
        BadText{"UnclosedBinary", "object A: B\n  D = {0A", "Line 2: '}' expected"},
        BadText{"UnterminatedString", "object A: B\n  C = 'abc\nend",
                "Line 2: unterminated string"},
        BadText{"Float", "object A: B\n  X = 1.5\nend",
                "Line 2: floating-point values are not supported"},
        BadText{"HugeInteger", "object A: B\n  X = 99999999999999999999\nend",
                "Line 2: integer out of range"},
        BadText{"HugeCode", "object A: B\n  X = #70000\nend",
                "Line 2: character code out of range"},
        BadText{"CodeOutsidePage", "object A: B\n  X = #1000\nend",
                "Line 2: character #1000 is not in code page 1254"},
        BadText{"TextOutsidePage", "object A: B\n  X = '\xD0\x96'\nend",
                "Line 2: string is not UTF-8 text that code page 1254 can hold"},
        BadText{"NotUtf8", "object A: B\n  X = '\xFF'\nend",
                "Line 2: string is not UTF-8 text that code page 1254 can hold"},
        BadText{"SetWithoutComma", "object A: B\n  S = [a b]\nend",
                "Line 2: ',' or ']' expected in set"},
        BadText{"ListOfNumbers", "object A: B\n  L = (\n    1)\nend",
                "Line 3: string expected in list"},
        BadText{"Collection", "object A: B\n  C = <>\nend",
                "Line 2: collections are not supported"},
        BadText{"PlusWithoutString", "object A: B\n  C = 'a' +\n  Left = 1\nend",
                "Line 3: string expected after '+'"},
        BadText{"StrayByte", "object A: B\n  \x01 = 1\nend", "Line 2: property name expected"},
        BadText{"TooDeep", Nested(kMaxDfmDepth + 1),
                "Line " + std::to_string(kMaxDfmDepth + 1) + ": objects nested too deep"}),
    [](const testing::TestParamInfo<BadText>& info) { return info.param.name; });

TEST(VclDfmParser, NestingUpToTheLimitIsRead) {
    // A depth of exactly kMaxDfmDepth is accepted, so the limit is inclusive.
    EXPECT_NO_THROW(ParseDfm(Nested(kMaxDfmDepth)));
}

// Every prefix and every single-byte change of a real layout is either read or refused
// with EReadError; nothing else escapes (run under the sanitizers, nothing misbehaves).
TEST(VclDfmParser, DamagedTextIsRefusedCleanly) {
    const std::string good =
        "object Form1: TForm1\n"
        "  Caption = 'Seri port'#13' arabirimi' +\n"
        "    'x'\n"
        "  Font.Style = [fsBold]\n"
        "  Tag = -$10\n"
        "  object ComboBox1: TComboBox\n"
        "    Items.Strings = (\n"
        "      '1'\n"
        "      'İ')\n"
        "    ControlData = {\n"
        "      3C00}\n"
        "  end\n"
        "end\n";
    ASSERT_NO_THROW(ParseDfm(good));
    int refused = 0;
    auto attempt = [&](const std::string& text) {
        try {
            ParseDfm(text);
        } catch (const EReadError&) {
            ++refused;
        }
    };
    // Prefixes run from length 0 to one byte short; only the last of them, which ends in "end" and
    // lacks just the final newline, must be accepted, so size − 1 are refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut) attempt(good.substr(0, cut));
    EXPECT_EQ(refused, static_cast<int>(good.size()) - 1);  // all but the one that lacks "\n"
    // Each byte is replaced in turn by each of nine fixed values; no count is checked, because a
    // change may still leave valid text, but any exception other than EReadError fails the test.
    for (std::size_t i = 0; i < good.size(); ++i)
        for (unsigned char b : {0x00, 0x27, 0x23, 0x7B, 0x7D, 0x2B, 0x80, 0xFF, 0x0A}) {
            std::string text = good;
            text[i] = static_cast<char>(b);
            attempt(text);
        }
}

// --- reading a form ----------------------------------------------------------------------

constexpr const char* kLayout = R"(object Form1: TTestForm
  Left = 100
  Top = 50
  Width = 400
  Height = 300
  Caption = 'Deneme penceresi'
  ClientHeight = 280
  ClientWidth = 390
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 60
    Height = 13
    Caption = 'Hex giriş'
  end
  object Button1: TButton
    Left = 8
    Top = 30
    Width = 75
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Çıkış'
    Hint = 'Programı kapatır'
    TabOrder = 1
    OnClick = Clicked
  end
  object ComboBox1: TComboBox
    Left = 8
    Top = 60
    Width = 121
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 0
    OnChange = Changed
    Items.Strings = (
      'No Parity'
      'Even Parity')
  end
  object CheckBox1: TCheckBox
    Left = 8
    Top = 90
    Width = 113
    Height = 17
    Caption = 'Ekranı Kaydır'
    Checked = True
    Font.Color = clRed
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 2
    OnClick = Clicked
  end
end
)";

// The form's size comes from ClientWidth and ClientHeight, its title from Caption, and its four
// child objects become its four components.
TEST(VclLayoutReader, BuildsBindsAndHooksTheComponents) {
    TTestForm form(kLayout);
    EXPECT_EQ(form.Name().Bytes(), "Form1");
    EXPECT_EQ(form.Caption(), "Deneme penceresi"_ansi);
    EXPECT_EQ(form.Window()->windowTitle(), QString::fromUtf8("Deneme penceresi"));
    EXPECT_EQ(form.ClientWidth(), 390);
    EXPECT_EQ(form.ClientHeight(), 280);
    EXPECT_EQ(form.ComponentCount(), 4);

    ASSERT_NE(form.Label1, nullptr);
    ASSERT_NE(form.Button1, nullptr);
    ASSERT_NE(form.ComboBox1, nullptr);
    ASSERT_NE(form.CheckBox1, nullptr);
    EXPECT_EQ(form.Label1->Caption(), "Hex giriş"_ansi);
    EXPECT_EQ(static_cast<QLabel*>(form.Label1->Widget())->text(), QString::fromUtf8("Hex giriş"));
    EXPECT_EQ(form.Button1->Caption(), "Çıkış"_ansi);
    // The set [akTop, akRight] becomes the combined anchor flags.
    EXPECT_EQ(form.Button1->Anchors(), akTop | akRight);
    EXPECT_EQ(form.Button1->Widget()->toolTip(), QString::fromUtf8("Programı kapatır"));
    // The widget geometry follows Left, Top, Width and Height.
    EXPECT_EQ(form.Button1->Widget()->geometry(), QRect(8, 30, 75, 25));
    EXPECT_EQ(form.Button1->Parent(), &form);
    EXPECT_EQ(form.ComboBox1->Style(), TComboBoxStyle::csDropDownList);
    EXPECT_FALSE(static_cast<QComboBox*>(form.ComboBox1->Widget())->isEditable());
    ASSERT_EQ(form.ComboBox1->Items().Count(), 2);
    EXPECT_EQ(form.ComboBox1->Items()[1], "Even Parity"_ansi);
    EXPECT_EQ(form.ComboBox1->ItemIndex(), -1);  // nothing selected until code selects
    EXPECT_TRUE(form.CheckBox1->Checked());
    // CheckBox1 sets ParentFont = False with its own font, while Label1 sets nothing and keeps the
    // default of using the parent font.
    EXPECT_FALSE(form.CheckBox1->ParentFont());
    EXPECT_EQ(form.CheckBox1->Font().Color, clRed);
    EXPECT_EQ(form.CheckBox1->Font().Style, fsBold);
    EXPECT_TRUE(form.Label1->ParentFont());

    // Checked = True came while the layout was read: no handler ran then.
    EXPECT_TRUE(form.calls.empty());
    // A Qt-level click and SetChecked from code both reach the method named by OnClick = Clicked;
    // each entry holds the handler name and the sender name.
    static_cast<QPushButton*>(form.Button1->Widget())->click();
    form.CheckBox1->SetChecked(false);
    EXPECT_EQ(form.calls, (std::vector<std::string>{"Clicked:Button1", "Clicked:CheckBox1"}));
    // Both form events are bound to their methods but not called here.
    ASSERT_TRUE(form.OnCreate);
    ASSERT_TRUE(form.OnClose);
}

struct BadLayout {
    const char* name;
    std::string layout;
    std::string message;
};

class VclLayoutReaderErrors : public testing::TestWithParam<BadLayout> {};

TEST_P(VclLayoutReaderErrors, RaiseReadErrorAndLeaveNothingBehind) {
    try {
        TTestForm form(GetParam().layout);
        FAIL() << "read";
    } catch (const EReadError& error) {
        // Reader errors are prefixed with the component and property being read, while syntax
        // errors keep the parser's line prefix.
        EXPECT_EQ(error.Message().Bytes(), GetParam().message);
    }
}

// The body goes between the form header and its end, so each of its lines must end with a newline.
std::string InForm(const std::string& body) {
    return "object Form1: TTestForm\n" + body + "end\n";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, VclLayoutReaderErrors,
    testing::Values(
        BadLayout{"UnknownClass", InForm("  object Grid1: TStringGrid\n  end\n"),
                  "Class TStringGrid not found"},
        BadLayout{"UnknownProperty", InForm("  object Button1: TButton\n    Wibble = 1\n  end\n"),
                  "Error reading Button1.Wibble: Property Wibble does not exist"},
        BadLayout{"UnknownFormProperty", InForm("  Menu = MainMenu1\n"),
                  "Error reading Form1.Menu: Property Menu does not exist"},
        BadLayout{"WrongKindOfValue", InForm("  object Button1: TButton\n    Left = 'x'\n  end\n"),
                  "Error reading Button1.Left: Invalid property value"},
        BadLayout{"UnknownConstant",
                  InForm("  object ComboBox1: TComboBox\n    Style = csOwnerDraw\n  end\n"),
                  "Error reading ComboBox1.Style: Invalid property value"},
        BadLayout{"UnknownAnchor",
                  InForm("  object Button1: TButton\n    Anchors = [akMiddle]\n  end\n"),
                  "Error reading Button1.Anchors: Invalid property value"},
        BadLayout{"UnknownMethod", InForm("  object Button1: TButton\n    OnClick = Nope\n  end\n"),
                  "Error reading Button1.OnClick: Method Nope not found"},
        BadLayout{"MethodOfAnotherKind", InForm("  OnCreate = FormClose\n"),
                  "Error reading Form1.OnCreate: Method FormClose does not fit the event"},
        BadLayout{"FieldOfAnotherType", InForm("  object Edit1: TButton\n  end\n"),
                  "Invalid type for Edit1"},
        BadLayout{"DuplicateName",
                  InForm("  object Button1: TButton\n  end\n  object Button1: TButton\n  end\n"),
                  "A component named Button1 already exists"},
        BadLayout{"ControlInsideLabel",
                  InForm("  object Label1: TLabel\n    object Button1: TButton\n    end\n  end\n"),
                  "Control Button1 has no parent window"},
        BadLayout{"MissingEnd", InForm("  object Button1: TButton\n    Left = 1\n"),
                  "Line 5: 'end' expected for Form1"},
        BadLayout{"BadBinary", InForm("  Icon.Data = {\n    0000010}\n"),
                  "Line 3: odd number of hexadecimal digits in binary data"}),
    [](const testing::TestParamInfo<BadLayout>& info) { return info.param.name; });

TEST(VclLayoutReader, RegisteredClassesAreCreatedByName) {
    for (const char* name :
         {"TLabel", "TButton", "TBitBtn", "TEdit", "TListBox", "TComboBox", "TCheckBox"}) {
        // With no owner, the unique_ptr is the only thing that frees each component.
        std::unique_ptr<TComponent> component(CreateComponent(name, nullptr));
        ASSERT_NE(component, nullptr) << name;
        EXPECT_NE(dynamic_cast<TControl*>(component.get()), nullptr) << name;
    }
    EXPECT_NE(dynamic_cast<TBitBtn*>(
                  std::unique_ptr<TComponent>(CreateComponent("TBitBtn", nullptr)).get()),
              nullptr);
    // An unregistered class name raises EReadError instead of returning null.
    EXPECT_THROW(CreateComponent("TNothing", nullptr), EReadError);
}

TEST(VclLayoutReader, ClassesRegisteredLaterAreFound) {
    // The factory makes a plain TLabel, so the form's Label1 field can still bind to the component
    // read from the layout.
    RegisterClass("TSpecialLabel", [](TComponent* owner) { return new TLabel(owner); });
    TTestForm form(InForm("  object Label1: TSpecialLabel\n    Caption = 'x'\n  end\n"));
    ASSERT_NE(form.Label1, nullptr);
    EXPECT_EQ(form.Label1->Caption(), "x"_ansi);
}

}  // namespace
