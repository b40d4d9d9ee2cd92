#include "platform/vcl/Forms.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The frame of the window the layouts were made with: 4 pixels each side, 23 for the caption.
// Used only when a layout gives the outer size without the client size.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;

// The texts a layout sizes in their font, read from the layout itself as the labels will
// read them, so that the fit of a stand-in face, and with it every font, is known before the
// first control is made (controls made in their final font build nothing for another).
void LayoutSizedTexts(const TDfmObject& object, const TFont& enclosingFont,
                      std::vector<TSizedText>& texts) {
    for (const TDfmObject& child : object.children) {
        TFont font = enclosingFont;
        AnsiString caption;
        int width = 0;
        bool autoSize = true;
        bool wordWrap = false;
        for (const TDfmProperty& property : child.properties) {
            const std::string& name = property.name;
            const TDfmValue& value = property.value;
            if (TControl::ReadFontProperty(AnsiString(name), value, font)) continue;
            if (name == "ParentFont") {
                if (value.AsBoolean()) font = enclosingFont;
            } else if (name == "Caption") {
                caption = value.AsString();
            } else if (name == "Width") {
                width = std::max(0, value.AsInteger());
            } else if (name == "AutoSize") {
                autoSize = value.AsBoolean();
            } else if (name == "WordWrap") {
                wordWrap = value.AsBoolean();
            }
        }
        if (child.className == "TLabel" && TLabel::IsSizedCaption(caption, autoSize, wordWrap))
            texts.push_back({std::move(caption), width, font});
        LayoutSizedTexts(child, font, texts);
    }
}

bool SameTexts(const std::vector<TSizedText>& a, const std::vector<TSizedText>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TSizedText& x, const TSizedText& y) {
                          return x.text == y.text && x.width == y.width && x.font == y.font;
                      });
}

}  // namespace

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
        SetPosition(value.AsIdentifierOf<TPosition>({
            {"poDesigned", TPosition::poDesigned},
            {"poDefault", TPosition::poDefault},
            {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
            {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
            {"poScreenCenter", TPosition::poScreenCenter},
            {"poDesktopCenter", TPosition::poDesktopCenter},
            {"poMainFormCenter", TPosition::poMainFormCenter},
            {"poOwnerFormCenter", TPosition::poOwnerFormCenter},
        }));
    } else if (n == "BorderStyle") {
        fixedSize_ = value.AsIdentifierOf<bool>({{"bsSingle", true},
                                                 {"bsDialog", true},
                                                 {"bsToolWindow", true},
                                                 {"bsSizeable", false},
                                                 {"bsSizeToolWin", false}});
    } else if (n == "WindowState") {
        maximized_ = value.AsIdentifierOf<bool>(
            {{"wsNormal", false}, {"wsMaximized", true}, {"wsMinimized", false}});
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

void TForm::ReadLayout(std::string_view dfm) {
    const TDfmObject root = ParseDfm(dfm);
    std::vector<TPersistentComponent*> created;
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
    // The texts the layout sized in its font tell how wide a stand-in face may be. Read
    // from the layout, they fit the faces before the first control is made, and the form
    // takes its font then.
    std::vector<TSizedText> expected;
    bool fontApplied = false;
    reader_.Read(root, *this, created, [&] {
        try {
            LayoutSizedTexts(root, Font(), expected);
        } catch (const EReadError&) {
            expected.clear();  // reading the controls says what is wrong
        }
        if (expected.empty()) return;
        FitDialogFaces(expected);
        fontApplied = ApplyPendingFont();
    });
    // The controls as read have the last word; where they sized other texts the fonts wait
    // for their fit until everything is read.
    std::vector<TSizedText> sized;
    for (TPersistentComponent* component : created) {
        const auto* control = dynamic_cast<const TControl*>(component);
        AnsiString text;
        if (control && control->SizedText(text))
            sized.push_back({std::move(text), control->Width(), control->Font()});
    }
    if (!SameTexts(sized, expected)) {
        FitDialogFaces(sized);
        if (fontApplied) FontChanged();
    }
    Loaded();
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
