#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/vcl/QtBridge.h"

namespace {

bool Is(const AnsiString& name, std::string_view what) {
    return name.Bytes() == what;
}

TColor ColorValue(const TDfmValue& value) {
    if (value.kind == TDfmValue::Kind::Integer) return value.AsInteger();
    TColor color = 0;
    if (!IdentToColor(value.AsIdentifier(), color)) PropertyValueError();
    return color;
}

}  // namespace

// --- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TPersistentComponent(owner) {}

TControl::~TControl() {
    SetParent(nullptr);
    delete widget_;
}

// Asks the control's handler for its hint whenever the widget is about to show its tooltip.
class TControl::HintWatcher final : public QObject {
  public:
    explicit HintWatcher(TControl& control) : QObject(control.widget_), control_(control) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) CallEvent(control_.onHintShow_, &control_);
        return false;
    }

  private:
    TControl& control_;
};

void TControl::AttachWidget(QWidget* widget) {
    widget_ = widget;
    ApplyGeometry();
    if (onHintShow_) SetOnHintShow(onHintShow_);
}

void TControl::SetOnHintShow(TNotifyEvent handler) {
    onHintShow_ = std::move(handler);
    if (!widget_ || hintWatcher_) return;
    // Owned by the widget, it goes with it.
    hintWatcher_ = new HintWatcher(*this);
    widget_->installEventFilter(hintWatcher_);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    RememberAnchorDistances();
    ApplyGeometry();
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->ClientResized();
}

void TControl::ApplyGeometry() {
    if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    RememberAnchorDistances();
}

void TControl::RememberAnchorDistances() {
    if (!parent_) return;
    rightGap_ = parent_->ClientWidth() - (left_ + width_);
    bottomGap_ = parent_->ClientHeight() - (top_ + height_);
}

void TControl::ParentResized(int clientWidth, int clientHeight) {
    // The distances kept are the ones the layout gave, never the clamped results, so a
    // window shrunk below a control's size and grown again puts it back exactly.
    if (anchors_ & akRight) {
        if (anchors_ & akLeft)
            width_ = std::max(0, clientWidth - left_ - rightGap_);
        else
            left_ = clientWidth - rightGap_ - width_;
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop)
            height_ = std::max(0, clientHeight - top_ - bottomGap_);
        else
            top_ = clientHeight - bottomGap_ - height_;
    }
    ApplyGeometry();
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->ClientResized();
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    FontChanged();
}

void TControl::InheritFont(const TFont& font) {
    font_ = font;
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* child : self->controls_)
            if (child->parentFont_) child->InheritFont(font);
}

void TControl::FontChanged() {
    // A layout may set a font's name, height, colour and style one by one, and the fit of a
    // missing face is known only once the whole layout is read (FitDialogFaces).
    if (Loading()) {
        fontPending_ = true;
        return;
    }
    ApplyFont();
}

void TControl::Loaded() {
    if (fontPending_) ApplyFont();
    TPersistentComponent::Loaded();
}

void TControl::ApplyFont() {
    fontPending_ = false;
    if (widget_) {
        // A control that takes its parent's font leaves the widget to inherit it, so a
        // later change of the parent's font reaches it too.
        widget_->setFont(parentFont_ && !IsWindow() ? QFont() : ToQFont(font_));
        ApplyPalette();
    }
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* child : self->controls_)
            if (child->parentFont_) child->InheritFont(font_);
}

void TControl::SetColor(TColor color) {
    color_ = color;
    colorSet_ = true;
    ApplyPalette();
}

void TControl::ApplyPalette() {
    if (!widget_) return;
    QPalette palette;  // no role set: everything comes from the parent
    palette.setResolveMask(0);
    if ((!parentFont_ || IsWindow()) && font_.Color != clWindowText) {
        const QColor text = ToQColor(font_.Color);
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, text);
    }
    if (colorSet_) {
        const QColor background = ToQColor(color_);
        palette.setColor(QPalette::Window, background);
        // A window's colour is the background of the controls on it, not of their fields.
        if (!IsWindow()) palette.setColor(QPalette::Base, background);
    }
    widget_->setPalette(palette);
}

void TControl::SetHint(const AnsiString& hint) {
    hint_ = hint;
    if (widget_) widget_->setToolTip(ToQString(hint));
}

bool TControl::Visible() const {
    return visible_;
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (widget_ && (parent_ || IsWindow())) widget_->setVisible(visible);
}

bool TControl::Enabled() const {
    return enabled_;
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
    if (widget_) {
        QWidget* const parentWidget = parent_ ? parent_->Widget() : nullptr;
        if (widget_->parentWidget() != parentWidget) widget_->setParent(parentWidget);
        ApplyGeometry();
        if (parent_) widget_->setVisible(visible_);
    }
    if (parent_ && parentFont_) {
        InheritFont(parent_->Font());
        if (widget_) ApplyPalette();
    }
    RememberAnchorDistances();
}

bool TControl::ReadFontProperty(const AnsiString& name, const TDfmValue& value, TFont& font) {
    if (Is(name, "Font.Name")) {
        font.Name = value.AsString();
    } else if (Is(name, "Font.Height")) {
        font.Height = value.AsInteger();
    } else if (Is(name, "Font.Size")) {
        // Points at 96 pixels per inch, as the layout is made for.
        const int points = value.AsInteger(-1000, 1000);
        font.Height = -(points * 96 + 36) / 72;
    } else if (Is(name, "Font.Color")) {
        font.Color = ColorValue(value);
    } else if (Is(name, "Font.Style")) {
        font.Style = value.AsSetOf<std::uint8_t>({{"fsBold", fsBold},
                                                  {"fsItalic", fsItalic},
                                                  {"fsUnderline", fsUnderline},
                                                  {"fsStrikeOut", fsStrikeOut}});
    } else {
        return false;
    }
    return true;
}

void TControl::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Left")) {
        SetBounds(value.AsInteger(), top_, width_, height_);
    } else if (Is(name, "Top")) {
        SetBounds(left_, value.AsInteger(), width_, height_);
    } else if (Is(name, "Width")) {
        SetBounds(left_, top_, value.AsInteger(), height_);
    } else if (Is(name, "Height")) {
        SetBounds(left_, top_, width_, value.AsInteger());
    } else if (Is(name, "Anchors")) {
        SetAnchors(value.AsSetOf<TAnchors>(
            {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}}));
    } else if (TFont font = font_; ReadFontProperty(name, value, font)) {
        SetFont(font);
    } else if (Is(name, "Font.Charset")) {
        // The code page is the system's whatever the layout says; the value is checked only.
        if (value.kind != TDfmValue::Kind::Integer) value.AsIdentifier();
    } else if (Is(name, "ParentFont")) {
        if (value.AsBoolean()) {
            parentFont_ = true;
            if (parent_) font_ = parent_->Font();
            FontChanged();
        } else {
            SetFont(font_);
        }
    } else if (Is(name, "Color")) {
        SetColor(ColorValue(value));
    } else if (Is(name, "ParentColor")) {
        if (value.AsBoolean()) {
            colorSet_ = false;
            ApplyPalette();
        }
    } else if (Is(name, "Hint")) {
        SetHint(value.AsString());
    } else if (Is(name, "ShowHint") || Is(name, "ParentShowHint")) {
        value.AsBoolean();  // the hint is shown whenever there is one
    } else if (Is(name, "Visible")) {
        SetVisible(value.AsBoolean());
    } else if (Is(name, "Enabled")) {
        SetEnabled(value.AsBoolean());
    } else if (Is(name, "Tag")) {
        value.AsInteger();
    } else {
        TPersistentComponent::ReadProperty(name, value, reader);
    }
}

// --- TWinControl ------------------------------------------------------------------------

TWinControl::~TWinControl() {
    // Qt deletes a widget's children with it; the controls on this one own their widgets
    // and delete them themselves, so they leave first.
    while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

void TWinControl::SetTabOrder(int order) {
    tabOrder_ = order;
    if (Parent() && !Loading()) Parent()->UpdateTabOrder();
}

void TWinControl::SetTabStop(bool stop) {
    tabStop_ = stop;
    ApplyTabStop();
}

void TWinControl::ApplyTabStop() {
    QWidget* widget = Widget();
    if (!widget || IsWindow()) return;
    // A control out of the tab order still takes the focus when clicked.
    if (!tabStop_)
        widget->setFocusPolicy(Qt::ClickFocus);
    else if (widget->focusPolicy() == Qt::ClickFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

int TWinControl::ClientWidth() const {
    return Widget() ? Widget()->width() : Width();
}

int TWinControl::ClientHeight() const {
    return Widget() ? Widget()->height() : Height();
}

void TWinControl::UpdateTabOrder() {
    std::vector<TWinControl*> chain;
    for (TControl* control : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(control); win && win->Widget())
            chain.push_back(win);
    // Controls without a tab order keep their place after those that have one.
    std::stable_sort(chain.begin(), chain.end(), [](TWinControl* a, TWinControl* b) {
        const int ka = a->tabOrder_ < 0 ? INT_MAX : a->tabOrder_;
        const int kb = b->tabOrder_ < 0 ? INT_MAX : b->tabOrder_;
        return ka < kb;
    });
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
    for (TWinControl* win : chain) {
        win->ApplyTabStop();
        win->UpdateTabOrder();
    }
}

void TWinControl::ClientResized() {
    const int width = ClientWidth();
    const int height = ClientHeight();
    for (TControl* control : controls_) control->ParentResized(width, height);
}

void TWinControl::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "TabOrder"))
        SetTabOrder(value.AsInteger());
    else if (Is(name, "TabStop"))
        SetTabStop(value.AsBoolean());
    else
        TControl::ReadProperty(name, value, reader);
}
