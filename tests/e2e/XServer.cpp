/*
 * Starts a private Xvfb for one test, learns its display number through a pipe, and runs X tools
 * as clients of that display. It also asks a window to close the way a window manager would.
 * `start` must run first, because `clientEnvironment`, `tryTool` and `tool` all build on the
 * display name it stores. `tool` is `tryTool` plus a throw when the tool fails.
 */
#include "tests/e2e/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {

void XServer::start(const std::string& logPath, milliseconds timeout) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // -noreset: without it the server resets when its last client leaves, and the keyboard
    // map set by setxkbmap goes with it.
    xvfb_.start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", "1024x768x24"},
                Environment(), logPath, ready[1]);
    ::close(ready[1]);

    // Xvfb writes the display number once it listens; EOF means it died first.
    std::string number;
    // The parent's write end was closed just above, so EOF on this pipe can only mean Xvfb's own
    // copy closed.
    const auto deadline = Clock::now() + timeout;
    // The number can arrive over several reads, e.g. "1" then "7\n", so text is gathered until the
    // newline.
    while (number.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd p{ready[0], POLLIN, 0};
        // `left` is checked first because a negative timeout makes poll wait forever. A return of
        // 0 means the time ran out.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) == 0) {
            ::close(ready[0]);
            throw std::runtime_error("Xvfb did not get ready in time:\n" + xvfb_.log());
        }
        char buf[32];
        ssize_t n = ::read(ready[0], buf, sizeof buf);
        // A read cut short by a signal (EINTR) is tried again; EOF or any other error means Xvfb
        // is gone.
        if (n > 0) {
            number.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(ready[0]);
            throw std::runtime_error("Xvfb ended before it was ready:\n" + xvfb_.log());
        }
    }
    ::close(ready[0]);
    // e.g. "17\n" becomes ":17".
    display_ = ":" + number.substr(0, number.find('\n'));
}

Environment XServer::clientEnvironment() const {
    Environment env;
    // With WAYLAND_DISPLAY unset, clients that would pick Wayland first connect to this X server
    // instead.
    env.set("DISPLAY", display_).set("LC_ALL", "C.UTF-8").unset("WAYLAND_DISPLAY");
    return env;
}

RunResult XServer::tryTool(const std::vector<std::string>& argv, milliseconds timeout) const {
    return run(argv, clientEnvironment(), timeout);
}

std::string XServer::tool(const std::vector<std::string>& argv, milliseconds timeout) const {
    RunResult r = tryTool(argv, timeout);
    // The exception text comes from `describe`, so it carries what the tool said.
    if (!r.succeeded()) throw std::runtime_error(r.describe(argv));
    return r.out;
}

void sendDeleteWindow(const std::string& display, unsigned long window) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) throw std::runtime_error("cannot connect to X display " + display);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);

    Atom* list = nullptr;
    int count = 0;
    bool takesPart = false;
    // The list is read and freed only when the call succeeds; a failed call leaves `takesPart`
    // false.
    if (XGetWMProtocols(dpy, window, &list, &count)) {
        for (int i = 0; i < count; ++i) takesPart = takesPart || list[i] == deleteWindow;
        XFree(list);
    }
    if (!takesPart) {
        XCloseDisplay(dpy);
        throw std::runtime_error("the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS");
    }

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    // l[0] carries the protocol atom and l[1] the timestamp, as WM_PROTOCOLS messages require.
    ev.xclient.data.l[0] = static_cast<long>(deleteWindow);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    // XSync waits until the server has handled the send, so the event is not lost when the
    // connection closes.
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

}  // namespace e2e
