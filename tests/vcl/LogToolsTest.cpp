// The log's tooltip, its context menu and its copies: what a user reads off a line and takes
// out of the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogFormat.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/LogFixture.h"

namespace {

using namespace std::string_literals;

using logtest::AfterBar;

std::string Bytes(int from, int to) {
    std::string bytes;
    for (int c = from; c <= to; ++c) bytes += static_cast<char>(c);
    return bytes;
}

// One row of the dump: the offset, the bytes (a wider gap after the eighth), and the
// characters in the column after them.
QString DumpRow(int offset, std::string_view bytes, const QString& chars) {
    QStringList hex;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        hex << QString::asprintf("%02X", static_cast<unsigned char>(bytes[i])) +
                   (i == 7 && bytes.size() > 8 ? " " : "");
    return QString::asprintf("%04X  ", offset) + hex.join(u' ').leftJustified(48) + "  " + chars;
}

// --- the tooltip's text ------------------------------------------------------------------

struct ToolTipRow {
    const char* name;
    std::string data;                      // the line's own bytes
    std::optional<std::int64_t> previous;  // when the line before came; none: the first line
    std::vector<QString> expected;         // the tooltip's lines; rows of the dump included
};

class LineToolTips : public testing::TestWithParam<ToolTipRow> {
  protected:
    void SetUp() override { logtest::UseTurkishTime(); }
};

const std::int64_t kAt = logtest::Utc(2026, 12, 16, 11, 3, 27, 481);  // 14:03:27.481 here

TEST_P(LineToolTips, ShowTimeGapAndBytes) {
    const ToolTipRow& row = GetParam();
    TLogModel model;
    model.SetDataStart(AfterBar);
    if (row.previous) model.Append("0|x", *row.previous);
    model.Append("1|" + row.data, kAt);
    const QString text = logformat::LineToolTip(model, model.Count() - 1);
    EXPECT_EQ(text.split(u'\n'), QStringList(row.expected.begin(), row.expected.end()))
        << text.toStdString();
}

std::vector<QString> Expected(std::initializer_list<QString> head, std::vector<QString> rows) {
    std::vector<QString> all(head);
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

std::vector<ToolTipRow> ToolTipRows() {
    const QString first = QString::fromUtf8("Geliş zamanı: 14:03:27.481");
    const QString later = QString::fromUtf8("Önceki satırdan sonra: ");
    std::vector<ToolTipRow> rows;
    rows.push_back(
        {"ShortAsciiChunk", "Hi!", std::nullopt,
         Expected({first, QString::fromUtf8("Bayt sayısı: 3")}, {DumpRow(0, "Hi!", "Hi!")})});
    rows.push_back({"LaterLineShowsTheGap", "Hi!", kAt - 12,
                    Expected({first, later + "+12 ms", QString::fromUtf8("Bayt sayısı: 3")},
                             {DumpRow(0, "Hi!", "Hi!")})});
    rows.push_back({"GapOfSeconds", "A", kAt - 3250,
                    Expected({first, later + "+3.250 s", QString::fromUtf8("Bayt sayısı: 1")},
                             {DumpRow(0, "A", "A")})});

    // 300 bytes: 256 of them in 16 rows, then how many more.
    std::string long300;
    for (int i = 0; i < 300; ++i) long300 += static_cast<char>('a' + i % 26);
    std::vector<QString> dump;
    for (int at = 0; at < 256; at += 16) {
        const std::string part = long300.substr(static_cast<std::size_t>(at), 16);
        dump.push_back(DumpRow(at, part, QString::fromStdString(part)));
    }
    dump.push_back(QString::fromUtf8("… 44 bayt daha"));
    rows.push_back({"LongChunkIsCutAt256", long300, std::nullopt,
                    Expected({first, QString::fromUtf8("Bayt sayısı: 300")}, dump)});

    // Control characters have nothing to show in the column: a dot each.
    rows.push_back({"ControlBytes", Bytes(0x00, 0x1F), std::nullopt,
                    Expected({first, QString::fromUtf8("Bayt sayısı: 32")},
                             {DumpRow(0x00, Bytes(0x00, 0x0F), QString(16, u'.')),
                              DumpRow(0x10, Bytes(0x10, 0x1F), QString(16, u'.'))})});

    // The upper half shows in the code page's letters; DEL, the bytes the code page leaves
    // undefined, the no-break space and the soft hyphen show as dots.
    const std::string high = Bytes(0x7F, 0xFF);
    const char* columns[] = {".€.‚ƒ„…†‡ˆ‰Š‹Œ..", "..‘’“”•–—˜™š›œ..", "Ÿ.¡¢£¤¥¦§¨©ª«¬.®",
                             "¯°±²³´µ¶·¸¹º»¼½¾", "¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎ", "ÏĞÑÒÓÔÕÖ×ØÙÚÛÜİŞ",
                             "ßàáâãäåæçèéêëìíî", "ïğñòóôõö÷øùúûüış", "ÿ"};
    std::vector<QString> highDump;
    for (int at = 0; at < 129; at += 16)
        highDump.push_back(DumpRow(at,
                                   std::string_view(high).substr(static_cast<std::size_t>(at), 16),
                                   QString::fromUtf8(columns[at / 16])));
    rows.push_back({"UpperHalf", high, std::nullopt,
                    Expected({first, QString::fromUtf8("Bayt sayısı: 129")}, highDump)});
    rows.push_back({"NoBytes", "", kAt - 1,
                    Expected({first, later + "+1 ms", QString::fromUtf8("Bayt sayısı: 0")}, {})});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Log, LineToolTips, testing::ValuesIn(ToolTipRows()),
                         [](const auto& info) { return info.param.name; });

TEST(LogFormat, GapsReadAsTheirSize) {
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "+0 ms"},         {999, "+999 ms"},         {1000, "+1.000 s"},
        {59999, "+59.999 s"}, {60000, "+0:01:00.000"},  {3723004, "+1:02:03.004"},
        {-5, "-5 ms"},        {-61000, "-0:01:01.000"}, {100 * 3600000LL, "+100:00:00.000"},
    };
    for (const auto& [ms, text] : rows) EXPECT_EQ(logformat::Gap(ms), QString(text)) << ms;
}

TEST(LogFormat, TimesAreLocalWithTheirOffset) {
    const std::int64_t at = logtest::Utc(2026, 12, 16, 23, 59, 59, 7);
    struct Row {
        const char* zone;
        const char* clock;
        const char* iso;
    } rows[] = {
        {"TRT-3", "02:59:59.007", "2026-12-17T02:59:59.007+03:00"},
        {"UTC0", "23:59:59.007", "2026-12-16T23:59:59.007+00:00"},
        {"NST+3:30", "20:29:59.007", "2026-12-16T20:29:59.007-03:30"},
    };
    for (const Row& row : rows) {
        setenv("TZ", row.zone, 1);
        tzset();
        // Another second first: times are worked out once per second.
        std::string iso;
        logformat::AppendIsoTime(iso, at + 1000);
        iso.clear();
        logformat::AppendIsoTime(iso, at);
        EXPECT_EQ(iso, row.iso) << row.zone;
        EXPECT_EQ(logformat::ClockTime(at), QString(row.clock)) << row.zone;
    }
    logtest::UseTurkishTime();
    // Before 1970 the milliseconds still count up within their second.
    std::string iso;
    logformat::AppendIsoTime(iso, -1);
    EXPECT_EQ(iso, "1970-01-01T02:59:59.999+03:00");
}

TEST(LogFormat, HexBytesAreSpacedPairs) {
    EXPECT_EQ(logformat::HexBytes("AB\r\n"), QString("41 42 0D 0A"));
    EXPECT_EQ(logformat::HexBytes(std::string("\0\xFF", 2)), QString("00 FF"));
    EXPECT_EQ(logformat::HexBytes(""), QString());
}

TEST(LogFormat, LinesAreWrittenAsDrawn) {
    const std::string line = "A\0\r\n\x7F\xFD\xFE\xF0 z"s;
    std::string utf8;
    logformat::AppendDisplayUtf8(utf8, line);
    EXPECT_EQ(QString::fromStdString(utf8), TLogModel::DisplayText(line));
    EXPECT_EQ(utf8, "A\u2400\u240D\u240A\u2421ışğ z");
}

// --- the log's widget ----------------------------------------------------------------------

class LogTools : public logtest::LogWidgetTest {
  protected:
    void SetUp() override {
        LogWidgetTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.Window()));
    }

    // Runs `open`, which is to bring up the context menu; returns the menu's entries (with
    // whether each can be chosen) and chooses `choose`, if given, as the user would, after
    // `meanwhile` has run while the menu is up.
    QStringList Menu(const std::function<void()>& open, const QString& choose = QString(),
                     const std::function<void()>& meanwhile = nullptr) {
        QStringList entries;
        int menus = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            // A second menu for the same request would be a fault; it is closed and counted.
            if (++menus > 1) {
                menu->close();
                return;
            }
            if (meanwhile) meanwhile();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) continue;
                entries << action->text() + (action->isEnabled() ? "" : " (kapalı)");
                if (action->text() == choose) chosen = action;
            }
            menu->close();
            if (chosen) chosen->trigger();
        });
        poll.start();
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menus > 0; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(menus, 1);
        return entries;
    }
};

TEST_F(LogTools, TooltipOfTheRowUnderThePointer) {
    for (int i = 0; i < 3; ++i) Receive(std::to_string(i) + "|<b>&" + std::to_string(i));
    Settle();
    const QRect rect = View()->RowRect(1);
    ASSERT_FALSE(rect.isEmpty());
    QHelpEvent help(QEvent::ToolTip, rect.center(), View()->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(View()->viewport(), &help);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    // Shown as rich text, so the dump's columns line up, with the line's own text escaped.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    const QStringList lines = shown.toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("Geliş zamanı: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("Önceki satırdan sonra: +")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString::fromUtf8("Bayt sayısı: 5"));
    EXPECT_EQ(lines[3], DumpRow(0, "<b>&1", "<b>&1"));
    QToolTip::hideText();

    // Below the last line there is nothing to tell.
    const QPoint below(5, View()->RowRect(2).bottom() + 20);
    QHelpEvent none(QEvent::ToolTip, below, View()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(View()->viewport(), &none);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

TEST_F(LogTools, ContextMenuOffersCopiesAndSaves) {
    Receive("0|AB\r\n");
    Receive("1|second");
    Settle();
    const QStringList all = {QString::fromUtf8("Kopyala"), QString::fromUtf8("Onaltılık kopyala"),
                             QString::fromUtf8("Tümünü kopyala"),
                             QString::fromUtf8("Günlüğü kaydet…"),
                             QString::fromUtf8("Ham veriyi kaydet…")};

    // The right button picks the line under it, and the menu acts on that line.
    const QPoint first = View()->RowRect(0).center();
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, first,
                                View()->viewport()->mapToGlobal(first));
        QApplication::sendEvent(View()->viewport(), &event);
    };
    EXPECT_EQ(Menu(rightClick, QString::fromUtf8("Onaltılık kopyala")), all);
    EXPECT_EQ(list_->ItemIndex(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("41 42 0D 0A"));

    EXPECT_EQ(Menu(rightClick, QString::fromUtf8("Kopyala")), all);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("0|AB\r\n"));

    // The keyboard's ways to the menu, for the selected line.
    View()->setFocus();
    list_->SetItemIndex(1);
    Settle();
    EXPECT_EQ(Menu([&] { QTest::keyClick(View(), Qt::Key_Menu); },
                   QString::fromUtf8("Onaltılık kopyala")),
              all);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("73 65 63 6F 6E 64"));
    EXPECT_EQ(Menu([&] { QTest::keyClick(View(), Qt::Key_F10, Qt::ShiftModifier); },
                   QString::fromUtf8("Tümünü kopyala")),
              all);
    // One text line per log line, control characters in their visible form.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("0|AB\u240D\u240A\n1|second"));

    // With no line selected there is no line to copy.
    list_->SetItemIndex(-1);
    Settle();
    const QStringList none = {QString::fromUtf8("Kopyala (kapalı)"),
                              QString::fromUtf8("Onaltılık kopyala (kapalı)"), all[2], all[3],
                              all[4]};
    EXPECT_EQ(Menu([&] { QTest::keyClick(View(), Qt::Key_Menu); }), none);
}

TEST_F(LogTools, TheMenuActsOnTheLineItWasOpenedFor) {
    Receive("0|first");
    Receive("1|second");
    Settle();
    const QPoint at = View()->RowRect(0).center();
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, View()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(View()->viewport(), &event);
    };
    // While the menu is open a line comes and, as in the log, the newest is selected.
    Menu(rightClick, QString::fromUtf8("Onaltılık kopyala"), [&] { Receive("2|third"); });
    EXPECT_EQ(list_->ItemIndex(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("66 69 72 73 74"));
    // The oldest line going meanwhile leaves nothing to copy, rather than another line.
    QGuiApplication::clipboard()->clear();
    Menu(rightClick, QString::fromUtf8("Kopyala"), [&] { list_->Items().Delete(0); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(LogTools, CtrlCCopiesAndCtrlSSavesWhereTheUserSays) {
    Receive("0|one");
    Receive("1|two");
    Settle();
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("1|two"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString suggested;
    Actions()->askPath = [&](LogSave::Format format, const QString& path) {
        EXPECT_EQ(format, LogSave::Format::Text);
        suggested = path;
        return dir.filePath("chosen.log");
    };
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Actions()->Saving(); }, 10000));
    // The documents folder, and a name with the date and time of the save.
    EXPECT_TRUE(QRegularExpression(R"(/seriport-20\d{6}-\d{6}\.log$)").match(suggested).hasMatch())
        << suggested.toStdString();
    QFile saved(dir.filePath("chosen.log"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines, each ended
    EXPECT_TRUE(lines[0].endsWith("\t0|one")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\t1|two")) << lines[1].toStdString();

    // A dialog given up saves nothing.
    Actions()->askPath = [](LogSave::Format, const QString&) { return QString(); };
    Menu([&] { QTest::keyClick(View(), Qt::Key_Menu); }, QString::fromUtf8("Ham veriyi kaydet…"));
    EXPECT_FALSE(Actions()->Saving());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"chosen.log"});
}

TEST(LogActionsName, SuggestedNamesCarryTheDateAndTime) {
    const QDateTime at(QDate(2026, 12, 16), QTime(14, 3, 27));
    EXPECT_EQ(LogActions::SuggestedName(LogSave::Format::Text, at),
              QString("seriport-20261216-140327.log"));
    EXPECT_EQ(LogActions::SuggestedName(LogSave::Format::Raw, at),
              QString("seriport-20261216-140327.bin"));
}

}  // namespace
