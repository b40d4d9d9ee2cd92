// The rule every transport follows when the line changes while open (Transport.h): try the
// next line; when it is refused, put the current one back; when even that no longer takes,
// close and say so. A transport here takes or refuses each line as its row says, so each
// case shows what was tried, in which order, and where the transport ends up.
#include <deque>
#include <vector>

#include "platform/comm/Transport.h"
#include "tests/comm/ControlFixture.h"

namespace {

using comm::LineSettings;
using comm::StopBits;

constexpr LineSettings kCurrent{9600, 'n', 8, StopBits::One};
constexpr LineSettings kNext{19200, 'e', 7, StopBits::Two};

class ScriptedTransport final : public comm::Transport {
  public:
    // `takes`: the answers to the lines tried, in order. `never`: what it never does.
    ScriptedTransport(std::deque<bool> takes, bool neverNext)
        : Transport(QStringLiteral("test://")), takes_(std::move(takes)), neverNext_(neverNext) {}

    void open(const comm::TransportConfig& config) override {
        open_ = true;
        line_ = config.line;
    }
    void close(std::chrono::milliseconds) override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(std::string_view) override {}
    std::string read(qint64) override { return {}; }
    qint64 bytesAvailable() const override { return 0; }
    qint64 bytesToWrite() const override { return 0; }

    const LineSettings& current() const { return line_; }
    std::vector<LineSettings> tried;

  protected:
    QString unsupported(const LineSettings& line) const override {
        return neverNext_ && line == kNext ? QStringLiteral("never done here") : QString();
    }
    QString tryLine(const LineSettings& line) override {
        tried.push_back(line);
        const bool took = !takes_.empty() && takes_.front();
        if (!takes_.empty()) takes_.pop_front();
        return took ? QString() : QStringLiteral("refused %1 baud").arg(line.baud);
    }
    void closeNow() override { open_ = false; }

  private:
    std::deque<bool> takes_;
    bool neverNext_;
    bool open_ = false;
};

struct RuleRow {
    const char* name;
    bool openFirst;
    std::deque<bool> takes;
    bool neverNext;
    const char* error;  // empty: no error
    std::vector<LineSettings> tried;
    LineSettings current;
    bool openAfter;
};

void PrintTo(const RuleRow& row, std::ostream* os) {
    *os << row.name;
}

class SettingsRule : public testing::TestWithParam<RuleRow> {};

TEST_P(SettingsRule, TriesTheNextLineThenTheCurrentOneThenCloses) {
    const RuleRow& row = GetParam();
    ScriptedTransport transport(row.takes, row.neverNext);
    if (row.openFirst) transport.open(comm::TransportConfig{kCurrent});
    EXPECT_EQ(commtest::ErrorOf([&] { transport.applySettings(kNext); }), row.error);
    EXPECT_EQ(transport.tried, row.tried);
    EXPECT_EQ(transport.current(), row.current);
    EXPECT_EQ(transport.isOpen(), row.openAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, SettingsRule,
    testing::Values(
        RuleRow{"ClosedKeepsTheNextLineForTheOpen", false, {}, false, "", {}, kNext, false},
        RuleRow{"NextLineTakes", true, {true}, false, "", {kNext}, kNext, true},
        RuleRow{"RefusedNextLinePutsTheCurrentOneBack",
                true,
                {false, true},
                false,
                "Cannot apply 19200,e,7,2 to test://: refused 19200 baud",
                {kNext, kCurrent},
                kCurrent,
                true},
        RuleRow{"NeitherLineTakesSoItCloses",
                true,
                {false, false},
                false,
                "Cannot apply 19200,e,7,2 to test://: refused 19200 baud; the port was closed",
                {kNext, kCurrent},
                kCurrent,
                false},
        RuleRow{"WhatItNeverDoesIsNotTried",
                true,
                {},
                true,
                "Cannot apply 19200,e,7,2 to test://: never done here",
                {},
                kCurrent,
                true}),
    [](const testing::TestParamInfo<RuleRow>& info) { return info.param.name; });

}  // namespace
