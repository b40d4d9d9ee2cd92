// What the far end of the line sends shows in the log, one line per notification, with
// nothing lost, and the log keeps to its limit when asked to.
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "FormFixture.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogFormat.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "src/exchange/ReceiveLine.h"

namespace {

// Each test here starts with port 1 opened through the Start button, so bytes written to the pty's
// master reach the form.
class ReceiveLogTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        Click(form->Button3);
        ASSERT_TRUE(port1->SlaveOpen());
    }
    // Sends a chunk from the far end and waits until the log shows it as its newest line;
    // a chunk must differ from the one before it, or its arrival could not be seen.
    void Receive(std::string_view bytes) {
        // The expected line comes from the same formatting the form uses; it must differ from the
        // previous one, since waiting for Last() to equal a repeated line would succeed at once.
        const std::string line = exchange::ReceiveLine(AnsiString::FromBytes(bytes)).Bytes();
        ASSERT_NE(line, previous_);
        previous_ = line;
        // Write must take the whole chunk; a short write would leave the wait below looking for a
        // line that never comes.
        ASSERT_EQ(port1->Write(bytes), bytes.size());
        // Lines() > 0 keeps Last() from indexing row -1 while the log is still empty.
        ASSERT_TRUE(WaitFor([&] { return Lines() > 0 && Last() == line; })) << "never saw " << line;
    }
    int Lines() { return form->ListBox1->Items().Count(); }
    std::string Last() { return form->ListBox1->Items()[Lines() - 1].Bytes(); }
    std::string previous_;
};

TEST_F(ReceiveLogTest, EachChunkBecomesOneSelectedLine) {
    Receive("A");
    ASSERT_EQ(Lines(), 1);
    // The line starts with the chunk's first byte in hex and decimal, then the chunk: 'A' is 0x41
    // = 65.
    EXPECT_EQ(Last(), " 41    65    A");
    Receive("Hello\r\nthere");
    ASSERT_EQ(Lines(), 2);
    // A chunk stays one line even with CR LF inside it, and only its first byte, 'H' = 0x48 = 72,
    // is coded.
    EXPECT_EQ(Last(), " 48    72    Hello\r\nthere");
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    // The view shows the newest line selected once the event loop has turned.
    auto* view = qobject_cast<LogView*>(form->ListBox1->Widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SelectedRow(), 1);
    // A row's rectangle stays empty until the view has laid it out, so this waits for the newest
    // row's rectangle.
    EXPECT_TRUE(WaitFor([&] { return !view->RowRect(1).isEmpty(); }));
}

TEST_F(ReceiveLogTest, NewLineIsSelectedEvenAfterTheUserPickedAnother) {
    Receive("1");
    Receive("2");
    // The user's pick of row 0 does not hold: the next arrival moves the selection to the new last
    // row.
    form->ListBox1->SetItemIndex(0);
    Receive("3");
    EXPECT_EQ(form->ListBox1->ItemIndex(), 2);
}

TEST_F(ReceiveLogTest, EveryByteValueComesBackFromTheLines) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // All 256 values go in one write, so Receive is not used and the number of lines the form
    // makes of them is not known in advance.
    ASSERT_EQ(port1->Write(all), all.size());
    std::string got;
    ASSERT_TRUE(WaitFor([&] {
        got.clear();
        std::size_t text = 0;
        for (int i = 0; i < Lines(); ++i) {
            const std::string line = form->ListBox1->Items()[i].Bytes();
            // " XX    d    " then the chunk
            const std::size_t start = line.find("    ", 4) + 4;
            got += line.substr(start);
            text += line.size() - start;
        }
        // Done once the chunks add up to all 256 bytes; their concatenation is then compared, so a
        // lost, doubled or reordered byte fails.
        return text >= all.size();
    }));
    EXPECT_EQ(got, all);
}

TEST_F(ReceiveLogTest, ControlCharactersAreDrawnAndNothingIsHidden) {
    Receive(std::string("A\0B\r\n", 5));
    auto* view = qobject_cast<LogView*>(form->ListBox1->Widget());
    const QString shown = view->Model()->index(0, 0).data(Qt::DisplayRole).toString();
    // The model shows NUL, CR and LF as the control pictures U+2400, U+240D and U+240A, while the
    // line's bytes keep the real characters.
    EXPECT_EQ(shown, QString::fromUtf8(" 41    65    A\u2400B\u240D\u240A"));
}

TEST_F(ReceiveLogTest, CopyPutsTheSelectedLineOnTheClipboard) {
    // The text is sent as code-page bytes, and Ctrl+C must put the selected line back on the
    // clipboard as the same Turkish text.
    Receive("Merhaba ığüşöç"_ansi.Bytes());
    auto* view = qobject_cast<LogView*>(form->ListBox1->Widget());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(" 4D    77    Merhaba ığüşöç"));
}

// The log's tools take a line's bytes as what was received, without the codes before it.
TEST_F(ReceiveLogTest, TooltipHexCopyAndRawSaveAreTheReceivedBytes) {
    Receive("AB\r\n");
    Receive(std::string("\0\xFF", 2));
    auto* view = qobject_cast<LogView*>(form->ListBox1->Widget());
    auto* actions = view->findChild<LogActions*>();
    ASSERT_NE(actions, nullptr);
    // Row 0's tooltip has three lines: the second counts the chunk's 4 bytes, and the third starts
    // a hex dump at offset 0000 with none of the shown line's prefix.
    const QStringList tip = logformat::LineToolTip(*view->Model(), 0).split(u'\n');
    ASSERT_EQ(tip.size(), 3);
    EXPECT_EQ(tip[1], QString::fromUtf8("Bayt sayısı: 4"));
    EXPECT_TRUE(tip[2].startsWith("0000  41 42 0D 0A ")) << tip[2].toStdString();
    // Row 1 holds the bytes 0x00 and 0xFF, copied as hex separated by a space.
    actions->CopyHex(1);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("00 FF"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    actions->SaveTo(LogSave::Format::Raw, dir.filePath("raw.bin"));
    // Saving has not finished when SaveTo returns, so the file is read only once Saving() turns
    // false.
    ASSERT_TRUE(WaitFor([&] { return !actions->Saving(); }, 10000));
    QFile raw(dir.filePath("raw.bin"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw file is both chunks back to back, six bytes including the NUL, with no line
    // prefixes.
    EXPECT_EQ(raw.readAll(), QByteArray("AB\r\n\0\xFF", 6));
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(ReceiveLogTest, CheckedBoxKeepsTheNewestFortyLines) {
    Click(form->CheckBox1);
    ASSERT_TRUE(form->CheckBox1->Checked());
    for (int i = 0; i < 45; ++i) Receive("line " + std::to_string(i));
    EXPECT_EQ(Lines(), 40);
    EXPECT_EQ(form->ListBox1->Items()[0].Bytes(), " 6C    108    line 5");
    EXPECT_EQ(Last(), " 6C    108    line 44");
    EXPECT_EQ(form->ListBox1->ItemIndex(), 39);
}

TEST_F(ReceiveLogTest, CheckingEmptiesUncheckingKeepsAndTheLogGrowsAgain) {
    for (int i = 0; i < 3; ++i) Receive("x" + std::to_string(i));
    // Checking the box empties the log at once; unchecking it later keeps the 40 lines and lifts
    // the limit, so five more make 45.
    Click(form->CheckBox1);
    EXPECT_EQ(Lines(), 0);
    for (int i = 0; i < 41; ++i) Receive("y" + std::to_string(i));
    EXPECT_EQ(Lines(), 40);
    Click(form->CheckBox1);
    ASSERT_FALSE(form->CheckBox1->Checked());
    EXPECT_EQ(Lines(), 40);
    for (int i = 0; i < 5; ++i) Receive("z" + std::to_string(i));
    EXPECT_EQ(Lines(), 45);
}

TEST_F(ReceiveLogTest, ClearEmptiesInEitherModeAndTheNextLineStartsAfresh) {
    Receive("a");
    Receive("b");
    Click(form->BitBtn1);
    EXPECT_EQ(Lines(), 0);
    // Clear also drops the selection to -1, and the next line is row 0 again; it works the same
    // with the limit on.
    EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
    Receive("c");
    EXPECT_EQ(Lines(), 1);
    Click(form->CheckBox1);
    Receive("d");
    Click(form->BitBtn1);
    EXPECT_EQ(Lines(), 0);
    Receive("e");
    EXPECT_EQ(Last(), " 65    101    e");
}

}  // namespace
