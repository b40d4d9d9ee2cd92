#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <climits>
#include <functional>
#include <new>
#include <string>

#include "platform/system/CodePage.h"
#include "platform/vcl/LogModel.h"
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
            return DisplayText(Line(index.row()));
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

QString TLogModel::DisplayText(const std::string& line) {
    QString text(static_cast<qsizetype>(line.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < line.size(); ++i) {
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
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(std::move(line));
    endInsertRows();
}

void TLogModel::Remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    if (row == 0)
        lines_.pop_front();
    else
        lines_.erase(lines_.begin() + row);
    endRemoveRows();
}

void TLogModel::Clear() {
    beginResetModel();
    std::deque<std::string>().swap(lines_);  // give the memory back, not just the lines
    endResetModel();
}

void TLogModel::SetItemHeight(int height) {
    itemHeight_ = height;
    if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
}

// --- the view ----------------------------------------------------------------------------

namespace {

class LogView : public QListView {
  public:
    std::function<void()> copy;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The view's own copy would take the drawn symbols; the user wants the characters.
        if (event->matches(QKeySequence::Copy) && copy) {
            copy();
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};

[[noreturn]] void OutOfBounds(int index) {
    throw EListError(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
}

class LogItems : public TStrings {
  public:
    LogItems(TLogModel& model, std::function<void(int)> removed)
        : model_(model), removed_(std::move(removed)) {}

    int Count() const override { return model_.Count(); }
    AnsiString Strings(int index) const override {
        if (index < 0 || index >= Count()) OutOfBounds(index);
        return AnsiString(model_.Line(index));
    }
    int Add(const AnsiString& line) override {
        if (Count() == INT_MAX) NoRoom();
        try {
            model_.Append(line.Bytes());
        } catch (const std::bad_alloc&) {
            NoRoom();
        }
        return Count() - 1;
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) OutOfBounds(index);
        model_.Remove(index);
        removed_(index);
    }
    void Clear() override {
        model_.Clear();
        removed_(-1);
    }

  private:
    [[noreturn]] static void NoRoom() {
        throw EOutOfResources(AnsiString::FromBytes("Unable to insert a line"));
    }

    TLogModel& model_;
    std::function<void(int)> removed_;  // the row removed, -1 for all
};

}  // namespace

// --- TListBox ----------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner) : TWinControl(owner), model_(std::make_unique<TLogModel>()) {
    items_ = std::make_unique<LogItems>(*model_, [this](int row) { RowsRemoved(row); });
    auto* view = new LogView;
    view_ = view;
    view->copy = [this] { CopySelection(); };
    // Uniform rows let the view place a million lines without measuring each.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setModel(model_.get());
    AttachWidget(view_);
}

TListBox::~TListBox() {
    view_->setModel(nullptr);
}

TStrings& TListBox::Items() {
    return *items_;
}

int TListBox::ItemIndex() const {
    if (pendingSelection_) return pendingIndex_;
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index) {
    // Like the system's list, an index outside the lines selects nothing.
    pendingIndex_ = index >= 0 && index < model_->Count() ? index : -1;
    pendingSelection_ = true;
    if (syncQueued_) return;
    syncQueued_ = true;
    // Selecting and scrolling per added line would cost the view a layout each time; the
    // view catches up once, when the event loop next turns.
    QMetaObject::invokeMethod(
        view_, [this] { SyncSelection(); }, Qt::QueuedConnection);
}

void TListBox::SyncSelection() {
    syncQueued_ = false;
    if (!pendingSelection_) return;
    pendingSelection_ = false;
    QItemSelectionModel* selection = view_->selectionModel();
    if (pendingIndex_ < 0 || pendingIndex_ >= model_->Count()) {
        selection->clear();
        return;
    }
    const QModelIndex index = model_->index(pendingIndex_);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(index);
}

void TListBox::RowsRemoved(int row) {
    if (!pendingSelection_) return;  // the view's selection follows the model by itself
    if (row < 0 || row == pendingIndex_)
        pendingIndex_ = -1;
    else if (row < pendingIndex_)
        --pendingIndex_;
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
        itemHeight_ = height;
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
