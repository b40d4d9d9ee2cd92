/*
 * Tests the application layer built over Qt: message boxes, the default error report when an event
 * handler throws, form layout read from a form description, closing, and the application's run
 * loop. While a BoxAnswerer lives, it collects each shown box's title, text, icon and button
 * count, so tests can check them. TTestForm records each handler call it receives in calls. The
 * last test calls Run, which ends the application, so it must stay the only test that does.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "BoxAnswerer.h"
#include "TestForm.h"
#include "platform/vcl/SysUtils.h"

namespace {

// --- message boxes and the default error report ------------------------------------------

TEST(VclMessageBox, ShowsExactlyTheTitleTextAndOneOkButton) {
    BoxAnswerer answerer;
    // The _ansi literals carry the program's bytes, and the box must show the same Turkish
    // characters.
    EXPECT_EQ(Application->MessageBox("Seri port açılamıyor"_ansi, "Hata"_ansi, MB_OK), IDOK);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    const SeenBox& box = answerer.Boxes()[0];
    EXPECT_EQ(box.title, "Hata");
    EXPECT_EQ(box.text, QString::fromUtf8("Seri port açılamıyor"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, 1);
}

TEST(VclMessageBox, ErrorFlagShowsTheErrorIcon) {
    BoxAnswerer answerer;
    Application->MessageBox("<b>x</b>"_ansi, "T"_ansi, MB_OK | MB_ICONERROR);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.Boxes()[0].text, "<b>x</b>");  // shown as text, not as markup
}

TEST(VclApplication, TitleDefaultsToTheExecutablesName) {
    // With no SetTitle call, the title is the test executable's name.
    EXPECT_EQ(Application->Title(), "vcl_tests"_ansi);
}

struct Report {
    const char* message;
    const char* shown;
};

class VclReportText : public testing::TestWithParam<Report> {};

// A full stop is added only after a final letter or digit, Turkish letters included. "Port 3"
// becomes "Port 3.", while "50 €", "(COM1)", "son " and the empty text come back unchanged.
TEST_P(VclReportText, AddsAFullStopAfterALetterOrDigit) {
    EXPECT_EQ(TApplication::ReportText(AnsiString::FromUtf8(GetParam().message)),
              AnsiString::FromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Table, VclReportText,
                         testing::Values(Report{"'$G1' is not a valid integer value",
                                                "'$G1' is not a valid integer value."},
                                         Report{"Port 3", "Port 3."}, Report{"Bitti.", "Bitti."},
                                         Report{"Dikkat!", "Dikkat!"}, Report{"Neden?", "Neden?"},
                                         Report{"(COM1)", "(COM1)"}, Report{"son ", "son "},
                                         Report{"", ""}, Report{"açılamıyor", "açılamıyor."},
                                         Report{"Başlatılamadı İ", "Başlatılamadı İ."},
                                         Report{"kapalı ş", "kapalı ş."}, Report{"ğ", "ğ."},
                                         Report{"Ç", "Ç."}, Report{"50 €", "50 €"},
                                         Report{"'x'", "'x'"}));

// Each test gets its own answerer, so box counts start at zero.
class VclCallEvent : public testing::Test {
  protected:
    BoxAnswerer answerer_;
};

TEST_F(VclCallEvent, ConversionErrorBecomesTheDefaultReport) {
    bool after = false;
    // CallEvent catches what the handler throws. StrToInt throws on "$G1", so the assignment after
    // it never runs.
    CallEvent([&] {
        StrToInt("$G1"_ansi);
        after = true;
    });
    EXPECT_FALSE(after);  // the rest of the handler is skipped
    ASSERT_EQ(answerer_.Boxes().size(), 1u);
    const SeenBox& box = answerer_.Boxes()[0];
    // The report's title is the application title, and its text is the message passed through
    // ReportText.
    EXPECT_EQ(box.title, "vcl_tests");
    EXPECT_EQ(box.text, "'$G1' is not a valid integer value.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, 1);
}

TEST_F(VclCallEvent, OtherErrorsAreReportedToo) {
    CallEvent([] { throw std::runtime_error("disk gone"); });
    // A thrown value that is not an exception is reported as "Unknown error."
    CallEvent([] { throw 42; });
    CallEvent([] { throw Exception("Erişim reddedildi"_ansi); });
    ASSERT_EQ(answerer_.Boxes().size(), 3u);
    EXPECT_EQ(answerer_.Boxes()[0].text, "disk gone.");
    EXPECT_EQ(answerer_.Boxes()[1].text, "Unknown error.");
    EXPECT_EQ(answerer_.Boxes()[2].text, QString::fromUtf8("Erişim reddedildi."));
}

TEST_F(VclCallEvent, AHandlerThatSucceedsShowsNothing) {
    int calls = 0;
    TNotifyEvent event = [&](TObject*) { ++calls; };
    CallEvent(event, nullptr);
    // An empty handler is skipped and no report is shown.
    CallEvent(TNotifyEvent(), nullptr);  // no handler bound
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(answerer_.Boxes().empty());
}

TEST_F(VclCallEvent, TitleSetByTheProgramIsUsed) {
    Application->SetTitle("Seri port"_ansi);
    CallEvent([] { throw Exception("x"_ansi); });
    // The default title is restored so later tests still see it.
    Application->SetTitle("vcl_tests"_ansi);
    ASSERT_EQ(answerer_.Boxes().size(), 1u);
    EXPECT_EQ(answerer_.Boxes()[0].title, "Seri port");
}

// --- closing -----------------------------------------------------------------------------

constexpr const char* kClosable = R"(object Form1: TTestForm
  Left = 263
  Top = 113
  Width = 475
  Height = 586
  Caption = 'Seri port arabirimi'
  ClientHeight = 559
  ClientWidth = 467
  OnClose = FormClose
  OnCreate = FormCreate
  object Button1: TButton
    Caption = 'Çıkış'
    OnClick = Clicked
  end
end
)";

TEST(VclForm, LayoutGivesTheWindowItsPlaceAndClientSize) {
    TTestForm form(kClosable);
    // The window gets ClientWidth by ClientHeight (467 by 559), while Width still reads 475 as
    // written in the description.
    EXPECT_EQ(form.Window()->size(), QSize(467, 559));
    EXPECT_EQ(form.Window()->pos(), QPoint(263, 113));
    EXPECT_EQ(form.Left(), 263);
    EXPECT_EQ(form.Width(), 475);
    EXPECT_EQ(form.Window()->windowTitle(), "Seri port arabirimi");
    EXPECT_TRUE(form.calls.empty());  // OnCreate is the application's to raise
}

TEST(VclForm, CloseRaisesOnCloseAndCaNoneKeepsTheWindow) {
    TTestForm form(kClosable);
    form.Show();
    form.closeAction = TCloseAction::caNone;
    // OnClose setting caNone cancels the close and leaves the window shown.
    form.Close();
    EXPECT_TRUE(form.Window()->isVisible());
    // The frame's close button and the system menu reach the window the same way.
    form.Window()->close();
    EXPECT_TRUE(form.Window()->isVisible());
    form.closeAction = TCloseAction::caHide;
    form.Close();
    EXPECT_FALSE(form.Window()->isVisible());
    // All three closes, including the one on the window itself, raised OnClose once each.
    EXPECT_EQ(form.calls,
              (std::vector<std::string>{"FormClose:Form1", "FormClose:Form1", "FormClose:Form1"}));
}

TEST(VclForm, FailingOnCloseIsReportedAndTheWindowStays) {
    TTestForm form(kClosable);
    form.Show();
    // An exception from OnClose goes to the default report, and the close does not happen.
    form.OnClose = [](TObject*, TCloseAction&) { throw EConvertError("Port kapatılamadı"_ansi); };
    BoxAnswerer answerer;
    form.Close();
    EXPECT_TRUE(form.Window()->isVisible());
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, QString::fromUtf8("Port kapatılamadı."));
}

class TMainForm : public TTestForm {
  public:
    explicit TMainForm(TComponent* owner) : TTestForm(owner) {
        ReadLayout(kClosable);
        OnClick = [this](TObject* sender) {
            Record(sender);
            Close();
        };
        // The button shares the form's handler, so clicking it logs the click and closes the form.
        Button1->OnClick = OnClick;
    }
    // The form is destroyed when Run ends, so its recorded calls are copied into the static log
    // for the test to read afterwards.
    ~TMainForm() override { log.insert(log.end(), calls.begin(), calls.end()); }
    static inline std::vector<std::string> log;
    TNotifyEvent OnClick;

  private:
    static void Record(TObject* sender) {
        log.push_back("click:" + dynamic_cast<TComponent*>(sender)->Name().Bytes());
    }
};

// Run ends the application for good, so no other test runs it.
TEST(VclApplicationRun, CreateFormRaisesOnCreateAndClosingTheMainFormEndsRun) {
    TMainForm* form = nullptr;
    // CreateForm constructs the form, hands it back through form, makes it the main form and
    // raises its OnCreate.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(form->calls, std::vector<std::string>{"FormCreate:Form1"});

    // log is static and outlives any form, so it is emptied before the run.
    TMainForm::log.clear();
    bool shownWhenRunning = false;
    // The timer fires once Run's loop is going and the main form is shown. Clicking Button1 closes
    // the main form, and that ends Run.
    QTimer::singleShot(0, [&] {
        shownWhenRunning = form->Window()->isVisible();
        static_cast<TButton*>(form->Button1)->Click();  // "Çıkış": Close()
    });
    const int status = Application->Run();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shownWhenRunning);
    EXPECT_EQ(TMainForm::log,
              (std::vector<std::string>{"click:Button1", "FormCreate:Form1", "FormClose:Form1"}));
    // The main form went with the end of the program's loop.
    EXPECT_EQ(Application->MainForm(), nullptr);
    // The application owns no components once the form is gone.
    EXPECT_EQ(Application->ComponentCount(), 0);
}

}  // namespace
