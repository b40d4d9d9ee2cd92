// Benchmark 6: start-up. From exec to the window being shown, for the program and for a
// bare Qt program that shows one empty window, in turns, in one X server (Xvfb). "Shown"
// is the moment the X server maps the first top-level window of the new client: with no
// window manager that is when it sends the window its first Expose. Median of 10 runs.
//
// Both start on a private session bus, as in a desktop session: Qt's accessibility bridge
// connects to it at a window's first accessibility event, which a window with text raises
// before it is shown and an empty window only after. Without a bus, libdbus tries to start
// one (it forks the process and looks for dbus-launch) at that moment; --no-session-bus
// measures that case.
//
//   seriport_bench_startup [--runs=10] [--program=PATH] [--no-session-bus]
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Bench.h"

using namespace bench;

namespace {

// Xvfb on a display of its own choosing (-displayfd), stopped at the end.
class XServer {
  public:
    XServer() {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c;
        pollfd p{ready[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        display_ = ":" + number;
    }
    ~XServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Milliseconds from exec to the first top-level window of the child being mapped.
double TimeToShown(Display* x, const std::map<std::string, std::string>& env,
                   const std::string& program) {
    const Window root = DefaultRootWindow(x);
    XSync(x, True);  // drop what earlier runs left
    const std::uint64_t start = NowNs();
    Child child({program}, env);
    const std::uint64_t deadline = start + 30000000000u;
    for (;;) {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == MapNotify && e.xmap.event == root) {
                const double ms = static_cast<double>(NowNs() - start) / 1e6;
                child.Finish(0);  // closes its stdin; the destructor ends it
                return ms;
            }
        }
        if (NowNs() > deadline) throw std::runtime_error(program + " never showed a window");
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    bool sessionBus = true;
    std::string program = ExecutableDir() + "/../src/app/seriport";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::stoi(argv[i] + 7);
        if (std::strncmp(argv[i], "--program=", 10) == 0) program = argv[i] + 10;
        if (std::strcmp(argv[i], "--no-session-bus") == 0) sessionBus = false;
    }
    const std::string bare = ExecutableDir() + "/seriport_bench_window";

    XServer server;
    Display* x = XOpenDisplay(server.Display().c_str());
    if (!x) throw std::runtime_error("cannot open " + server.Display());
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    std::map<std::string, std::string> env{{"DISPLAY", server.Display()},
                                           {"QT_QPA_PLATFORM", "xcb"}};
    std::unique_ptr<Child> bus;
    if (sessionBus) {
        bus =
            std::make_unique<Child>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--print-address=1"},
                                    env);
        env["DBUS_SESSION_BUS_ADDRESS"] = bus->ReadLine(30000);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the children inherit the rest
    }

    // One run of each first: the font cache and the page cache warm up for both alike.
    TimeToShown(x, env, program);
    TimeToShown(x, env, bare);
    std::vector<double> p, b;
    std::fprintf(stderr, "start-up: %d runs each, in turns, %s\n", runs,
                 sessionBus ? "on a session bus" : "without a session bus");
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            p.push_back(TimeToShown(x, env, program));
            b.push_back(TimeToShown(x, env, bare));
        } else {
            b.push_back(TimeToShown(x, env, bare));
            p.push_back(TimeToShown(x, env, program));
        }
        std::fprintf(stderr, "  run %2d: program %7.1f ms, empty window %7.1f ms\n", i + 1,
                     p.back(), b.back());
    }
    XCloseDisplay(x);

    Report report("6: start-up, exec to the window shown (median of " + std::to_string(runs) +
                  ", Xvfb, " + (sessionBus ? "session bus" : "no session bus") + ")");
    report.Note("bare Qt window", Fixed(Median(b), 1) + " ms");
    report.Note("program", Fixed(Median(p), 1) + " ms");
    const double ratio = Median(p) / Median(b);
    report.Figure("program / bare window", Fixed(ratio, 2), "<= 1.30", ratio <= 1.3);
    return report.Print();
}
