// Benchmark 8: drawing the log at a steady rate, without a serial port or an X server in the
// way, so that what the drawing costs shows apart from the wake-ups of a real device. Lines
// of 64 received bytes go into the real form's log the way the receive handler adds them,
// 180 a second (115,200 baud in 64-byte chunks), for a while; the figures are the process's
// CPU time over that interval, the frames drawn and the rows they painted (at least four
// frames a second, and each line drawn about once), and what one frame of a screenful of new
// rows costs on its own.
//
//   seriport_bench_paint [--seconds=6]
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/host/MainForm.h"
#include "bench/support/Bench.h"
#include "platform/vcl/LogView.h"
#include "src/app/Unit1.h"
#include "src/exchange/ReceiveLine.h"

using namespace bench;

namespace {

constexpr double kLinesPerSecond = 11520.0 / 64;

// Counts the log's frames and the rows their paint events covered.
class PaintCount : public QObject {
  public:
    PaintCount(LogView* view, int rowHeight) : rowHeight_(rowHeight) {
        view->viewport()->installEventFilter(this);
        QObject::connect(view, &LogView::Refreshed, this, [this] { ++frames; });
    }
    long frames = 0;
    long rows = 0;
    long events = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            rows += (area.height() + rowHeight_ - 1) / rowHeight_;
            ++events;
        }
        return false;
    }

  private:
    int rowHeight_;
};

struct Feed {
    TListBox* box;
    std::string noise = RandomBytes(64 * 4096, 5);
    std::size_t at = 0;

    // As the receive handler adds a chunk.
    void Chunk() {
        const AnsiString chunk(noise.substr(at, 64));
        at = (at + 64) % noise.size();
        TStrings& log = box->Items();
        log.Add(exchange::ReceiveLine(chunk));
        box->SetItemIndex(log.Count() - 1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 6;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::stod(argv[i] + 10);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ShowMainForm(argc, argv);

    auto* view = qobject_cast<LogView*>(Form1->ListBox1->Widget());
    Feed feed{Form1->ListBox1};
    for (int i = 0; i < 200; ++i) feed.Chunk();  // every glyph the noise has, looked up once
    QCoreApplication::processEvents();
    const int rowHeight = std::max(1, view->RowRect(view->TopRow()).height());
    PaintCount count(view, rowHeight);

    // The steady stream, on a precise timer as a device's chunks come.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    const std::uint64_t start = NowNs();
    long sent = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double due = static_cast<double>(NowNs() - start) / 1e9 * kLinesPerSecond;
        while (sent < static_cast<long>(due)) {
            if (!getenv("NOFEED")) feed.Chunk();
            ++sent;
        }
    });
    const std::uint64_t cpu0 = CpuNs(getpid());
    tick.start(5);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    while (!view->FramesDone()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::uint64_t cpu1 = CpuNs(getpid());
    const double wall = static_cast<double>(NowNs() - start) / 1e9;
    const long steadyRows = count.rows, steadyEvents = count.events;
    const double cpuPercent = 100.0 * static_cast<double>(cpu1 - cpu0) / 1e9 / wall;

    // One frame of a screenful of rows never drawn before, as when lines come faster than a
    // screenful a frame.
    const int shown = view->RowsShown() + 1;
    std::vector<double> frames;
    for (int i = 0; i < 30; ++i) {
        for (int n = 0; n < shown; ++n) feed.Chunk();
        const std::uint64_t t0 = NowNs();
        view->viewport()->repaint();
        frames.push_back(static_cast<double>(NowNs() - t0) / 1e6);
        QCoreApplication::processEvents();
    }
    const double frameMs = Median(frames);

    Report report("8: drawing the log at 180 lines a second (64-byte chunks, offscreen, " +
                  Fixed(seconds, 0) + " s)");
    report.Note("CPU of the process", Fixed(cpuPercent, 2) + " % of a core");
    report.Note("lines added", std::to_string(sent));
    const double framesPerSecond = static_cast<double>(count.frames) / wall;
    report.Figure("frames a second", Fixed(framesPerSecond, 1), ">= 4 (never a frozen log)",
                  framesPerSecond >= 4);
    const double rowsPerLine = static_cast<double>(steadyRows) / static_cast<double>(sent);
    report.Figure("rows painted per line added",
                  Fixed(rowsPerLine, 2) + " (" + Fixed(static_cast<double>(steadyRows) / wall, 0) +
                      " a second)",
                  "<= 1.25 (once, and the row the selection leaves)", rowsPerLine <= 1.25);
    report.Note("paint events a second", Fixed(static_cast<double>(steadyEvents) / wall, 1));
    report.Note("a frame of " + std::to_string(shown) + " new rows (median)",
                Fixed(frameMs, 2) + " ms, " + Fixed(1000 * frameMs / shown, 1) + " us a row");
    report.Note("row height", std::to_string(rowHeight) + " px");
    const int status = report.Print();
    std::fflush(stdout);
    _exit(status);
}
