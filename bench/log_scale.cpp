// Benchmark 5: the log as it grows. Lines of 20 bytes go into the real form's log the way
// the receive handler adds them (add, then select the last line), one event-loop turn per
// line while measuring, up to 1,000,000 lines. Figures: the cost of one append at 1k,
// 100k and 1M lines, the memory a line takes beyond its text, and saving the million-line
// log (as text and as raw data) while lines keep coming: how long it takes, and how late
// the event loop runs meanwhile. Also noted: what one repaint of the log costs when its
// lines are long random chunks, as in a flood.
//
//   seriport_bench_log [--lines=1000000]
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/host/MainForm.h"
#include "bench/support/Bench.h"
#include "platform/vcl/LogActions.h"
#include "platform/vcl/LogView.h"
#include "src/app/Unit1.h"

using namespace bench;

namespace {

constexpr int kWindow = 500;  // appends measured at each size

std::string Line20(std::uint64_t n) {
    std::string line = std::to_string(n);
    line.insert(0, 20 - line.size(), ' ');
    return line;
}

struct Log {
    TListBox* box;
    std::uint64_t added = 0;

    void Append() {
        TStrings& items = box->Items();
        items.Add(AnsiString(Line20(added++)));
        box->SetItemIndex(items.Count() - 1);
    }
    // Adds lines quickly up to `count`, letting the event loop turn now and then.
    void FillTo(std::uint64_t count) {
        while (added < count) {
            Append();
            if (added % 1000 == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    // Nanoseconds per append, each followed by one event-loop turn as in the program.
    double Measure() {
        const std::uint64_t start = NowNs();
        for (int i = 0; i < kWindow; ++i) {
            Append();
            QCoreApplication::processEvents();
        }
        return static_cast<double>(NowNs() - start) / kWindow;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t lines = 1000000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--lines=", 8) == 0) lines = std::stoull(argv[i] + 8);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ShowMainForm(argc, argv);

    Log log{Form1->ListBox1};
    const std::uint64_t rssBefore = ResidentBytes();
    std::vector<std::pair<std::uint64_t, double>> costs;
    for (std::uint64_t at : {std::uint64_t{1000}, std::uint64_t{100000}, lines}) {
        log.FillTo(at - kWindow);
        costs.push_back({at, log.Measure()});
        std::fprintf(stderr, "  %8llu lines: %.1f us per append\n",
                     static_cast<unsigned long long>(at), costs.back().second / 1000);
    }
    QCoreApplication::processEvents();
    const std::uint64_t rssAfter = ResidentBytes();
    const double perLine =
        static_cast<double>(rssAfter - rssBefore) / static_cast<double>(log.added) - 20.0;

    // Saving it while lines keep coming, one every 2 ms; a 10 ms timer measures how late
    // the loop runs meanwhile.
    auto* actions = Form1->ListBox1->Widget()->findChild<LogActions*>();
    struct Saved {
        double seconds = 0;
        double worstLateMs = 0;
        bool ok = false;
    };
    auto saveOnce = [&](LogSave::Format format, const std::string& path) {
        QTimer more;
        QObject::connect(&more, &QTimer::timeout, [&] { log.Append(); });
        more.start(2);
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        std::uint64_t due = NowNs() + 10000000u;
        Saved saved;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const std::uint64_t now = NowNs();
            saved.worstLateMs = std::max(
                saved.worstLateMs, (static_cast<double>(now) - static_cast<double>(due)) / 1e6);
            due = now + 10000000u;
        });
        tick.start(10);
        const int lines = Form1->ListBox1->Items().Count();
        const std::uint64_t start = NowNs();
        actions->SaveTo(format, QString::fromStdString(path));
        while (actions->Saving()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        saved.seconds = static_cast<double>(NowNs() - start) / 1e9;
        const std::uint64_t expected = format == LogSave::Format::Raw ? 20u * lines : 0;
        struct stat st {};
        saved.ok =
            ::stat(path.c_str(), &st) == 0 &&
            (expected == 0 ? st.st_size > 0 : static_cast<std::uint64_t>(st.st_size) == expected);
        ::unlink(path.c_str());
        return saved;
    };
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const Saved text = saveOnce(LogSave::Format::Text, dir + "/seriport-bench-log.log");
    const Saved raw = saveOnce(LogSave::Format::Raw, dir + "/seriport-bench-log.bin");
    std::fprintf(stderr, "  save as text: %.2f s, worst lateness %.1f ms; raw: %.2f s, %.1f ms\n",
                 text.seconds, text.worstLateMs, raw.seconds, raw.worstLateMs);

    // A flood's log: long lines of random bytes, every value included.
    Form1->ListBox1->Items().Clear();
    const std::string noise = RandomBytes(4096 * 64, 7);
    for (int i = 0; i < 64; ++i) {
        Form1->ListBox1->Items().Add(
            AnsiString(noise.substr(static_cast<std::size_t>(i) * 4096, 4096)));
        Form1->ListBox1->SetItemIndex(i);
    }
    QCoreApplication::processEvents();
    auto* view = qobject_cast<LogView*>(Form1->ListBox1->Widget());
    std::vector<double> paints;
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t start = NowNs();
        view->viewport()->repaint();
        paints.push_back(static_cast<double>(NowNs() - start) / 1e6);
    }

    Report report("5: log scale (lines of 20 bytes, the last selected after each)");
    for (const auto& [at, ns] : costs)
        report.Note("append at " + std::to_string(at) + " lines", Fixed(ns / 1000, 1) + " us");
    const double ratio = costs.back().second / costs.front().second;
    report.Figure("append at " + std::to_string(lines) + " / at 1000", Fixed(ratio, 2), "<= 2",
                  ratio <= 2);
    report.Figure("memory per line beyond its text", Fixed(perLine, 1) + " bytes", "<= 64 bytes",
                  perLine <= 64);
    for (const auto& [name, saved] : {std::pair{"text", text}, std::pair{"raw data", raw}}) {
        report.Figure(std::string("save the log as ") + name + ", lines coming",
                      Fixed(saved.seconds, 2) + " s" + (saved.ok ? "" : " (file WRONG)"), "<= 2 s",
                      saved.ok && saved.seconds <= 2);
        report.Figure(std::string("event-loop lateness while saving as ") + name + " (worst)",
                      Fixed(saved.worstLateMs, 1) + " ms", "<= 40 ms (a frame)",
                      saved.worstLateMs <= 40);
    }
    report.Note("resident memory at " + std::to_string(log.added) + " lines",
                Fixed(static_cast<double>(rssAfter) / 1048576.0, 1) + " MiB");
    report.Note("one repaint of the log, 4 KiB random lines (median)",
                Fixed(Median(paints), 2) + " ms");
    const int status = report.Print();
    std::fflush(stdout);
    _exit(status);
}
