#include "platform/vcl/LogModel.h"

#include <QSize>
#include <algorithm>
#include <chrono>

#include "platform/system/CodePage.h"

int TLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(Line(index.row()), displayLimit_);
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

std::int64_t TLogModel::Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int TLogModel::RowOf(std::uint64_t serial) const {
    if (serial < firstSerial_ || serial - firstSerial_ >= lines_.size()) return -1;
    return static_cast<int>(serial - firstSerial_);
}

std::string_view TLogModel::DataOf(std::string_view line) const {
    return dataStart_ ? line.substr(std::min(dataStart_(line), line.size())) : line;
}

void TLogModel::Append(std::string line, std::int64_t time) {
    const int row = Count();
    // Kept for long, so without the room a caller's string may have grown: a line made to
    // size (every receive line is) moves in as it is.
    line.shrink_to_fit();
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(Entry{std::move(line), time});
    endInsertRows();
}

void TLogModel::AddReader(TLogReader* reader) {
    readers_.push_back(reader);
}

void TLogModel::RemoveReader(TLogReader* reader) {
    std::erase(readers_, reader);
}

void TLogModel::HandOver(bool all) {
    for (TLogReader* reader : readers_) {
        while (reader->Needed() < reader->End()) {
            const int at = RowOf(reader->Needed());
            if (at < 0 || (!all && at > 0)) break;
            const Entry& entry = lines_[static_cast<std::size_t>(at)];
            reader->Keep(entry.text, entry.time);
        }
    }
}

void TLogModel::Remove(int row) {
    // The first line going leaves the others' serials as they are: a reader needs that one
    // line. Any other renumbers every line, so a reader takes all it still needs.
    if (!readers_.empty()) HandOver(row != 0);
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
    if (!readers_.empty()) HandOver(true);
    beginResetModel();
    firstSerial_ += lines_.size();
    std::deque<Entry>().swap(lines_);  // give the memory back, not just the lines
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
