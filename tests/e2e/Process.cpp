/*
 * Forks and execs children for the end-to-end tests, with deadlines on their waits. A Process
 * keeps one long-running child whose stdout and stderr go to a log file; running(), waitFor() and
 * stop() share pid_ and status_, which holds the wait status once the child is reaped so it is not
 * waited for twice. run() instead reads a short tool's stdout and stderr through two pipes until
 * both close or time runs out, then reaps it. Environment starts as this process's variables and
 * becomes "NAME=value" entries for exec.
 */
#include "tests/e2e/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

// argv and envp as exec wants them, built before fork so the child only calls
// async-signal-safe functions.
struct ExecArgs {
    std::vector<std::string> argv, env;
    std::vector<char*> argvPtrs, envPtrs;
    ExecArgs(const std::vector<std::string>& a, const Environment& e) : argv(a), env(e.entries()) {
        if (argv.empty()) throw std::invalid_argument("empty command line");
        // The string vectors are complete before any pointer is taken and not changed after, so
        // the pointers stay valid for the object's life; exec needs the trailing null.
        for (auto& s : argv) argvPtrs.push_back(s.data());
        argvPtrs.push_back(nullptr);
        for (auto& s : env) envPtrs.push_back(s.data());
        envPtrs.push_back(nullptr);
    }
};

// Returns only if exec failed; _exit with 127 skips atexit handlers and stdio buffers copied from
// the parent.
[[noreturn]] void execOrDie(ExecArgs& args) {
    execvpe(args.argvPtrs[0], args.argvPtrs.data(), args.envPtrs.data());
    static const char msg[] = "exec failed\n";
    (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
    _exit(127);
}

std::string joined(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

// Splits each entry at its first '=', so values may contain '='; entries without one are skipped.
Environment::Environment() {
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars_[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
}

Environment& Environment::set(const std::string& name, const std::string& value) {
    vars_[name] = value;
    return *this;
}

Environment& Environment::unset(const std::string& name) {
    vars_.erase(name);
    return *this;
}

std::vector<std::string> Environment::entries() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : vars_) out.push_back(k + "=" + v);
    return out;
}

void Process::start(const std::vector<std::string>& argv, const Environment& env,
                    const std::string& logPath, int keepFd) {
    if (pid_ > 0) throw std::logic_error("process already started: " + joined(argv));
    ExecArgs args(argv, env);
    logPath_ = logPath;
    // O_CLOEXEC keeps this descriptor out of the exec'd program; the dup2 copies onto stdout and
    // stderr do not carry the flag, so only they survive.
    int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) throw std::runtime_error("cannot create " + logPath + ": " + strerror(errno));
    pid_t pid = fork();
    if (pid < 0) {
        ::close(logFd);
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    }
    if (pid == 0) {
        // Its own process group, so a terminal's ^C to the test does not race our cleanup.
        setpgid(0, 0);
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        // Clearing FD_CLOEXEC lets keepFd survive the exec even if it was opened with that flag.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        execOrDie(args);
    }
    ::close(logFd);
    pid_ = pid;
    status_.reset();
}

// A reaped pid cannot be waited for again, so its status is kept in status_ and later calls answer
// from it.
bool Process::running() {
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

std::optional<int> Process::waitFor(milliseconds timeout) {
    if (pid_ <= 0) throw std::logic_error("waiting for a process that was never started");
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return status_;
}

// Does nothing if never started or already reaped; after 3 s without exiting on SIGTERM it sends
// SIGKILL and waits without WNOHANG.
void Process::stop() {
    if (pid_ <= 0 || !running()) return;
    kill(pid_, SIGTERM);
    if (!waitFor(milliseconds(3000))) {
        kill(pid_, SIGKILL);
        int st = 0;
        if (waitpid(pid_, &st, 0) == pid_) status_ = st;
    }
}

std::string Process::log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool RunResult::succeeded() const {
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RunResult::describe(const std::vector<std::string>& argv) const {
    std::string s = "`" + joined(argv) + "` ";
    s += timedOut ? "did not finish in time" : "ended with " + describeStatus(status);
    if (!out.empty()) s += "\n  stdout: " + out;
    if (!err.empty()) s += "\n  stderr: " + err;
    return s;
}

RunResult run(const std::vector<std::string>& argv, const Environment& env, milliseconds timeout) {
    ExecArgs args(argv, env);
    int outPipe[2], errPipe[2];
    // A read end sees end of file only once every write end is closed: O_CLOEXEC keeps stray
    // copies out of the tool, and the parent closes its own write ends after the fork.
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execOrDie(args);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    RunResult r;
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        // Time left is recomputed each pass, so the whole read stays within the deadline; a signal
        // interrupting poll just loops again.
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            r.timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // n == 0 is end of file; a read interrupted by a signal is retried on the next pass,
            // and any other error closes that pipe.
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    if (r.timedOut) kill(pid, SIGKILL);
    // The pipes are closed, so a tool that lingered past its output is killed here too.
    while (true) {
        int st = 0;
        // Without a timeout the wait does not block: it retries every 5 ms and, past the deadline,
        // marks a timeout and kills, so the next pass blocks.
        pid_t w = waitpid(pid, &st, r.timedOut ? 0 : WNOHANG);
        if (w == pid) {
            r.status = st;
            break;
        }
        if (w < 0) break;
        if (Clock::now() >= deadline) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            continue;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return r;
}

// For example exit(3) gives "exit status 3" and SIGKILL gives "signal 9"; any other status is
// printed as its raw number.
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

}  // namespace e2e
