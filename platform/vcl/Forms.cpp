#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "platform/system/CodePage.h"
#include "platform/vcl/QtBridge.h"

#ifdef SERIPORT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

TApplication theApplication;

[[noreturn]] void InvalidValue() {
    throw EReadError(AnsiString::FromBytes("Invalid property value"));
}

// The frame of the window the layouts were made with: 4 pixels each side, 23 for the caption.
// Used only when a layout gives the outer size without the client size.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;

}  // namespace

TApplication* Application = &theApplication;

// --- the window --------------------------------------------------------------------------

class TFormWindow : public QWidget {
  public:
    explicit TFormWindow(TForm* form) : form_(form) {}
    TForm* form_;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_ && !form_->QueryClose())
            event->ignore();
        else
            event->accept();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (form_) form_->WindowGeometryChanged(true);
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (form_) form_->WindowGeometryChanged(false);
    }
};

// --- TForm -------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner), window_(std::make_unique<TFormWindow>(this)) {
    AttachWidget(window_.get());
    // The class library's new form, until a layout says otherwise.
    SetBounds(0, 0, 320 + kFrameWidth, 240 + kFrameHeight);
    SetFont(TFont());
    SetColor(clBtnFace);
}

TForm::~TForm() {
    if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
    window_->form_ = nullptr;
    DestroyComponents();
    // Controls placed here but owned elsewhere keep their widgets.
    while (ControlCount() > 0) Controls(ControlCount() - 1)->SetParent(nullptr);
    DetachWidget();
    window_.reset();
}

QWidget* TForm::Window() const {
    return window_.get();
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    window_->setWindowTitle(ToQString(caption));
}

void TForm::SetClientWidth(int width) {
    clientSizeSet_ = true;
    window_->resize(std::max(0, width), window_->height());
    ClientResized();
}

void TForm::SetClientHeight(int height) {
    clientSizeSet_ = true;
    window_->resize(window_->width(), std::max(0, height));
    ClientResized();
}

void TForm::ApplyGeometry() {
    if (!window_) return;
    if (position_ == TPosition::poDesigned) window_->move(Left(), Top());
    if (!clientSizeSet_)
        window_->resize(std::max(0, Width() - kFrameWidth), std::max(0, Height() - kFrameHeight));
}

void TForm::WindowGeometryChanged(bool resized) {
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    // Without a window manager's frame (offscreen, or before the first show) the outer size
    // is estimated with the frame the layouts were made with.
    const bool framed = frame != client;
    StoreBounds(frame.x(), frame.y(), framed ? frame.width() : client.width() + kFrameWidth,
                framed ? frame.height() : client.height() + kFrameHeight);
    if (resized) ClientResized();
}

void TForm::Show() {
    if (fixedSize_) window_->setFixedSize(window_->size());
    if (position_ == TPosition::poScreenCenter || position_ == TPosition::poDesktopCenter ||
        position_ == TPosition::poMainFormCenter || position_ == TPosition::poOwnerFormCenter) {
        if (QScreen* screen = window_->screen()) {
            const QRect area = screen->availableGeometry();
            window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
        }
    }
    if (maximized_)
        window_->showMaximized();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
}

void TForm::Close() {
    window_->close();
}

bool TForm::QueryClose() {
    TCloseAction action = TCloseAction::caHide;
    bool handled = !OnClose;
    if (OnClose)
        CallEvent([&] {
            OnClose(this, action);
            handled = true;
        });
    // A handler that failed has been reported; the window stays as it was.
    if (!handled) return false;
    if (action == TCloseAction::caNone) return false;
    if (action == TCloseAction::caMinimize) {
        window_->showMinimized();
        return false;
    }
    if (Application->MainForm() == this) Application->Terminate();
    return true;
}

void TForm::DoCreate() {
    CallEvent(OnCreate, this);
}

TNotifyEvent TForm::NotifyMethod(const TDfmValue& value) const {
    const std::string& name = value.AsIdentifier();
    const auto it = notifyMethods_.find(name);
    if (it != notifyMethods_.end()) return it->second;
    if (closeMethods_.count(name))
        throw EReadError(AnsiString("Method " + name + " does not fit the event"));
    throw EReadError(AnsiString("Method " + name + " not found"));
}

TCloseEvent TForm::CloseMethod(const TDfmValue& value) const {
    const std::string& name = value.AsIdentifier();
    const auto it = closeMethods_.find(name);
    if (it != closeMethods_.end()) return it->second;
    if (notifyMethods_.count(name))
        throw EReadError(AnsiString("Method " + name + " does not fit the event"));
    throw EReadError(AnsiString("Method " + name + " not found"));
}

void TForm::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    const std::string& n = name.Bytes();
    if (n == "Caption") {
        SetCaption(value.AsString());
    } else if (n == "ClientWidth") {
        SetClientWidth(value.AsInteger());
    } else if (n == "ClientHeight") {
        SetClientHeight(value.AsInteger());
    } else if (n == "OnCreate") {
        OnCreate = reader.NotifyMethod(value);
    } else if (n == "OnClose") {
        OnClose = reader.CloseMethod(value);
    } else if (n == "Position") {
        static const std::pair<const char*, TPosition> kPositions[] = {
            {"poDesigned", TPosition::poDesigned},
            {"poDefault", TPosition::poDefault},
            {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
            {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
            {"poScreenCenter", TPosition::poScreenCenter},
            {"poDesktopCenter", TPosition::poDesktopCenter},
            {"poMainFormCenter", TPosition::poMainFormCenter},
            {"poOwnerFormCenter", TPosition::poOwnerFormCenter},
        };
        const std::string& id = value.AsIdentifier();
        const auto* it = std::find_if(std::begin(kPositions), std::end(kPositions),
                                      [&](const auto& p) { return id == p.first; });
        if (it == std::end(kPositions)) InvalidValue();
        SetPosition(it->second);
    } else if (n == "BorderStyle") {
        const std::string& style = value.AsIdentifier();
        if (style == "bsSingle" || style == "bsDialog" || style == "bsToolWindow")
            fixedSize_ = true;
        else if (style == "bsSizeable" || style == "bsSizeToolWin")
            fixedSize_ = false;
        else
            InvalidValue();
    } else if (n == "WindowState") {
        const std::string& state = value.AsIdentifier();
        if (state != "wsNormal" && state != "wsMaximized" && state != "wsMinimized") InvalidValue();
        maximized_ = state == "wsMaximized";
    } else if (n == "Visible") {
        showWhenRead_ = value.AsBoolean();
    } else if (n == "ActiveControl") {
        activeControl_ = value.AsIdentifier();
    } else if (n == "Icon.Data") {
        QPixmap icon;
        const auto& bytes = value.AsBinary();
        if (icon.loadFromData(bytes.data(), static_cast<uint>(bytes.size())))
            window_->setWindowIcon(QIcon(icon));
    } else if (n == "BorderIcons") {
        value.AsSet();
    } else if (n == "OldCreateOrder" || n == "Scaled" || n == "KeyPreview" || n == "AutoScroll") {
        value.AsBoolean();
    } else if (n == "PixelsPerInch" || n == "TextHeight") {
        // The layout is in pixels at 96 dpi; Qt scales for the screen.
        value.AsInteger();
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}

void TForm::ReadProperties(TPersistentComponent& component, const TDfmObject& object) {
    for (const TDfmProperty& property : object.properties) {
        const AnsiString name(property.name);
        try {
            component.ReadProperty(name, property.value, *this);
        } catch (const EReadError& error) {
            const std::string& message = error.Message().Bytes();
            if (message.rfind("Error reading ", 0) == 0) throw;
            const std::string who = object.name.empty() ? object.className : object.name;
            throw EReadError(AnsiString("Error reading " + who + "." + property.name + ": ") +
                             error.Message());
        }
    }
}

struct TForm::LayoutRead {
    std::vector<TPersistentComponent*> created;
    std::set<std::string> names;
};

void TForm::ReadChild(const TDfmObject& object, TPersistentComponent& enclosing, LayoutRead& read) {
    TComponent* component = CreateComponent(object.className, this);
    auto* persistent = dynamic_cast<TPersistentComponent*>(component);
    if (!persistent) {
        delete component;
        throw EReadError(AnsiString("Class " + object.className + " cannot be read"));
    }
    persistent->SetLoading(true);
    read.created.push_back(persistent);
    if (!object.name.empty()) {
        if (!read.names.insert(object.name).second)
            throw EReadError(AnsiString("A component named " + object.name + " already exists"));
        persistent->SetName(AnsiString(object.name));
        if (const auto field = fields_.find(object.name); field != fields_.end())
            field->second(persistent);
    }
    if (auto* control = dynamic_cast<TControl*>(persistent)) {
        auto* parent = dynamic_cast<TWinControl*>(&enclosing);
        if (!parent)
            throw EReadError(AnsiString("Control " + object.name + " has no parent window"));
        control->SetParent(parent);
    }
    ReadProperties(*persistent, object);
    for (const TDfmObject& child : object.children) ReadChild(child, *persistent, read);
}

void TForm::ReadLayout(std::string_view dfm) {
    const TDfmObject root = ParseDfm(dfm);
    LayoutRead read;
    std::vector<TPersistentComponent*>& created = read.created;
    for (int i = 0; i < ComponentCount(); ++i) read.names.insert(Components(i)->Name().Bytes());
    // However the reading ends, no component is left believing it is still being read.
    struct LoadingScope {
        TForm& form;
        std::vector<TPersistentComponent*>& created;
        ~LoadingScope() {
            for (TPersistentComponent* component : created) component->SetLoading(false);
            form.SetLoading(false);
        }
    } scope{*this, created};
    SetLoading(true);
    if (!root.name.empty()) SetName(AnsiString(root.name));
    ReadProperties(*this, root);
    for (const TDfmObject& child : root.children) ReadChild(child, *this, read);
    for (TPersistentComponent* component : created) component->Loaded();
    for (TPersistentComponent* component : created) component->SetLoading(false);
    SetLoading(false);
    UpdateTabOrder();
    if (!activeControl_.empty()) {
        for (TPersistentComponent* component : created)
            if (component->Name().Bytes() == activeControl_)
                if (auto* control = dynamic_cast<TControl*>(component);
                    control && control->Widget())
                    control->Widget()->setFocus();
    }
    if (showWhenRead_) Show();
}

// --- TApplication ------------------------------------------------------------------------

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

bool ConnectUnix(const std::string& path, bool abstract) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // cannot tell; let the toolkit try
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) {
        ::close(fd);
        return true;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

// Whether a local X display (":0", ":99.0", "unix:1") has a server listening. A remote
// display cannot be checked this cheaply and is taken as reachable.
bool X11DisplayAnswers(const std::string& display) {
    std::string rest = display;
    if (rest.rfind("unix:", 0) == 0)
        rest = rest.substr(4);
    else if (rest.empty() || rest[0] != ':')
        return true;
    std::size_t i = 1;
    std::string number;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') number += rest[i++];
    if (number.empty()) return true;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return ConnectUnix(socket, false) || ConnectUnix(socket, true);
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"*wayland*"}, QDir::Files).isEmpty();
}

#endif

std::string ProgramName(char** argv) {
    if (argv && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        return slash ? slash + 1 : argv[0];
    }
    return "seriport";
}

// Without a display Qt prints a line about plugins and aborts with a core dump; say
// instead what is missing and how to get it.
void RequireDisplay(char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const std::string x11 = qEnvironmentVariable("DISPLAY").toStdString();
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::string reason;
    if (x11.empty() && !wayland)
        reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (!x11.empty() && !wayland && !X11DisplayAnswers(x11))
        reason = "no X server answers on DISPLAY=" + x11;
    else if (x11.empty() && wayland && !WaylandPluginInstalled())
        reason = "only WAYLAND_DISPLAY is set and Qt's Wayland plugin (qt6-wayland) is missing";
    if (reason.empty()) return;
    const std::string name = ProgramName(argv);
    std::fprintf(stderr,
                 "%s: no display to show the window on (%s).\n"
                 "Start it from a desktop session, or under a virtual X server:\n"
                 "    xvfb-run %s\n"
                 "or, to run it without any screen:\n"
                 "    QT_QPA_PLATFORM=offscreen %s\n",
                 name.c_str(), reason.c_str(), name.c_str(), name.c_str());
    std::exit(1);
#else
    (void)argv;
#endif
}

// Reading fontconfig's configuration takes about 10 ms, and the first label cannot be laid out
// without it; connecting to the display takes the toolkit as long and needs no fonts. So the
// configuration is read on a second thread while the toolkit starts, and joined before the
// first widget is made. fontconfig keeps one configuration for the process and installs it
// atomically, so the toolkit finds it read.
class FontConfigurationReader {
  public:
    FontConfigurationReader() {
#ifdef SERIPORT_HAVE_FONTCONFIG
        try {
            thread_ = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to spare: the toolkit reads the configuration when it needs it.
        }
#endif
    }
    ~FontConfigurationReader() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

void ReportUnshowable(const char* what) {
    std::fprintf(stderr, "%s\n", what);
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // Run() frees the forms and the QApplication as the program ends. Anything still here
    // now outlived main: Qt's own globals are being torn down around us, and deleting a
    // QApplication or a widget at this point crashes. The process is ending; its memory
    // and descriptors go back to the system either way.
    ForgetComponents();
    (void)qapp_.release();
}

void TApplication::Initialize(int& /*argc*/, char** argv) {
    if (initialized_) return;
    if (!QCoreApplication::instance()) {
        RequireDisplay(argv);
        static char fallbackName[] = "seriport";
        qtArgv_[0] = argv && argv[0] ? argv[0] : fallbackName;
        const FontConfigurationReader fonts;
        qapp_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
    }
    LoadToolkitTranslation();
    // Closing the main form ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window carries the program's MAINICON, when the program links one in; the
    // desktop matches the windows to the entry named after the executable.
    const QIcon icon(QStringLiteral(":/MAINICON.png"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    initialized_ = true;
}

void TApplication::LoadToolkitTranslation() {
    // The application object owns it, so it goes with the application, whoever made that
    // (a test makes its own and deletes it before main returns).
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_tr"), folder)) {
        // The window still works; only the toolkit's own words stay English.
        std::fprintf(stderr,
                     "%s: the toolkit's Turkish texts (%s/qtbase_tr.qm, Debian package "
                     "qt6-translations-l10n) are missing; its buttons and menus stay English\n",
                     ProgramName(qtArgv_[0] ? qtArgv_ : nullptr).c_str(),
                     folder.toLocal8Bit().constData());
        return;
    }
    QCoreApplication::installTranslator(translator.release());
}

int TApplication::Run() {
    if (!QCoreApplication::instance()) {
        ReportUnshowable("Application->Run() needs Application->Initialize() first");
        return 1;
    }
    if (terminated_ || !mainForm_) return 0;
    mainForm_->Show();
    running_ = true;
    const int status = terminated_ ? 0 : QApplication::exec();
    running_ = false;
    // The program ends here: the forms and the window system go now, while everything
    // they use still exists, not in the static destructors after main.
    DestroyComponents();
    qapp_.reset();
    return status;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Asking Qt to quit while no loop runs would make every later modal loop (a message
    // box) return at once; without a running loop, Run() sees terminated_ instead.
    if (running_) QCoreApplication::exit(0);
}

AnsiString TApplication::Title() const {
    if (titleSet_) return title_;
    // The platform's default: the executable's name without its extension.
    QString name;
    if (QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return FromQString(name);
}

void TApplication::AddForm(TForm* form) {
    if (!mainForm_) mainForm_ = form;
    form->DoCreate();
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
        return IDOK;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent && mainForm_ && mainForm_->Window()->isVisible()) parent = mainForm_->Window();
    QMessageBox box(parent);
    box.setWindowTitle(ToQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

void TApplication::ShowException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const AnsiString message = own ? own->Message() : Utf8ToAnsi(error.what());
    MessageBox(ReportText(message), Title(), MB_OK | MB_ICONERROR);
}

AnsiString TApplication::ReportText(const AnsiString& message) {
    if (message.IsEmpty()) return message;
    // Any letter of the code page counts, the Turkish ones included.
    const QChar last(codepage::ToWide(message.Code(message.Length())));
    const bool letterOrDigit = last.isLetter() || (last >= u'0' && last <= u'9');
    return letterOrDigit ? message + AnsiString::FromBytes(".") : message;
}

void CallEvent(const std::function<void()>& handler) {
    // Nothing may leave a handler into the Qt event loop: what escapes is reported and the
    // program goes on.
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            Application->ShowException(error);
        } catch (...) {
            Application->ShowException(Exception(AnsiString::FromBytes("Unknown error")));
        }
    } catch (const std::exception& error) {
        ReportUnshowable(error.what());
    } catch (...) {
        ReportUnshowable("An error could not be reported");
    }
}
