// SERIPORT_CAPTURE records everything the port receives, even what a log that keeps 40
// lines has long dropped.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "FormFixture.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"

namespace {

// Repeatable pseudo-random bytes: each byte takes one 64-bit linear congruential step and keeps
// the top 8 bits, so every run sends the same data.
std::string Random(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& c : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        c = static_cast<char>(state >> 56);
    }
    return bytes;
}

qint64 FileSize(const QString& path) {
    QFile file(path);
    // A missing file reads as -1, below any real size, so a wait on its size keeps going until the
    // file exists and is large enough.
    return file.exists() ? file.size() : -1;
}

TEST_F(FormTest, RecordingKeepsEveryByteWhileTheLogKeepsForty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The %p in the name stands for the port number, so port 1's recording is expected as
    // port1.bin.
    const QString path = dir.filePath("port%p.bin");
    // The variable only needs to be set while Start opens the port and is removed right after, so
    // later tests do not record; the box is checked first so the log keeps 40 lines.
    setenv("SERIPORT_CAPTURE", path.toLocal8Bit().constData(), 1);
    Click(form->CheckBox1);
    Click(form->Button3);
    unsetenv("SERIPORT_CAPTURE");
    ASSERT_TRUE(port1->SlaveOpen());

    const std::string data = Random(1 << 20);
    // In pieces, each shown before the next goes, so the log has had far more than 40 lines.
    auto* model = qobject_cast<LogView*>(form->ListBox1->Widget())->Model();
    std::size_t shown = 0;
    int lines = 0;
    // Bytes and rows are counted as they are inserted, since the 40-line log drops old rows and
    // cannot be counted afterwards.
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row) shown += model->Data(row).size();
                         lines += last - first + 1;
                     });
    for (std::size_t sent = 0; sent < data.size();) {
        // 1 MiB in 8 KiB pieces makes 128 pieces, each shown before the next goes, so there must
        // be at least 128 lines.
        const std::string_view piece = std::string_view(data).substr(sent, 8192);
        ASSERT_EQ(port1->Write(piece), piece.size());
        sent += piece.size();
        ASSERT_TRUE(WaitFor([&] { return shown >= sent; })) << shown << " of " << sent;
    }
    EXPECT_EQ(shown, data.size());
    EXPECT_GE(lines, 128);
    const QString recorded = dir.filePath("port1.bin");
    // The recording can lag behind the log, so its file is awaited on its own, for up to 30
    // seconds.
    ASSERT_TRUE(
        WaitFor([&] { return FileSize(recorded) >= static_cast<qint64>(data.size()); }, 30000))
        << FileSize(recorded);
    EXPECT_EQ(form->ListBox1->Items().Count(), 40);
    Click(form->Button3);  // closing writes whatever is still gathered
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    // Size first, then the whole content, so a lost, doubled or reordered byte is caught.
    ASSERT_EQ(got.size(), static_cast<qsizetype>(data.size()));
    EXPECT_TRUE(got.toStdString() == data) << "the recording differs from what was sent";
    EXPECT_TRUE(boxes->Boxes().empty());
}

}  // namespace
