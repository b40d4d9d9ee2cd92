#include <QClipboard>
#include <QGuiApplication>
#include <climits>
#include <new>
#include <string>

#include "platform/system/CodePage.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"

// --- TLogModel ---------------------------------------------------------------------------

int TLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(Line(index.row()), displayLimit_);
        case RawTextRole:
            return ToQString(AnsiString(Line(index.row())));
        case Qt::SizeHintRole:
            // Every row is as high as the layout says; the width is the view's, so a long
            // line is cut at the edge rather than widening every row.
            return QSize(1, itemHeight_);
        default:
            return QVariant();
    }
}

QString TLogModel::DisplayText(const std::string& line, std::size_t limit) {
    const bool cut = line.size() > limit;
    const std::size_t shown = cut ? limit : line.size();
    QString text(static_cast<qsizetype>(shown + (cut ? 1 : 0)), Qt::Uninitialized);
    QChar* out = text.data();
    if (cut) out[shown] = QChar(0x2026);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto code = static_cast<unsigned char>(line[i]);
        char16_t unit = codepage::ToWide(code);
        if (code < 0x20)
            unit = static_cast<char16_t>(0x2400 + code);
        else if (code == 0x7F)
            unit = 0x2421;
        out[i] = QChar(unit);
    }
    return text;
}

void TLogModel::Append(std::string line) {
    const int row = Count();
    // Kept for long, so without the room a caller's string may have grown: a line made to
    // size (every receive line is) moves in as it is.
    line.shrink_to_fit();
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(std::move(line));
    endInsertRows();
}

void TLogModel::Remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    // The first line going keeps every other line's serial; any other shifts the rows
    // after it, so all of them get serials never given out before.
    firstSerial_ += row == 0 ? 1 : lines_.size();
    if (row == 0)
        lines_.pop_front();
    else
        lines_.erase(lines_.begin() + row);
    endRemoveRows();
}

void TLogModel::Clear() {
    beginResetModel();
    firstSerial_ += lines_.size();
    std::deque<std::string>().swap(lines_);  // give the memory back, not just the lines
    endResetModel();
}

void TLogModel::SetDisplayLimit(std::size_t chars) {
    if (chars == displayLimit_) return;
    displayLimit_ = chars;
    if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::DisplayRole});
}

void TLogModel::SetItemHeight(int height) {
    itemHeight_ = height;
    if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
}

namespace {

[[noreturn]] void OutOfBounds(int index) {
    throw EListError(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
}

class LogItems : public TStrings {
  public:
    explicit LogItems(TLogModel& model) : model_(model) {}

    int Count() const override { return model_.Count(); }
    AnsiString Strings(int index) const override {
        if (index < 0 || index >= Count()) OutOfBounds(index);
        return AnsiString(model_.Line(index));
    }
    int Add(AnsiString line) override {
        if (Count() == INT_MAX) NoRoom();
        try {
            model_.Append(std::move(line.Bytes()));
        } catch (const std::bad_alloc&) {
            NoRoom();
        }
        return Count() - 1;
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) OutOfBounds(index);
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
    view_ = new LogView(*model_);
    view_->copy = [this] { CopySelection(); };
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

void TListBox::CopySelection() {
    const int index = ItemIndex();
    if (index < 0) return;
    QGuiApplication::clipboard()->setText(ToQString(AnsiString(model_->Line(index))));
}

void TListBox::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    const std::string& n = name.Bytes();
    if (n == "ItemHeight") {
        const int height = value.AsInteger();
        if (height < 1 || height > 1000) throw EReadError("Invalid property value"_ansi);
        model_->SetItemHeight(height);
    } else if (n == "Items.Strings") {
        for (const AnsiString& line : value.AsList()) items_->Add(line);
    } else if (n == "Sorted" || n == "MultiSelect" || n == "ExtendedSelect") {
        // Sorted or multiple selection would break the O(1) log; they are not supported.
        if (value.AsBoolean() && n != "ExtendedSelect")
            throw EReadError("Invalid property value"_ansi);
    } else if (n == "IntegralHeight") {
        value.AsBoolean();
    } else if (n == "Style") {
        if (value.AsIdentifier() != "lbStandard") throw EReadError("Invalid property value"_ansi);
    } else {
        TWinControl::ReadProperty(name, value, reader);
    }
}
