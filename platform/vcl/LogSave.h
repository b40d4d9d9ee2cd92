// Saving the log to a file while data keeps arriving. The lines are turned into the file's
// bytes a few milliseconds at a time between the event loop's other work, so the log goes
// on showing what arrives, and a thread of the save's own writes them to a temporary file
// beside the target, puts it on the disk and renames it over the target. The target is the
// old file until the rename and the whole new one after it, never a part of either.
//
// The file holds the lines the log had when the save began, however it is trimmed or
// cleared meanwhile (TLogReader):
//   Text  one file line per log line, UTF-8: the arrival time (ISO 8601, local time with
//         its offset, milliseconds), a tab, the line as the log draws it
//   Raw   the lines' own bytes (TLogModel::Data), one after the other, nothing added
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/vcl/LogModel.h"

class LogSave : public QObject, private TLogReader {
    Q_OBJECT

  public:
    enum class Format { Text, Raw };
    // Called once, from the event loop, when the save has ended: with an empty text when the
    // file is in place, else with why it is not (in the user's words; the target is then as
    // it was).
    using Done = std::function<void(LogSave& save, const QString& error)>;

    LogSave(TLogModel& model, Format format, const QString& path, Done done,
            QObject* parent = nullptr);
    // A save that has not ended is given up; the target stays as it was.
    ~LogSave() override;

    const QString& Path() const { return path_; }
    // Every line is with the writer: the log may change as it will.
    bool HandedOver() const { return handedOver_; }
    bool Ended() const { return ended_; }

  private:
    class Writer;

    std::uint64_t Needed() const override { return next_ + kept_.size(); }
    std::uint64_t End() const override { return end_; }
    void Keep(const std::string& text, std::int64_t time) override;

    // Turns lines into bytes for a few milliseconds and hands them to the writer.
    void Slice();
    void Schedule();
    void Append(std::string_view line, std::int64_t time);
    void Finished(const QString& error);

    TLogModel& model_;
    Format format_;
    QString path_;
    Done done_;
    std::uint64_t next_;  // serial of the next line to write
    std::uint64_t end_;   // serial after the last line to write
    // Lines from next_ on that left the model before they were written.
    std::deque<std::pair<std::string, std::int64_t>> kept_;
    std::string chunk_;
    bool scheduled_ = false;
    bool handedOver_ = false;  // every line is with the writer
    bool ended_ = false;
    std::unique_ptr<Writer> writer_;
};
