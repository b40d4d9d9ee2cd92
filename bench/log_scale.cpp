// Benchmark 5: the log as it grows. Lines of 20 bytes go into the real form's log the way
// the receive handler adds them (add, then select the last line), one event-loop turn per
// line while measuring, up to 1,000,000 lines. Figures: the cost of one append at 1k,
// 100k and 1M lines, and the memory a line takes beyond its text. Also noted: what one
// repaint of the log costs when its lines are long random chunks, as in a flood.
//
//   seriport_bench_log [--lines=1000000]
#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/Bench.h"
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
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    Form1->Show();
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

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
    report.Note("resident memory at " + std::to_string(log.added) + " lines",
                Fixed(static_cast<double>(rssAfter) / 1048576.0, 1) + " MiB");
    report.Note("one repaint of the log, 4 KiB random lines (median)",
                Fixed(Median(paints), 2) + " ms");
    const int status = report.Print();
    std::fflush(stdout);
    _exit(status);
}
