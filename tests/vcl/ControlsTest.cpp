#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "TestForm.h"
#include "platform/vcl/QtBridge.h"

namespace {

// Three controls at the corners the anchors name, on a 400 x 300 client area.
constexpr const char* kAnchored = R"(object Form1: TTestForm
  ClientHeight = 300
  ClientWidth = 400
  object Edit1: TEdit
    Left = 10
    Top = 20
    Width = 50
    Height = 21
  end
  object Button1: TButton
    Left = 300
    Top = 20
    Width = 90
    Height = 25
    Anchors = [akTop, akRight]
  end
  object ListBox1: TListBox
    Left = 5
    Top = 60
    Width = 280
    Height = 230
    Anchors = [akLeft, akTop, akRight, akBottom]
  end
end
)";

struct Size {
    int width, height;
};

class VclAnchors : public testing::TestWithParam<Size> {};

TEST_P(VclAnchors, KeepTheirDistancesWhenTheWindowResizes) {
    TTestForm form(kAnchored);
    form.Show();
    const auto [width, height] = GetParam();
    form.Window()->resize(width, height);
    QApplication::processEvents();
    ASSERT_EQ(form.ClientWidth(), width);

    // left, top: stays where it was.
    EXPECT_EQ(form.Edit1->Widget()->geometry(), QRect(10, 20, 50, 21));
    // top, right: keeps 10 pixels to the right edge, same size.
    EXPECT_EQ(form.Button1->Widget()->geometry(), QRect(width - 100, 20, 90, 25));
    EXPECT_EQ(form.Button1->Left(), width - 100);
    // all four: stretches both ways, 115 to the right edge and 10 to the bottom.
    EXPECT_EQ(form.ListBox1->Widget()->geometry(), QRect(5, 60, width - 120, height - 70));
    EXPECT_EQ(form.ListBox1->Width(), width - 120);
    EXPECT_EQ(form.ListBox1->Height(), height - 70);

    // And back: the layout's own places return exactly.
    form.Window()->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(form.Button1->Widget()->geometry(), QRect(300, 20, 90, 25));
    EXPECT_EQ(form.ListBox1->Widget()->geometry(), QRect(5, 60, 280, 230));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VclAnchors,
                         testing::Values(Size{600, 500}, Size{300, 200}, Size{401, 299}));

TEST(VclAnchors, ShrinkingBelowAControlAndGrowingAgainRestoresIt) {
    TTestForm form(kAnchored);
    form.Show();
    form.Window()->resize(100, 50);  // smaller than the list's distances allow
    QApplication::processEvents();
    EXPECT_EQ(form.ListBox1->Width(), 0);
    EXPECT_EQ(form.ListBox1->Height(), 0);
    form.Window()->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(form.ListBox1->Widget()->geometry(), QRect(5, 60, 280, 230));
}

TEST(VclAnchors, ResizingFromCodeMovesChildrenBeforeTheWindowIsShown) {
    TTestForm form(kAnchored);
    form.SetClientWidth(500);
    EXPECT_EQ(form.Button1->Left(), 400);
    EXPECT_EQ(form.ListBox1->Width(), 380);
}

// Tab order comes from TabOrder, not from the order the layout lists the controls in.
TEST(VclTabOrder, FollowsTabOrderValues) {
    TTestForm form(R"(object Form1: TTestForm
  ClientHeight = 200
  ClientWidth = 200
  object Button1: TButton
    TabOrder = 2
  end
  object Edit1: TEdit
    TabOrder = 0
  end
  object Label1: TLabel
    Caption = 'not focusable'
  end
  object CheckBox1: TCheckBox
    TabOrder = 3
  end
  object ComboBox1: TComboBox
    Style = csDropDownList
    TabOrder = 1
  end
  object Edit2: TEdit
    TabOrder = 4
    TabStop = False
  end
end
)");
    form.Show();
    QApplication::setActiveWindow(form.Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Window()));
    form.Edit1->Widget()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.Edit1->Widget());

    const std::vector<QWidget*> expected = {form.ComboBox1->Widget(), form.Button1->Widget(),
                                            form.CheckBox1->Widget(), form.Edit1->Widget()};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
    }
    // Out of the tab order, still focusable by a click.
    EXPECT_EQ(form.Edit2->Widget()->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(form.Edit2->TabStop());
}

// A layout's auto-sized labels in the dialog font, as wide as the font made their captions.
struct SizedLabel {
    const char* caption;
    int width;
};
const std::vector<SizedLabel> kDialogLabels = {
    {"Desimal giriş", 58}, {"Hex giriş", 40},  {"Seri Port", 40}, {"Baud Rate", 51},
    {"Parity", 26},        {"Bit Sayısı", 42}, {"Stop Biti", 39}};

std::string LabelsLayout(const std::vector<SizedLabel>& labels, int widen, const char* extra = "") {
    std::string layout =
        "object Form1: TTestForm\n  Font.Height = -11\n"
        "  Font.Name = 'MS Sans Serif'\n";
    int top = 0;
    for (const SizedLabel& label : labels) {
        layout += "  object TLabel\n    Top = " + std::to_string(top += 16) +
                  "\n    Width = " + std::to_string(label.width * widen) + "\n    Caption = '" +
                  label.caption + "'\n" + extra + "  end\n";
    }
    return layout + "end\n";
}

TEST(VclFont, DialogFaceIsReplacedByOneOfCloseMetrics) {
    const TTestForm form(LabelsLayout(kDialogLabels, 1));
    const QFont font = form.Window()->font();
    EXPECT_EQ(font.pixelSize(), 11);
    if (!QFontDatabase::hasFamily("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed; the default sans face is used";
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_LT(font.stretch(), 100);  // narrowed to the dialog font's widths
    // The layout's label widths were measured with the dialog font; the texts must fit.
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* label = dynamic_cast<const TLabel*>(form.Components(i));
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->Widget()->font());
        EXPECT_LE(metrics.horizontalAdvance(ToQString(label->Caption())), label->Width())
            << label->Caption().ToUtf8();
        EXPECT_LE(metrics.height(), 13);
    }
}

// The fit comes from the layout being read: labels that are given room narrow nothing, and
// labels whose width is not their text's (not auto-sized) teach nothing.
TEST(VclFont, TheFitFollowsTheLayoutsOwnLabels) {
    if (!QFontDatabase::hasFamily("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed; the default sans face is used";
    const TTestForm narrow(LabelsLayout(kDialogLabels, 1));
    ASSERT_LT(narrow.Window()->font().stretch(), 100);
    const TTestForm roomy(LabelsLayout(kDialogLabels, 2));
    EXPECT_EQ(roomy.Window()->font().stretch(), 100);
    const TTestForm fixed(LabelsLayout({{"Seri Port", 1}}, 1, "    AutoSize = False\n"));
    EXPECT_EQ(fixed.Window()->font().stretch(), 100);  // the fit of the layout before it
    const TTestForm again(LabelsLayout(kDialogLabels, 1));
    EXPECT_EQ(again.Window()->font().stretch(), narrow.Window()->font().stretch());
}

// Whatever stretch the search starts from, the fit is the widest even stretch from 70 % to
// 100 % at which the sized texts, together, take at most 95 % of the room the layout gave
// them: the next stretch up would not fit, and the narrowest is taken where none fits.
TEST(VclFont, TheFitIsTheWidestStretchThatFits) {
    if (!QFontDatabase::hasFamily("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed; the default sans face is used";
    const struct {
        const char* name;
        int percent;  // of the widths the dialog font gave the labels
    } rows[] = {
        {"the layout's own widths", 100},
        {"a little narrower", 97},
        {"a little wider", 104},
        {"wider, near the face's own width", 110},
        {"narrower, far below the start", 80},
        {"too narrow for any stretch", 50},
    };
    for (const auto& row : rows) {
        std::vector<SizedLabel> labels = kDialogLabels;
        int room = 0;
        for (SizedLabel& label : labels) room += label.width = label.width * row.percent / 100;
        const TTestForm form(LabelsLayout(labels, 1));
        const QFont font = form.Window()->font();
        auto widthAt = [&](int stretch) {
            QFont f = font;
            f.setStretch(stretch);
            const QFontMetrics metrics(f);
            int width = 0;
            for (const SizedLabel& label : labels)
                width += metrics.horizontalAdvance(QString::fromUtf8(label.caption));
            return width;
        };
        const int target = room * 95 / 100;
        const int stretch = font.stretch();
        EXPECT_GE(stretch, 70) << row.name;
        EXPECT_LE(stretch, 100) << row.name;
        EXPECT_EQ(stretch % 2, 0) << row.name;
        if (stretch > 70) {
            EXPECT_LE(widthAt(stretch), target) << row.name << " at " << stretch;
        }
        if (stretch < 100) {
            EXPECT_GT(widthAt(stretch + 2), target) << row.name << " at " << stretch;
        }
    }
}

TEST(VclFont, OwnFontOverridesTheFormsAndParentFontFollowsIt) {
    TTestForm form(kAnchored);
    TCheckBox* check = new TCheckBox(&form);
    check->SetParent(&form);
    TFont red = form.Font();
    red.Color = clRed;
    red.Style = fsBold;
    check->SetFont(red);
    EXPECT_FALSE(check->ParentFont());
    EXPECT_TRUE(check->Widget()->font().bold());
    EXPECT_EQ(check->Widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    TFont big = form.Font();
    big.Height = -20;
    form.SetFont(big);
    // Controls that take the form's font follow it; the one with its own keeps its own.
    EXPECT_EQ(form.Edit1->Font().Height, -20);
    EXPECT_EQ(form.Edit1->Widget()->font().pixelSize(), 20);
    EXPECT_EQ(check->Font().Height, -11);
    EXPECT_EQ(check->Widget()->font().pixelSize(), 11);
}

TEST(VclControl, HintVisibleAndEnabledReachTheWidget) {
    TTestForm form(kAnchored);
    form.Show();
    form.Button1->SetHint("Port 1: /dev/ttyS0"_ansi);
    EXPECT_EQ(form.Button1->Widget()->toolTip(), "Port 1: /dev/ttyS0");
    form.Button1->SetVisible(false);
    EXPECT_FALSE(form.Button1->Visible());
    EXPECT_FALSE(form.Button1->Widget()->isVisible());
    form.Button1->SetVisible(true);
    EXPECT_TRUE(form.Button1->Widget()->isVisible());
    form.Edit1->SetEnabled(false);
    EXPECT_FALSE(form.Edit1->Widget()->isEnabled());
}

// The hint is asked for when it is about to show, and what the handler sets is what shows;
// nothing asks while no one rests the pointer there.
TEST(VclControl, HintAboutToShowLetsTheHandlerSetItFirst) {
    TTestForm form(kAnchored);
    form.Show();
    int asked = 0;
    form.Button1->SetOnHintShow([&](TObject* sender) {
        EXPECT_EQ(sender, form.Button1);
        ++asked;
        form.Button1->SetHint(AnsiString("asked " + std::to_string(asked)));
    });
    QWidget* button = form.Button1->Widget();
    QTest::qWait(50);
    EXPECT_EQ(asked, 0);
    for (int look = 1; look <= 2; ++look) {
        QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &ask);
        EXPECT_EQ(asked, look);
        EXPECT_EQ(button->toolTip().toStdString(), "asked " + std::to_string(look));
    }
}

TEST(VclControl, ColorsFollowTheClassLibrarysValues) {
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0x00FF8000), QColor(0x00, 0x80, 0xFF));  // 0x00BBGGRR
    EXPECT_EQ(ToQColor(clBtnFace), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ToQColor(clWindowText), QApplication::palette().color(QPalette::WindowText));
    TTestForm form(kAnchored);
    EXPECT_EQ(form.Window()->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
}

}  // namespace
