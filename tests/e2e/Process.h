// Child processes with bounded waits, for driving the built program and the X tools
// around it. Every wait has a deadline; a child is always reaped by its own pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The environment a child gets: this process's own, with some variables set or removed.
class Environment {
  public:
    Environment();
    Environment& set(const std::string& name, const std::string& value);
    Environment& unset(const std::string& name);
    std::vector<std::string> entries() const;

  private:
    std::map<std::string, std::string> vars_;
};

// A long-running child (the X server, the program). Its stdout and stderr go to a file so
// that a failure can show what it said. Stopped on destruction.
class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // Starts argv[0] (looked up in PATH). keepFd, if not -1, stays open in the child.
    void start(const std::vector<std::string>& argv, const Environment& env,
               const std::string& logPath, int keepFd = -1);
    pid_t pid() const { return pid_; }
    bool running();
    // The raw wait status once the child has ended, or nothing if it is still running at
    // the deadline.
    std::optional<int> waitFor(milliseconds timeout);
    // SIGTERM, a bounded wait, then SIGKILL; reaps the child. Safe to call twice.
    void stop();
    // What the child has written so far, for failure messages.
    std::string log() const;

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string logPath_;
};

struct RunResult {
    bool timedOut = false;
    int status = -1;  // raw wait status
    std::string out;
    std::string err;
    bool succeeded() const;
    std::string describe(const std::vector<std::string>& argv) const;
};

// Runs a short-lived tool to its end, killing it at the deadline.
RunResult run(const std::vector<std::string>& argv, const Environment& env, milliseconds timeout);

// "exit status 0", "killed by signal 9", for messages.
std::string describeStatus(int status);

}  // namespace e2e
