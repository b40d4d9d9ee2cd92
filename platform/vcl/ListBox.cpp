/*
 * Backs a list box with a log model: the model holds the lines, a LogView draws them and
 * LogActions is attached to the view. LogItems adapts the model to TStrings, so Items() reads and
 * changes the model directly with no copy of its own. The constructor installs the accessibility
 * factory before the view is made. ReadProperty accepts layout properties only where they suit the
 * model.
 */
#include <climits>
#include <new>
#include <string>

#include "platform/vcl/LogAccessible.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Holds only a reference to the model, so it must not outlive it.
class LogItems : public TStrings {
  public:
    explicit LogItems(TLogModel& model) : model_(model) {}

    int Count() const override { return model_.Count(); }
    AnsiString Strings(int index) const override {
        // Valid indices run from 0 to Count() - 1, so in a log of 5 lines, index 5 goes to
        // ListIndexError.
        if (index < 0 || index >= Count()) ListIndexError(index);
        return AnsiString(model_.Line(index));
    }
    int Add(AnsiString line) override {
        // Add returns the new line's index as an int, so a log already holding INT_MAX lines
        // refuses another line rather than return an index that overflows.
        if (Count() == INT_MAX) NoRoom();
        // Running out of memory while appending gives the same EOutOfResources as a full log.
        try {
            model_.Append(std::move(line.Bytes()));
        } catch (const std::bad_alloc&) {
            NoRoom();
        }
        // The line goes at the end, so its index is the new count less one: 3 lines before, 4
        // after, index 3.
        return Count() - 1;
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        model_.Remove(index);
    }
    void Clear() override { model_.Clear(); }

  private:
    [[noreturn]] static void NoRoom() {
        throw EOutOfResources(AnsiString::FromBytes("Unable to insert a line"));
    }

    TLogModel& model_;
};

}  // namespace

// --- TListBox ----------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner) : TWinControl(owner), model_(std::make_unique<TLogModel>()) {
    items_ = std::make_unique<LogItems>(*model_);
    logaccess::InstallFactory();
    view_ = new LogView(*model_);
    new LogActions(*model_, *view_);  // the view's child
    AttachWidget(view_);
}

TListBox::~TListBox() = default;

TStrings& TListBox::Items() {
    return *items_;
}

int TListBox::ItemHeight() const {
    return model_->ItemHeight();
}

int TListBox::ItemIndex() const {
    return view_->SelectedRow();
}

void TListBox::SetItemIndex(int index) {
    // Like the system's list, an index outside the lines selects nothing.
    view_->SelectRow(index, true);
}

void TListBox::SetLineDataStart(std::function<std::size_t(std::string_view line)> start) {
    model_->SetDataStart(std::move(start));
}

void TListBox::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    const std::string& n = name.Bytes();
    if (n == "ItemHeight") {
        // The item height is read with AsInteger bounded to 1..1000.
        model_->SetItemHeight(value.AsInteger(1, 1000));
    } else if (n == "Items.Strings") {
        // Each layout line goes through Add, so the count and memory limits hold for lines from
        // the layout too.
        for (const AnsiString& line : value.AsList()) items_->Add(line);
    } else if (n == "Sorted" || n == "MultiSelect" || n == "ExtendedSelect") {
        // Sorted or multiple selection would break the O(1) log; they are not supported.
        if (value.AsBoolean() && n != "ExtendedSelect") PropertyValueError();
    } else if (n == "IntegralHeight") {
        // The value is read so that it is checked, but it changes nothing.
        value.AsBoolean();
    } else if (n == "Style") {
        // Only lbStandard passes; any other style identifier is a property value error.
        if (value.AsIdentifier() != "lbStandard") PropertyValueError();
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}
