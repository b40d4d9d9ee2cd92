#include "platform/vcl/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <limits>
#include <string>

#include "platform/system/CodePage.h"
#include "platform/vcl/QtBridge.h"

namespace {

bool Is(const AnsiString& name, std::string_view what) {
    return name.Bytes() == what;
}

// The field holds 8-bit text: a character the code page has no byte for, or a NUL, which
// the system's edit control cannot hold, would be lost or changed on the way to the
// program. Text carrying one is refused as a whole, typed or pasted, rather than altered.
class CodePageValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() == 0 || !codepage::FromWide(c.unicode())) return Invalid;
        return Acceptable;
    }
};

// The items of a selection list: the 8-bit texts as given, shown through the code page.
class ComboItems : public TStrings {
  public:
    explicit ComboItems(QComboBox* combo) : combo_(combo) {}
    int Count() const override { return static_cast<int>(items_.size()); }
    AnsiString Strings(int index) const override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        return items_[static_cast<std::size_t>(index)];
    }
    int Add(AnsiString line) override {
        // A list starts with nothing selected, as the class library's does; Qt would select
        // the first item added.
        const int selected = combo_->currentIndex();
        combo_->addItem(ToQString(line));
        items_.push_back(std::move(line));
        if (selected < 0) combo_->setCurrentIndex(-1);
        return Count() - 1;
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        items_.erase(items_.begin() + index);
        combo_->removeItem(index);
    }
    void Clear() override {
        items_.clear();
        combo_->clear();
    }

  private:
    QComboBox* combo_;
    std::vector<AnsiString> items_;
};

}  // namespace

// --- TLabel ------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner), label_(new QLabel(NewWidgetParent())) {
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(label_);
}

void TLabel::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    label_->setText(ToQString(caption));
}

void TLabel::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Caption")) {
        SetCaption(value.AsString());
    } else if (Is(name, "AutoSize")) {
        autoSize_ = value.AsBoolean();  // the layout's size is kept all the same
    } else if (Is(name, "Transparent")) {
        value.AsBoolean();  // labels draw no background
    } else if (Is(name, "WordWrap")) {
        label_->setWordWrap(value.AsBoolean());
    } else if (Is(name, "Alignment")) {
        const Qt::Alignment horizontal =
            value.AsIdentifierOf<Qt::Alignment>({{"taLeftJustify", Qt::AlignLeft},
                                                 {"taRightJustify", Qt::AlignRight},
                                                 {"taCenter", Qt::AlignHCenter}});
        label_->setAlignment(horizontal | Qt::AlignTop);
    } else {
        TControl::ReadProperty(name, value, reader);
    }
}

bool TLabel::SizedText(AnsiString& text) const {
    if (!IsSizedCaption(caption_, autoSize_, label_->wordWrap())) return false;
    text = caption_;
    return true;
}

bool TLabel::IsSizedCaption(const AnsiString& caption, bool autoSize, bool wordWrap) {
    // A caption with '&' is drawn without it where the class library underlines the next
    // letter; its width says nothing certain about the text as drawn here.
    const std::string& bytes = caption.Bytes();
    return autoSize && !wordWrap && !bytes.empty() &&
           bytes.find_first_of("&\r\n") == std::string::npos;
}

// --- TButton -----------------------------------------------------------------------------

namespace {

// The system's push button is pressed by Enter, as by Space, while it has the focus. Qt's
// does that only as an auto-default button, which would also make it the default of a dialog
// and press it on Enter in an edit field.
class PushButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QPushButton::keyPressEvent(event);
    }
};

}  // namespace

TButton::TButton(TComponent* owner)
    : TWinControl(owner), button_(new PushButton(NewWidgetParent())) {
    button_->setAutoDefault(false);
    AttachWidget(button_);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (!Loading()) CallEvent(OnClick, this);
    });
}

void TButton::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    button_->setText(ToQString(caption));
}

void TButton::Click() {
    CallEvent(OnClick, this);
}

void TButton::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Caption"))
        SetCaption(value.AsString());
    else if (Is(name, "OnClick"))
        OnClick = reader.NotifyMethod(value);
    else if (Is(name, "Default"))
        button_->setDefault(value.AsBoolean());
    else if (Is(name, "Cancel"))
        value.AsBoolean();
    else if (Is(name, "ModalResult"))
        value.AsInteger();
    else if (Is(name, "Kind") || Is(name, "Layout"))
        value.AsIdentifier();  // a bitmap button's picture and its place; ours carry none
    else if (Is(name, "Glyph.Data"))
        value.AsBinary();
    else if (Is(name, "NumGlyphs"))
        value.AsInteger();
    else
        TWinControl::ReadProperty(name, value, reader);
}

// --- TEdit -------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TWinControl(owner), edit_(new QLineEdit(NewWidgetParent())) {
    // The system's edit field has no length limit of its own; Qt's stops at 32767.
    edit_->setMaxLength(std::numeric_limits<int>::max());
    edit_->setValidator(new CodePageValidator(edit_));
    AttachWidget(edit_);
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] {
        if (!Loading()) CallEvent(OnChange, this);
    });
}

AnsiString TEdit::Text() const {
    return FromQString(edit_->text());
}

void TEdit::SetText(const AnsiString& text) {
    const std::string& bytes = text.Bytes();
    const std::size_t nul = bytes.find('\0');
    edit_->setText(ToQString(nul == std::string::npos ? text : AnsiString(bytes.substr(0, nul))));
}

void TEdit::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Text")) {
        SetText(value.AsString());
    } else if (Is(name, "OnChange")) {
        OnChange = reader.NotifyMethod(value);
    } else if (Is(name, "MaxLength")) {
        const int length = value.AsInteger(0, std::numeric_limits<int>::max());
        edit_->setMaxLength(length == 0 ? std::numeric_limits<int>::max() : length);
    } else if (Is(name, "ReadOnly")) {
        edit_->setReadOnly(value.AsBoolean());
    } else if (Is(name, "AutoSize") || Is(name, "AutoSelect")) {
        value.AsBoolean();
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}

// --- TComboBox ---------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner),
      combo_(new QComboBox(NewWidgetParent())),
      items_(std::make_unique<ComboItems>(combo_)) {
    // csDropDown, the class library's default. One made while its owner reads a layout takes
    // its style from there once all is read: an editable list builds an edit field, with its
    // own style, font and validator, that a csDropDownList list would only throw away.
    const auto* reading = dynamic_cast<const TPersistentComponent*>(owner);
    if (reading && reading->Loading())
        stylePending_ = true;
    else
        ApplyStyle();
    AttachWidget(combo_);
    // `activated` is the user's pick (mouse, keys, wheel); a selection made from code
    // raises nothing, as the handlers expect.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this] {
        if (!Loading()) CallEvent(OnChange, this);
    });
}

TComboBox::~TComboBox() = default;

void TComboBox::ApplyStyle() {
    stylePending_ = false;
    const int selected = combo_->currentIndex();
    combo_->setEditable(style_ != TComboBoxStyle::csDropDownList);
    if (combo_->isEditable() && !combo_->lineEdit()->validator())
        combo_->lineEdit()->setValidator(new CodePageValidator(combo_->lineEdit()));
    combo_->setCurrentIndex(selected);
}

void TComboBox::Loaded() {
    if (stylePending_) ApplyStyle();
    TWinControl::Loaded();
}

TStrings& TComboBox::Items() {
    return *items_;
}

int TComboBox::ItemIndex() const {
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
    // Like the system's list, an index outside the items selects nothing.
    combo_->setCurrentIndex(index >= 0 && index < items_->Count() ? index : -1);
}

AnsiString TComboBox::Text() const {
    if (combo_->isEditable()) return FromQString(combo_->currentText());
    const int index = combo_->currentIndex();
    return index < 0 ? AnsiString() : items_->Strings(index);
}

void TComboBox::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Items.Strings")) {
        for (const AnsiString& item : value.AsList()) items_->Add(item);
    } else if (Is(name, "Style")) {
        style_ = value.AsIdentifierOf<TComboBoxStyle>(
            {{"csDropDownList", TComboBoxStyle::csDropDownList},
             {"csDropDown", TComboBoxStyle::csDropDown},
             {"csSimple", TComboBoxStyle::csSimple}});
        ApplyStyle();
    } else if (Is(name, "OnChange")) {
        OnChange = reader.NotifyMethod(value);
    } else if (Is(name, "ItemIndex")) {
        SetItemIndex(value.AsInteger());
    } else if (Is(name, "Text")) {
        if (stylePending_) ApplyStyle();
        if (combo_->isEditable()) combo_->setEditText(ToQString(value.AsString()));
    } else if (Is(name, "ItemHeight")) {
        value.AsInteger();  // the rows take the height of the font
    } else if (Is(name, "DropDownCount")) {
        combo_->setMaxVisibleItems(value.AsInteger(1, std::numeric_limits<int>::max()));
    } else if (Is(name, "Sorted")) {
        if (value.AsBoolean()) PropertyValueError();  // sorted lists are not supported
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}

// --- TCheckBox ---------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner)
    : TWinControl(owner), check_(new QCheckBox(NewWidgetParent())) {
    AttachWidget(check_);
    // Every change of state, the user's or the program's, as the class library raises it.
    QObject::connect(check_, &QCheckBox::toggled, check_, [this] {
        if (!Loading()) CallEvent(OnClick, this);
    });
}

void TCheckBox::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    check_->setText(ToQString(caption));
}

bool TCheckBox::Checked() const {
    return check_->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
    check_->setChecked(checked);
}

void TCheckBox::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (Is(name, "Caption")) {
        SetCaption(value.AsString());
    } else if (Is(name, "Checked")) {
        SetChecked(value.AsBoolean());
    } else if (Is(name, "State")) {
        SetChecked(value.AsIdentifierOf<bool>({{"cbChecked", true}, {"cbUnchecked", false}}));
    } else if (Is(name, "OnClick")) {
        OnClick = reader.NotifyMethod(value);
    } else if (Is(name, "Alignment")) {
        // taLeftJustify puts the box after the text.
        const bool boxAfter =
            value.AsIdentifierOf<bool>({{"taLeftJustify", true}, {"taRightJustify", false}});
        if (boxAfter) check_->setLayoutDirection(Qt::RightToLeft);
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}
