/*
 * Helpers shared by the fault tests and the DeviceCycles fixture. They parse the log list box back
 * into received text, check how a refused start looks, read the control's open error, build
 * payloads that show where they belong, and compare the process's memory and descriptor counts
 * across cycles.
 */
#include "tests/faults/FaultFixture.h"

#include "platform/automation/Dispatch.h"
#include "tests/support/Probe.h"

namespace faults {

// Searching from offset 7 skips the space, the hex pair and the first four-space gap. For " 41
// 65    A" the search finds offset 9, and substr(13) gives "A". The first malformed line stops the
// walk.
std::string LoggedText(TListBox* log) {
    // " 41    65    A": a space, two hex digits, four spaces, the decimal code, four spaces.
    std::string text;
    TStrings& lines = log->Items();
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines[i].Bytes();
        const std::size_t codes = line.find("    ", 7);
        if (line.size() < 12 || codes == std::string::npos)
            return text + "<bad line: " + line + ">";
        text += line.substr(codes + 4);
    }
    return text;
}

// An ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ExpectStartRefused(TForm1* form, const BoxWatcher& boxes) {
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, QString::fromUtf8("Hata"));
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8("Seri port açılamıyor"));
    EXPECT_EQ(form->Button3->Caption(), "Başlat"_ansi);
    EXPECT_FALSE(form->MSComm1->PortOpen());
}

std::string OpenError(TMSComm* control) {
    try {
        // The open is really attempted: when it succeeds, the port stays open and the result is
        // empty.
        control->SetPortOpen(true);
    } catch (const EOleException& e) {
        return e.what();
    }
    return {};
}

std::string Numbered(std::size_t size) {
    std::string text;
    text.reserve(size + 16);
    // With size 5 the loop stops at "0,1,2," (6 bytes), and resize cuts it to "0,1,2". The reserve
    // leaves room for that overshoot. A size of 0 returns empty.
    for (std::size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ',';
    text.resize(size);
    return text;
}

std::string FirstDifference(const std::string& got, const std::string& sent) {
    std::size_t at = 0;
    while (at < got.size() && at < sent.size() && got[at] == sent[at]) ++at;
    // For got "abc" and sent "abd", at is 2, giving "got 3 of 3 bytes, first difference at 2: got
    // "c", sent "d"".
    if (at == got.size() && at == sent.size()) return "same";
    return "got " + std::to_string(got.size()) + " of " + std::to_string(sent.size()) +
           " bytes, first difference at " + std::to_string(at) + ": got \"" + got.substr(at, 24) +
           "\", sent \"" + sent.substr(at, 24) + "\"";
}

void DeviceCycles::SetUp() {
    FormTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(scratch.isValid());
}

support::IdleUse DeviceCycles::Quiet(std::chrono::milliseconds span) {
    // The new watcher starts empty, so boxes seen before Quiet are not in it afterwards.
    boxes.reset();
    const support::IdleUse idle = support::IdleFor(span);
    boxes = std::make_unique<BoxWatcher>();
    return idle;
}

DeviceCycles::Footprint DeviceCycles::Measure() {
    support::IdleFor(std::chrono::milliseconds(10));
    return {support::ResidentBytes(), support::OpenDescriptors()};
}

void DeviceCycles::ExpectNoGrowth(const Footprint& baseline, const Footprint& now) {
    // Slack is 1 MiB in bytes. The difference is taken in long long so that shrinking memory goes
    // negative instead of wrapping.
    constexpr long long kResidentSlack = 1 << 20;
    constexpr int kDescriptorSlack = 2;
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so resident memory grows by design
    // there; its own leak check stands in for this one.
    EXPECT_LE(static_cast<long long>(now.resident) - static_cast<long long>(baseline.resident),
              kResidentSlack);
#endif
    // Up to two more descriptors than at the baseline are allowed.
    EXPECT_LE(now.descriptors, baseline.descriptors + kDescriptorSlack);
}

}  // namespace faults
