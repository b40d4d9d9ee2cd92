// Visible controls: a position in the parent's client area (left, top, width, height in
// pixels at 96 dpi), anchors, tab order, font, hint. Each control is a Qt widget underneath;
// the widget is created by the concrete control and owned by it.
#pragma once

#include <cstdint>

#include "Classes.h"
#include "Graphics.h"
#include "Streaming.h"

class QWidget;

enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;

class TWinControl;

class TControl : public TPersistentComponent {
  public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }

    // The background; a control whose colour was never set takes its parent's or its
    // kind's usual one.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    const AnsiString& Hint() const { return hint_; }
    void SetHint(const AnsiString& hint);
    // Raised when the hint is about to show (the pointer rests on the control), before it is
    // read: a handler that sets the hint shows what holds right now, and nothing is computed
    // while no one looks.
    void SetOnHintShow(TNotifyEvent handler);

    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    // The widget behind the control; null for a control that draws nothing at run time.
    QWidget* Widget() const { return widget_; }

    // Where a widget made now is to go: set by a layout's reader while it creates a control
    // on a parent, null otherwise. A widget made on its parent starts with the font it will
    // keep; one moved there afterwards takes it as a change, and some widgets build parts
    // of themselves again for it (a combo box its drop-down list, an edit field its text).
    static QWidget* NewWidgetParent() { return newWidgetParent_; }
    static void SetNewWidgetParent(QWidget* parent) { newWidgetParent_ = parent; }

    // Applies a font property of a layout (Font.Name, Font.Height, ...) to `font`; false if
    // `name` is none of them.
    static bool ReadFontProperty(const AnsiString& name, const TDfmValue& value, TFont& font);

    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;
    // Gives the widget the font the layout set; while a layout is read, fonts wait for this.
    void Loaded() override;

    // The text whose width in the control's font is the control's width in the layout, if
    // there is one (an auto-sized label's caption); false otherwise.
    virtual bool SizedText(AnsiString& text) const {
        (void)text;
        return false;
    }

    // Keeps the anchored distances when the parent's client area changes size.
    void ParentResized(int clientWidth, int clientHeight);

  protected:
    // Concrete controls hand over their widget here once, right after creating it; the
    // control deletes it unless it is detached first.
    void AttachWidget(QWidget* widget);
    void DetachWidget() { widget_ = nullptr; }
    // Takes note of where the widget already is (a window the user moved or resized).
    void StoreBounds(int left, int top, int width, int height) {
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
    }
    virtual void FontChanged();
    // Gives the widget now the font that waits for the end of the layout; false if none
    // waits.
    bool ApplyPendingFont() {
        if (!fontPending_) return false;
        ApplyFont();
        return true;
    }
    // Puts the widget where Left/Top/Width/Height say.
    virtual void ApplyGeometry();
    // Whether the widget is a window of its own; a control's widget is shown only inside
    // its parent, or it would pop up as a window.
    virtual bool IsWindow() const { return false; }

  private:
    void RememberAnchorDistances();
    void InheritFont(const TFont& font);
    void ApplyFont();
    void ApplyPalette();

    QWidget* widget_ = nullptr;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAnchors anchors_ = akLeft | akTop;
    // Distances to the right and bottom edges of the parent, kept for anchoring.
    int rightGap_ = 0, bottomGap_ = 0;
    TFont font_;
    bool parentFont_ = true;
    bool fontPending_ = false;
    TColor color_ = clWindow;
    bool colorSet_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    AnsiString hint_;
    TNotifyEvent onHintShow_;
    class HintWatcher;
    HintWatcher* hintWatcher_ = nullptr;
    static inline QWidget* newWidgetParent_ = nullptr;
};

// A control that can hold the focus, with its place in the tab order of its parent.
class TWinControl : public TControl {
  public:
    using TControl::TControl;
    ~TWinControl() override;

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool stop);

    int ClientWidth() const;
    int ClientHeight() const;

    // The controls placed on this one, in the order they were placed.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  protected:
    // Chains the children's widgets in tab order; called after a layout has been read.
    void UpdateTabOrder();
    // Tells every child of the new client size.
    void ClientResized();

  private:
    friend class TControl;
    void ApplyTabStop();

    std::vector<TControl*> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = true;
};
