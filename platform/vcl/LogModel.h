// The lines of a list box as a Qt model: each line's bytes, as the program added them.
// Appending, removing the first line and reading any line cost O(1); a line costs its
// text plus one std::string (32 bytes, its text inline up to 15 bytes) and its heap block.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <string>

class TLogModel : public QAbstractListModel {
    Q_OBJECT

  public:
    // The line as its characters, decoded with the code page, control characters included.
    static constexpr int RawTextRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int Count() const { return static_cast<int>(lines_.size()); }
    // A number that names a line for as long as it is in the model and is never given to
    // another line, so what was worked out for drawing a line can be kept under it.
    std::uint64_t Serial(int row) const { return firstSerial_ + static_cast<std::uint64_t>(row); }
    int ItemHeight() const { return itemHeight_; }
    std::size_t DisplayLimit() const { return displayLimit_; }
    const std::string& Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }
    void Append(std::string line);
    void Remove(int row);
    void Clear();
    void SetItemHeight(int height);

    // How a line is drawn: control characters become their visible symbols (U+2400 + c,
    // U+2421 for DEL; the view draws one that no font has in caret form, ^M), so a line
    // break stays inside its line and a NUL hides nothing. Of a
    // line longer than `limit` characters only the first `limit` are drawn, then "…".
    static QString DisplayText(const std::string& line, std::size_t limit = SIZE_MAX);

    // The most characters a row can show: the view is cut at its edge anyway, and shaping
    // a 32 KiB chunk for every visible row on every repaint would stall the window.
    void SetDisplayLimit(std::size_t chars);

  private:
    std::deque<std::string> lines_;
    int itemHeight_ = 13;
    std::size_t displayLimit_ = SIZE_MAX;
    std::uint64_t firstSerial_ = 0;
};
