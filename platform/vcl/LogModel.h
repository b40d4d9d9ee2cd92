// The lines of a list box as a Qt model: each line's bytes, as the program added them.
// Appending, removing the first line and reading any line cost O(1); a line costs its
// text plus one std::string (32 bytes, its text inline up to 15 bytes) and its heap block.
#pragma once

#include <QAbstractListModel>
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
    const std::string& Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }
    void Append(std::string line);
    void Remove(int row);
    void Clear();
    void SetItemHeight(int height);

    // How a line is drawn: control characters become their visible symbols (U+2400 + c,
    // U+2421 for DEL), so a line break stays inside its line and a NUL hides nothing.
    static QString DisplayText(const std::string& line);

  private:
    std::deque<std::string> lines_;
    int itemHeight_ = 13;
};
