// A private X server (Xvfb) for one test, and the X tools that act on it as a user would.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/Process.h"

namespace e2e {

class XServer {
  public:
    // Starts Xvfb on a display number it picks itself (-displayfd), so parallel tests never
    // race for one, and returns once it accepts clients.
    void start(const std::string& logPath, milliseconds timeout);
    void stop() { xvfb_.stop(); }
    const std::string& display() const { return display_; }

    // The environment of a client of this server. The UTF-8 locale matters to xdotool,
    // which decodes the text it types by the locale.
    Environment clientEnvironment() const;
    // Runs an X tool to its end and returns its stdout; throws with what it said if it fails.
    std::string tool(const std::vector<std::string>& argv,
                     milliseconds timeout = milliseconds(10000)) const;
    // Runs an X tool and reports whether it succeeded, for polling.
    RunResult tryTool(const std::vector<std::string>& argv,
                      milliseconds timeout = milliseconds(10000)) const;

  private:
    Process xvfb_;
    std::string display_;
};

// What a window manager does when the user clicks the close button of a frame: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Throws if the window does not
// take part in that protocol (a manager would then kill the client instead).
void sendDeleteWindow(const std::string& display, unsigned long window);

}  // namespace e2e
