#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/CodePage.h"
#include "platform/vcl/Display.h"
#include "platform/vcl/FontConfigReader.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/SessionBus.h"

namespace {

TApplication theApplication;

std::string ProgramName(char** argv) {
    if (argv && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        return slash ? slash + 1 : argv[0];
    }
    return "seriport";
}

// MAINICON as plain RGBA pixels (":/MAINICON.rgba", a square, 4 bytes a pixel, row by row)
// where the program carries them, else as an image file (":/MAINICON.png"). The pixels need
// no image decoder: the first image read loads the toolkit's image format plugins, and the
// window cannot be shown before its icon is there.
QIcon ProgramIcon() {
    QFile pixels(QStringLiteral(":/MAINICON.rgba"));
    if (pixels.open(QIODevice::ReadOnly)) {
        const QByteArray rgba = pixels.readAll();
        const int side = static_cast<int>(std::lround(std::sqrt(rgba.size() / 4.0)));
        if (side > 0 && static_cast<qsizetype>(side) * side * 4 == rgba.size()) {
            QImage image(side, side, QImage::Format_RGBA8888);
            for (int y = 0; y < side; ++y)
                std::memcpy(image.scanLine(y), rgba.constData() + y * side * 4,
                            static_cast<std::size_t>(side) * 4);
            return QIcon(QPixmap::fromImage(std::move(image)));
        }
    }
    return QIcon(QStringLiteral(":/MAINICON.png"));
}

}  // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() : TComponent(nullptr) {
    SetErrorReport([](const std::exception& error) { Application->ShowException(error); });
}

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
        RequireDisplay(ProgramName(argv));
        static char fallbackName[] = "seriport";
        qtArgv_[0] = argv && argv[0] ? argv[0] : fallbackName;
        const TFontConfigReader fonts;
        qapp_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
        sessionBus_ = std::make_unique<TSessionBusConnector>();
    }
    LoadToolkitTranslation();
    // Closing the main form ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window carries the program's MAINICON, when the program links one in; the
    // desktop matches the windows to the entry named after the executable.
    const QIcon icon = ProgramIcon();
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
        std::fprintf(stderr, "Application->Run() needs Application->Initialize() first\n");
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
    sessionBus_.reset();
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
    QWidget* parent = QCoreApplication::instance() ? QApplication::activeWindow() : nullptr;
    if (!parent && mainForm_ && mainForm_->Window()->isVisible()) parent = mainForm_->Window();
    return ShowMessageBox(text, caption, flags, parent);
}

void TApplication::ShowException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const AnsiString message = own ? own->Message() : Utf8ToAnsi(error.what());
    MessageBox(ReportText(message), Title(), MB_OK | MB_ICONERROR);
}
