// The lines of a list box as a Qt model: each line's bytes, as the program added them, and
// the time it was added. Appending, removing the first line and reading any line cost O(1);
// a line costs its text plus one std::string (32 bytes, its text inline up to 15 bytes), its
// heap block and 8 bytes of time.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What reads the lines over several turns of the event loop (a save): the lines it has still
// to read, serials [Needed(), End()), are handed to it before they leave the model, so it
// reads the log as it was when it began, whatever is trimmed or cleared meanwhile.
class TLogReader {
  public:
    virtual std::uint64_t Needed() const = 0;
    virtual std::uint64_t End() const = 0;
    // The line Needed() names, which is about to go; Needed() then names the next.
    virtual void Keep(const std::string& text, std::int64_t time) = 0;

  protected:
    ~TLogReader() = default;
};

class TLogModel : public QAbstractListModel {
    Q_OBJECT

  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int Count() const { return static_cast<int>(lines_.size()); }
    // A number that names a line for as long as it is in the model and is never given to
    // another line, so what was worked out for drawing a line can be kept under it.
    std::uint64_t Serial(int row) const { return firstSerial_ + static_cast<std::uint64_t>(row); }
    int ItemHeight() const { return itemHeight_; }
    std::size_t DisplayLimit() const { return displayLimit_; }
    const std::string& Line(int row) const { return lines_[static_cast<std::size_t>(row)].text; }
    // When the line was added: milliseconds since 1970 (UTC), from the system's clock. A
    // line is added as the handler reads what it shows, so this is when it arrived.
    std::int64_t Time(int row) const { return lines_[static_cast<std::size_t>(row)].time; }
    // The row of the line `serial` names, -1 when that line has gone.
    int RowOf(std::uint64_t serial) const;
    void Append(std::string line) { Append(std::move(line), Now()); }
    void Append(std::string line, std::int64_t time);
    void Remove(int row);
    void Clear();
    void SetItemHeight(int height);

    // How a line is drawn: control characters become their visible symbols (U+2400 + c,
    // U+2421 for DEL; the view draws one that no font has in caret form, ^M), so a line
    // break stays inside its line and a NUL hides nothing. Of a
    // line longer than `limit` characters only the first `limit` are drawn, then "…".
    static QString DisplayText(const std::string& line, std::size_t limit = SIZE_MAX);

    // The most characters a row can show. A chunk may be many kilobytes long, and a row
    // cuts it at its edge anyway: with the limit, what drawing a row costs is bounded by the
    // row's width rather than by the line's length.
    void SetDisplayLimit(std::size_t chars);

    // Where a line's own bytes begin: whoever adds the lines knows how it builds them (a
    // receive line puts the codes of its first byte before them), the list does not. The
    // tooltip's byte dump, the hexadecimal copy and the raw save take a line's bytes from
    // there on; unset, a line is all its own bytes.
    using DataStart = std::function<std::size_t(std::string_view line)>;
    void SetDataStart(DataStart start) { dataStart_ = std::move(start); }
    std::string_view Data(int row) const { return DataOf(Line(row)); }
    std::string_view DataOf(std::string_view line) const;

    static std::int64_t Now();

    void AddReader(TLogReader* reader);
    void RemoveReader(TLogReader* reader);

  private:
    // Hands the lines the readers still need to them as lines are to go: all of them, or
    // only the first line.
    void HandOver(bool all);

    struct Entry {
        std::string text;
        std::int64_t time;
    };
    std::deque<Entry> lines_;
    DataStart dataStart_;
    std::vector<TLogReader*> readers_;
    int itemHeight_ = 13;
    std::size_t displayLimit_ = SIZE_MAX;
    std::uint64_t firstSerial_ = 0;
};
