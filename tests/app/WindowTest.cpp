// The window as the user first sees it: every control, its place, its text, the start
// selections, the tab order, and how the controls follow a resized window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormFixture.h"

namespace {

// One row of the designed layout: the component name, its rectangle in client coordinates, its
// anchors and the text its widget should show; a null text marks a control whose widget is not
// checked.
struct Placed {
    const char* name;
    int left, top, width, height;
    TAnchors anchors;
    const char* text;  // caption or first item; UTF-8
};

// Right-anchored without left: when the window widens or narrows, such a control moves by the
// width change and keeps its own width.
constexpr TAnchors kTopRight = akTop | akRight;
constexpr TAnchors kTopLeft = akLeft | akTop;

// The single reference for both the start-up check and the resize test, so editing a row changes
// what both expect. ListBox1 is the only row with all four anchors, so it is the only control that
// stretches in both directions.
const Placed kLayout[] = {
    {"ListBox1", 0, 0, 329, 552, akLeft | akTop | akRight | akBottom, ""},
    {"Edit1", 336, 8, 121, 21, kTopRight, ""},
    {"Button1", 336, 40, 123, 25, kTopRight, "Data Gönder"},
    {"Edit2", 336, 80, 41, 21, kTopLeft, ""},
    {"Label3", 384, 88, 58, 13, kTopLeft, "Desimal giriş"},
    {"Edit3", 336, 112, 41, 21, kTopLeft, ""},
    {"Label4", 384, 120, 40, 13, kTopLeft, "Hex giriş"},
    {"Label1", 336, 144, 40, 13, kTopRight, "Seri Port"},
    {"ComboBox1", 336, 160, 121, 21, kTopRight, "1"},
    {"Label2", 336, 184, 51, 13, kTopRight, "Baud Rate"},
    {"ComboBox2", 336, 200, 121, 21, kTopRight, "1200"},
    {"Label5", 336, 224, 26, 13, kTopRight, "Parity"},
    {"ComboBox3", 336, 240, 121, 21, kTopRight, "No Parity"},
    {"Label6", 336, 264, 42, 13, kTopRight, "Bit Sayısı"},
    {"ComboBox4", 336, 280, 121, 21, kTopRight, "8"},
    {"Label7", 336, 304, 39, 13, kTopRight, "Stop Biti"},
    {"ComboBox5", 336, 320, 121, 21, kTopRight, "1"},
    {"Button3", 336, 352, 121, 25, kTopRight, "Başlat"},
    {"BitBtn1", 336, 384, 121, 25, kTopRight, "Ekran Temizle"},
    {"MSComm1", 336, 416, 32, 32, kTopLeft, nullptr},
    {"Button2", 384, 416, 75, 25, kTopRight, "Çıkış"},
    {"CheckBox1", 344, 456, 113, 17, kTopLeft, "Ekranı Kaydır"},
};

// Linear search by name over the form's components; the first match wins. It returns null both
// when no component has the name and when the match is not a TControl, and callers assert on that.
TControl* Find(TForm1* form, const char* name) {
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (form->Components(i)->Name().Bytes() == name)
            return dynamic_cast<TControl*>(form->Components(i));
    return nullptr;
}

// What the widget shows, in the user's terms.
QString Shown(QWidget* w) {
    // Buttons and check boxes share QAbstractButton. For a combo box the current text is the
    // selected item, so a row's "first item" also checks the start selection. Any other widget
    // type gives an empty string.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return QString();
}

using WindowTest = FormTest;

// 467x559 is also the base size the resize test adds its deltas to.
TEST_F(WindowTest, ShowsTheTitleAndTheClientArea) {
    QWidget* window = form->Window();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Seri port arabirimi"));
    EXPECT_EQ(window->size(), QSize(467, 559));
}

TEST_F(WindowTest, CarriesTheProgramIcon) {
    const QImage shown = form->Window()->windowIcon().pixmap(32, 32).toImage();
    // Converting to the format of the shown image makes the comparison a pixel comparison. The
    // null check stops the test if the resource did not load, before two empty images are
    // compared.
    const QImage own = QImage(":/MAINICON.png").convertToFormat(shown.format());
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(shown, own);
}

TEST_F(WindowTest, EveryControlHasItsPlaceTextAndAnchors) {
    for (const Placed& p : kLayout) {
        SCOPED_TRACE(p.name);
        TControl* control = Find(form, p.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Left(), p.left);
        EXPECT_EQ(control->Top(), p.top);
        EXPECT_EQ(control->Width(), p.width);
        EXPECT_EQ(control->Height(), p.height);
        EXPECT_EQ(control->Anchors(), p.anchors);
        if (!p.text) continue;  // the serial control draws nothing at run time
        QWidget* w = control->Widget();
        ASSERT_NE(w, nullptr);
        // The widget's geometry must agree with the control's own Left/Top/Width/Height, so
        // property and on-screen position cannot drift apart.
        EXPECT_EQ(w->geometry(), QRect(p.left, p.top, p.width, p.height));
        EXPECT_EQ(Shown(w), QString::fromUtf8(p.text));
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(WindowTest, StartsClosedWithTheFirstItemOfEveryList) {
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    EXPECT_FALSE(form->MSComm1->PortOpen());
    // Each of the five lists starts on index 0, uses the drop-down-list style and has a
    // non-editable widget, so the user can only pick listed values.
    for (TComboBox* list :
         {form->ComboBox1, form->ComboBox2, form->ComboBox3, form->ComboBox4, form->ComboBox5}) {
        EXPECT_EQ(list->ItemIndex(), 0);
        EXPECT_EQ(list->Style(), TComboBoxStyle::csDropDownList);
        EXPECT_FALSE(qobject_cast<QComboBox*>(list->Widget())->isEditable());
    }
    // Ten baud rates; indexes 7 and 8 check that 56000 and 57600 are both present as separate
    // entries.
    EXPECT_EQ(form->ComboBox2->Items().Count(), 10);
    EXPECT_EQ(form->ComboBox2->Items()[7], "56000"_ansi);
    EXPECT_EQ(form->ComboBox2->Items()[8], "57600"_ansi);
    EXPECT_EQ(form->ComboBox4->Items()[3], "5"_ansi);
    EXPECT_EQ(form->ComboBox5->Items().Count(), 2);
    EXPECT_EQ(form->ListBox1->Items().Count(), 0);
    EXPECT_TRUE(form->Edit1->Text().IsEmpty());
    EXPECT_FALSE(form->CheckBox1->Checked());
}

TEST_F(WindowTest, CheckBoxIsRedAndBold) {
    QWidget* box = form->CheckBox1->Widget();
    EXPECT_TRUE(box->font().bold());
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(form->Button1->Widget()->font().bold());
}

// The port list's tooltip pairs each port number with its device path: ports 1 and 3 with the
// fixture's pseudo-terminals, port 4 with /dev/ttyS3.
TEST_F(WindowTest, PortListNamesTheDeviceOfEveryPort) {
    const QString hint = form->ComboBox1->Widget()->toolTip();
    EXPECT_TRUE(hint.contains(QString::fromStdString("1: " + port1->SlavePath())))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QString::fromStdString("3: " + port3->SlavePath())));
    EXPECT_TRUE(hint.contains("4: /dev/ttyS3"));
}

TEST_F(WindowTest, TabGoesThroughTheControlsInTheirOrder) {
    const std::vector<TWinControl*> order = {
        form->Button1,   form->Button2,   form->Edit1,     form->ListBox1,  form->ComboBox1,
        form->ComboBox2, form->BitBtn1,   form->Button3,   form->Edit2,     form->Edit3,
        form->ComboBox3, form->ComboBox4, form->ComboBox5, form->CheckBox1,
    };
    // Keyboard focus moves only in the active window; without this, focusWidget() can be null and
    // the Tab clicks go nowhere.
    QApplication::setActiveWindow(form->Window());
    order.front()->Widget()->setFocus(Qt::TabFocusReason);
    // With 14 controls the loop sends 27 Tabs. Because i % 14 wraps, the 14th Tab must bring focus
    // back to Button1, so the order is checked to cycle, not just to run once.
    for (std::size_t i = 1; i < order.size() * 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]->Widget())
            << "after " << i << " tabs";
    }
}

// A named size change: dw and dh are added to the 467x559 base and may be negative.
struct Resize {
    const char* name;
    int dw, dh;
};

class ResizedWindow : public FormTest, public testing::WithParamInterface<Resize> {};

TEST_P(ResizedWindow, ControlsFollowTheirAnchoredEdges) {
    const auto [name, dw, dh] = GetParam();
    form->Window()->resize(467 + dw, 559 + dh);
    // A resize can take effect later, so WaitFor polls until the window reports the new size
    // before any control is measured.
    ASSERT_TRUE(WaitFor([&] { return form->Window()->size() == QSize(467 + dw, 559 + dh); }));
    for (const Placed& p : kLayout) {
        SCOPED_TRACE(p.name);
        TControl* control = Find(form, p.name);
        // Worked example: Button1 (top/right) under Wider (+200) moves to x = 336 + 200 = 536 and
        // keeps width 123. ListBox1 (all four anchors) under Narrower (-60, -100) stays at x = 0
        // and becomes 269x452. Top never changes, because every row is anchored to the top.
        const bool right = p.anchors & akRight, left = p.anchors & akLeft;
        const bool bottom = p.anchors & akBottom;
        const int width = p.width + (left && right ? dw : 0);
        const int x = p.left + (right && !left ? dw : 0);
        const int height = p.height + (bottom ? dh : 0);
        EXPECT_EQ(control->Left(), x);
        EXPECT_EQ(control->Top(), p.top);
        EXPECT_EQ(control->Width(), width);
        EXPECT_EQ(control->Height(), height);
        // A control without a widget is checked only through its properties.
        if (control->Widget()) {
            EXPECT_EQ(control->Widget()->geometry(), QRect(x, p.top, width, height));
        }
    }
}

// The lambda turns each row's name into the test-name suffix, so a failure reads as …/Wider,
// …/Narrower or …/WiderShorter.
INSTANTIATE_TEST_SUITE_P(Window, ResizedWindow,
                         testing::Values(Resize{"Wider", 200, 120}, Resize{"Narrower", -60, -100},
                                         Resize{"WiderShorter", 90, -40}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
