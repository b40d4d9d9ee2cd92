// Saving the log: what the file holds, read back, for logs of every kind and size; a log
// that changes while it is saved; and saves that fail, which must say why and leave the
// file that was there as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogSave.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/BoxAnswerer.h"
#include "tests/vcl/LogFixture.h"

namespace {

using namespace std::string_literals;

using logtest::AfterBar;

struct Line {
    std::string text;
    std::int64_t time;
};

// What the files must hold, worked out without the code that writes them: the times in
// Qt's own ISO form (once per second, for a million lines), in the tests' time zone.
std::string ExpectedText(const std::vector<Line>& lines) {
    std::string all;
    std::int64_t second = INT64_MIN;
    std::string iso;
    for (const Line& line : lines) {
        if (line.time / 1000 != second) {
            second = line.time / 1000;
            iso = QDateTime::fromMSecsSinceEpoch(second * 1000, QTimeZone(3 * 3600))
                      .toString(Qt::ISODateWithMs)
                      .toStdString();
        }
        const std::string ms = std::to_string(1000 + line.time % 1000).substr(1);
        all += iso.replace(iso.find('.') + 1, 3, ms);
        all += '\t';
        all += TLogModel::DisplayText(line.text).toStdString();
        all += '\n';
    }
    return all;
}

std::string ExpectedRaw(const std::vector<Line>& lines) {
    std::string all;
    for (const Line& line : lines) all += line.text.substr(AfterBar(line.text));
    return all;
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot read " + path.toStdString() + ">";
    return file.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// Runs a save to its end; returns the error it ended with.
QString Save(TLogModel& model, LogSave::Format format, const QString& path) {
    bool ended = false;
    QString error;
    LogSave save(model, format, path, [&](LogSave&, const QString& e) {
        ended = true;
        error = e;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    return error;
}

// --- what a save writes ----------------------------------------------------------------

struct LogRow {
    const char* name;
    std::function<std::vector<Line>()> lines;
};

class SavedLogs : public testing::TestWithParam<LogRow> {
  protected:
    void SetUp() override {
        logtest::UseTurkishTime();
        ASSERT_TRUE(dir_.isValid());
    }
    QTemporaryDir dir_;
};

TEST_P(SavedLogs, ReadBackAsTheLogHoldsThem) {
    const std::vector<Line> lines = GetParam().lines();
    TLogModel model;
    model.SetDataStart(AfterBar);
    for (const Line& line : lines) model.Append(line.text, line.time);

    const QString text = dir_.filePath("log.log");
    const QString raw = dir_.filePath("log.bin");
    ASSERT_EQ(Save(model, LogSave::Format::Text, text), QString());
    ASSERT_EQ(Save(model, LogSave::Format::Raw, raw), QString());
    const std::string savedText = ReadFile(text);
    const std::string savedRaw = ReadFile(raw);
    // Compared as a whole, but reported by size first: a million lines do not print well.
    const std::string expectedText = ExpectedText(lines);
    const std::string expectedRaw = ExpectedRaw(lines);
    ASSERT_EQ(savedText.size(), expectedText.size());
    EXPECT_TRUE(savedText == expectedText) << savedText.substr(0, 400);
    ASSERT_EQ(savedRaw.size(), expectedRaw.size());
    EXPECT_TRUE(savedRaw == expectedRaw);
    // Nothing is left beside them.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"log.bin", "log.log"}));
}

const std::int64_t kStart = logtest::Utc(2026, 12, 16, 11, 3, 27, 481);

INSTANTIATE_TEST_SUITE_P(
    Log, SavedLogs,
    testing::Values(LogRow{"Empty", [] { return std::vector<Line>{}; }},
                    LogRow{"OneLine",
                           [] {
                               return std::vector<Line>{{"41|A", kStart}};
                           }},
                    LogRow{"ControlsAndTurkishLetters",
                           [] {
                               return std::vector<Line>{
                                   {"00|\0AB"s, kStart},
                                   {"0D|\r\nsatır\r\n", kStart + 1},
                                   {"FD|\xFD\xFE\xF0\xDD\xDE\xD0 \x7F\xFF"s, kStart + 999},
                                   {"|", kStart + 1000},  // a line with no bytes of its own
                                   {"no bar at all", kStart + 86400000},
                               };
                           }},
                    LogRow{"AMillionLines",
                           [] {
                               std::vector<Line> lines;
                               lines.reserve(1000000);
                               for (int i = 0; i < 1000000; ++i)
                                   lines.push_back(
                                       {std::to_string(i % 100) + "|" + std::to_string(i) + "\r\n",
                                        kStart + i * 7});
                               return lines;
                           }}),
    [](const auto& info) { return info.param.name; });

// The file holds the log as it was when the save began, whatever happens to the log while
// it is written: lines trimmed from the front, lines added, the log cleared.
TEST(LogSaveWhileTheLogChanges, WritesTheLogAsItWasWhenItBegan) {
    logtest::UseTurkishTime();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Change {
        const char* name;
        std::function<void(TLogModel&)> apply;
    } changes[] = {
        {"TrimmedFromTheFront",
         [](TLogModel& m) {
             for (int i = 0; i < 1000; ++i) m.Remove(0);
         }},
        {"LinesAdded",
         [](TLogModel& m) {
             for (int i = 0; i < 1000; ++i) m.Append("new|line");
         }},
        {"ALineInTheMiddleDeleted", [](TLogModel& m) { m.Remove(m.Count() / 2); }},
        {"Cleared", [](TLogModel& m) { m.Clear(); }},
    };
    for (const Change& change : changes) {
        for (const LogSave::Format format : {LogSave::Format::Text, LogSave::Format::Raw}) {
            std::vector<Line> lines;
            TLogModel model;
            model.SetDataStart(AfterBar);
            // Long enough that the save takes more than one turn of the event loop.
            for (int i = 0; i < 300000; ++i) {
                lines.push_back({"x|" + std::to_string(i) + " some bytes of a chunk", kStart + i});
                model.Append(lines.back().text, lines.back().time);
            }
            const QString path = dir.filePath(change.name);
            bool ended = false;
            QString error;
            LogSave save(model, format, path, [&](LogSave&, const QString& e) {
                ended = true;
                error = e;
            });
            ASSERT_FALSE(save.HandedOver()) << "the lines were all written before the log changed";
            change.apply(model);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
            EXPECT_EQ(error, QString()) << change.name;
            const std::string expected =
                format == LogSave::Format::Text ? ExpectedText(lines) : ExpectedRaw(lines);
            const std::string saved = ReadFile(path);
            EXPECT_EQ(saved.size(), expected.size()) << change.name;
            EXPECT_TRUE(saved == expected) << change.name;
        }
    }
}

// --- saves that fail -----------------------------------------------------------------------

// A folder of the test's own with a file system mounted on it, unmounted again at the end.
// Root may write anywhere whatever the permissions say, so a folder that refuses writing is
// a read-only mount, and a full disk a small tmpfs.
class Mounted {
  public:
    Mounted() : path_(dir_.path()) {}
    ~Mounted() {
        if (mounted_) umount2(path_.toLocal8Bit().constData(), MNT_DETACH);
    }
    // An empty tmpfs of `bytes`; false with `why` when this machine does not let us mount.
    bool Tmpfs(std::size_t bytes, std::string& why) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        return Mount("tmpfs", "tmpfs", 0, options.c_str(), why);
    }
    // The folder as it is, made read-only from now on.
    bool ReadOnly(std::string& why) {
        const std::string at = path_.toStdString();
        if (!Mount(at.c_str(), nullptr, MS_BIND, nullptr, why)) return false;
        if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            why = std::string("remount read-only: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    QString File(const char* name) const { return QDir(path_).filePath(name); }
    QStringList Entries() const {
        return QDir(path_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

  private:
    bool Mount(const char* source, const char* type, unsigned long flags, const char* options,
               std::string& why) {
        if (mount(source, path_.toLocal8Bit().constData(), type, flags, options) != 0) {
            why = std::string("mount: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
};

class FailedSaves : public logtest::LogWidgetTest {
  protected:
    void Fill(int lines, const std::string& text) {
        for (int i = 0; i < lines; ++i) list_->Items().Add(AnsiString(text));
    }
    // Saves through the log's own way, as the menu does; returns the boxes it showed.
    std::vector<SeenBox> SaveAndAnswer(LogSave::Format format, const QString& path) {
        BoxAnswerer answerer;
        Actions()->SaveTo(format, path);
        // The box comes up as the save ends, and has been answered once it has.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Actions()->Saving(); }, 60000));
        return answerer.Boxes();
    }
};

TEST_F(FailedSaves, AFolderThatRefusesWritingSaysSoAndKeepsTheOldFile) {
    Mounted folder;
    WriteFile(folder.File("old.log"), "what was saved before\n");
    std::string why;
    if (!folder.ReadOnly(why))
        GTEST_SKIP() << "cannot make a read-only folder here (" << why << ")";
    Fill(10, "x|line");
    const int lines = list_->Items().Count();
    for (const auto& [format, name] : {std::pair{LogSave::Format::Text, "old.log"},
                                       std::pair{LogSave::Format::Raw, "new.bin"}}) {
        const std::vector<SeenBox> boxes = SaveAndAnswer(format, folder.File(name));
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_EQ(boxes[0].title, QString("Hata"));
        EXPECT_EQ(
            boxes[0].text,
            folder.File(name) + QString::fromUtf8(" kaydedilemedi: Dosya sistemi salt okunur"));
        EXPECT_EQ(boxes[0].buttons, 1);
    }
    EXPECT_EQ(ReadFile(folder.File("old.log")), "what was saved before\n");
    EXPECT_EQ(folder.Entries(), QStringList{"old.log"});
    EXPECT_EQ(list_->Items().Count(), lines);
}

TEST_F(FailedSaves, AFullDiskSaysSoAndKeepsTheOldFile) {
    Mounted disk;
    std::string why;
    if (!disk.Tmpfs(512 * 1024, why))
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << why << ")";
    const std::string old(300 * 1024, 'o');
    WriteFile(disk.File("old.log"), old);
    // Well over what is left: the new file cannot be written beside the old one.
    Fill(20000, "x|twenty bytes each..");
    for (const LogSave::Format format : {LogSave::Format::Text, LogSave::Format::Raw}) {
        const std::vector<SeenBox> boxes = SaveAndAnswer(format, disk.File("old.log"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QString("Hata"));
        EXPECT_EQ(boxes[0].text,
                  disk.File("old.log") + QString::fromUtf8(" kaydedilemedi: Diskte yer kalmadı"));
        EXPECT_EQ(ReadFile(disk.File("old.log")), old);
        EXPECT_EQ(disk.Entries(), QStringList{"old.log"}) << "the temporary file was left";
    }
    EXPECT_EQ(list_->Items().Count(), 20000);

    // With room again the same save goes through.
    ASSERT_TRUE(QFile::remove(disk.File("old.log")));
    EXPECT_TRUE(SaveAndAnswer(LogSave::Format::Raw, disk.File("old.log")).empty());
    EXPECT_EQ(ReadFile(disk.File("old.log")).size(), 20000u * 19);
}

TEST_F(FailedSaves, AFolderThatIsGoneSaysSo) {
    Fill(3, "x|line");
    QTemporaryDir dir;
    const QString path = dir.filePath("no such folder/log.log");
    const std::vector<SeenBox> boxes = SaveAndAnswer(LogSave::Format::Text, path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, path + QString::fromUtf8(" kaydedilemedi: Klasör bulunamadı"));
}

}  // namespace
