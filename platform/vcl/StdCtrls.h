// The standard controls. Their events follow the class library:
//   TButton::OnClick   the user's click or keyboard activation, and Click() from code;
//   TEdit::OnChange    every change of the text, typed or set from code (also nested);
//   TComboBox::OnChange only the user picking an item; setting ItemIndex from code is silent;
//   TCheckBox::OnClick every change of the check state, by the user or from code.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "Controls.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QComboBox;
class QCheckBox;
class TLogModel;
class LogView;

class TLabel : public TControl {
  public:
    explicit TLabel(TComponent* owner);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;
    // An auto-sized label on one line is as wide as its caption.
    bool SizedText(AnsiString& text) const override;
    // Whether a label with this caption, AutoSize and WordWrap is as wide as its caption.
    static bool IsSizedCaption(const AnsiString& caption, bool autoSize, bool wordWrap);

  private:
    QLabel* label_;
    AnsiString caption_;
    bool autoSize_ = true;
};

class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* owner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    // Raises OnClick as a user's click would.
    void Click();
    TNotifyEvent OnClick;
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  protected:
    QPushButton* button_;

  private:
    AnsiString caption_;
};

// A single-line edit field of 8-bit text. It accepts only characters the code page can
// hold, and, like the system's edit control, it cannot hold a NUL: text set from code ends
// at the first NUL.
class TEdit : public TWinControl {
  public:
    explicit TEdit(TComponent* owner);
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    TNotifyEvent OnChange;
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  private:
    QLineEdit* edit_;
};

// A list of 8-bit lines over a model that stores the lines' bytes and when each came. Adding
// a line, deleting the first and selecting the last cost O(1) however long the list is.
// Control characters are drawn as visible symbols, so a line stays one line and nothing in
// it is hidden. A line's tooltip shows when it came and its bytes; Ctrl+C copies the
// selected line as text, and the context menu copies and saves (LogActions.h).
class TListBox : public TWinControl {
  public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;
    TStrings& Items();
    // -1 when nothing is selected. Setting it selects the line and brings it into view;
    // the view draws it on the event loop's next turn, or within a frame while lines keep
    // coming; the index is right at once.
    int ItemIndex() const;
    void SetItemIndex(int index);
    int ItemHeight() const;
    // Where a line's own bytes begin, for the tooltip's dump, the hexadecimal copy and the
    // raw save: the program knows how it builds its lines. Unset, all of a line.
    void SetLineDataStart(std::function<std::size_t(std::string_view line)> start);
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  private:
    std::unique_ptr<TLogModel> model_;
    std::unique_ptr<TStrings> items_;
    LogView* view_;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
  public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's text; empty when nothing is selected.
    AnsiString Text() const;
    TComboBoxStyle Style() const { return style_; }
    TNotifyEvent OnChange;
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;
    void Loaded() override;

  private:
    // Makes the list editable or not, as style_ says.
    void ApplyStyle();

    QComboBox* combo_;
    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    bool stylePending_ = false;
};

class TCheckBox : public TWinControl {
  public:
    explicit TCheckBox(TComponent* owner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  private:
    QCheckBox* check_;
    AnsiString caption_;
};
