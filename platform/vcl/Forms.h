// Forms and the application object.
//
// A form is a top-level window whose components come from its layout (Streaming.h). The
// form class publishes the fields and methods the layout names; reading the layout creates
// the components, binds them and hooks their events (FormReader.h). OnCreate is raised once
// the form is fully built, OnClose whenever the window is asked to close (Close(), the
// frame's close button, the system menu), before it goes.
//
// The application object runs the event loop, shows message boxes and reports errors.
// Every event handler runs through CallEvent (Classes.h): an error escaping a handler goes
// to the application's default error report, the rest of the handler is skipped, and the
// program goes on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Controls.h"
#include "Dialogs.h"
#include "FormReader.h"

class QApplication;
class QWidget;
class TFormWindow;
class TSessionBusConnector;

// Where a form's window appears when shown.
enum class TPosition {
    poDesigned,  // at Left/Top, as the layout says
    poDefault,   // where the window system puts it, with its size
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

class TForm : public TWinControl {
  public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    // The size of the client area, the window without its frame. Width/Height are the outer
    // size and follow the window; a layout gives the client size where it matters.
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    void Show();
    // Asks the window to close: raises OnClose; unless the handler sets caNone, the window
    // closes, and closing the main form ends the event loop.
    void Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // The form's window; its client area is the widget.
    QWidget* Window() const;

    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  protected:
    // The form class names what its layout may refer to.
    template <typename T>
    void PublishField(const char* name, T*& field) {
        reader_.PublishField(name, field);
    }
    template <typename F, typename Method>
    void PublishMethod(const char* name, Method F::*method) {
        reader_.PublishMethod(name, static_cast<F*>(this), method);
    }
    // Reads the layout: the form's own properties, then its components in order. The
    // components are created owned by the form, placed on their enclosing control and bound
    // to the published field of their name; events are bound to published methods. When
    // all is read, each component's Loaded runs and the tab order is set.
    void ReadLayout(std::string_view dfm);

    void ApplyGeometry() override;
    bool IsWindow() const override { return true; }

  private:
    friend class TApplication;
    friend class TFormWindow;
    // Called by the window when it is asked to close; returns whether it may close.
    bool QueryClose();
    void DoCreate();
    void WindowGeometryChanged(bool resized);

    TFormReader reader_;
    std::unique_ptr<TFormWindow> window_;
    AnsiString caption_;
    TPosition position_ = TPosition::poDesigned;
    bool clientSizeSet_ = false;
    bool fixedSize_ = false;
    bool maximized_ = false;
    bool showWhenRead_ = false;
    std::string activeControl_;
};

class TApplication : public TComponent {
  public:
    TApplication();
    ~TApplication() override;

    // Sets up the window system. Without a display it says how to get one and ends the
    // program, instead of letting the toolkit abort. The program reads no command line: the
    // toolkit is given only the program's name, so its own options (-style, -reverse …)
    // cannot change the window. The toolkit's own texts (a box's button, an edit field's
    // menu, the file dialog) are Turkish like the rest of the window, whatever the system's
    // language.
    void Initialize(int& argc, char** argv);
    // Creates a form, raises its OnCreate; the first form created is the main form.
    template <typename T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        AddForm(reference);
    }
    // Shows the main form and runs the event loop until it closes; returns the exit status.
    // The forms and the window system are freed before it returns, as the program ends.
    int Run();
    void Terminate();

    TForm* MainForm() const { return mainForm_; }
    // The title of the application: the executable's name unless set.
    AnsiString Title() const;
    void SetTitle(const AnsiString& title) {
        title_ = title;
        titleSet_ = true;
    }

    // A modal message box (Dialogs.h) over the active window, or the main form while it
    // shows; returns the button pressed (IDOK).
    int MessageBox(const AnsiString& text, const AnsiString& caption, int flags);
    // The default error report: a modal box titled with the application's title, an error
    // icon and the message, with a full stop added after a final letter or digit.
    void ShowException(const std::exception& error);
    // The text the default error report shows for a message.
    static AnsiString ReportText(const AnsiString& message) { return ErrorReportText(message); }

  private:
    friend class TForm;
    void AddForm(TForm* form);
    void LoadToolkitTranslation();

    TForm* mainForm_ = nullptr;
    AnsiString title_;
    bool titleSet_ = false;
    bool initialized_ = false;
    bool terminated_ = false;
    bool running_ = false;
    // What the toolkit is started with; it keeps referring to them while it runs.
    int qtArgc_ = 1;
    char* qtArgv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qapp_;
    // Made after the QApplication, gone before it.
    std::unique_ptr<TSessionBusConnector> sessionBus_;
};

extern TApplication* Application;
