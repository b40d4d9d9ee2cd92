/*
 * Runs a private D-Bus session daemon whose socket lives in a fresh temporary folder, and points
 * its clients at it through DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR. read() runs a Python
 * reader once and turns each tab-separated output line into an Accessible, kept in output order so
 * that the depth field alone gives the tree's shape. start() must run before addTo(), read() or
 * listen(), which all build paths from dir_; stop() ends the daemon and removes the folder.
 */
#include "tests/e2e/AccessibilityBus.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

// Keeps empty fields and adds the trailing one that getline drops: "a,,b," gives "a", "", "b", "",
// while an empty text gives no fields at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Reverses the reader's escaping: backslash-t and backslash-n become tab and newline, a backslash
// before anything else gives that character, and a lone final backslash is kept.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

// Each line has six tab-separated fields: depth, role, escaped name, comma-separated states,
// "x,y,w,h" or nothing, and comma-separated selected rows; std::stoi throws on a number field that
// does not start with a number.
Accessible parsed(const std::string& line) {
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() != 6) throw std::runtime_error("unreadable line from the reader: " + line);
    Accessible a;
    a.depth = std::stoi(fields[0]);
    a.role = fields[1];
    a.name = unescaped(fields[2]);
    for (const std::string& state : split(fields[3], ','))
        if (!state.empty()) a.states.insert(state);
    if (!fields[4].empty()) {
        const std::vector<std::string> box = split(fields[4], ',');
        if (box.size() != 4) throw std::runtime_error("unreadable extents: " + line);
        a.component = true;
        a.x = std::stoi(box[0]);
        a.y = std::stoi(box[1]);
        a.width = std::stoi(box[2]);
        a.height = std::stoi(box[3]);
    }
    for (const std::string& row : split(fields[5], ','))
        if (!row.empty()) a.selectedRows.push_back(std::stoi(row));
    return a;
}

}  // namespace

// Nodes are in pre-order, so the scan stops at the first node not deeper than index; with depths
// 0,1,2,1,0, children(0) gives nodes 1 and 3.
std::vector<const Accessible*> AccessibleTree::children(std::size_t index) const {
    std::vector<const Accessible*> below;
    const int depth = nodes_.at(index).depth;
    for (std::size_t i = index + 1; i < nodes_.size() && nodes_[i].depth > depth; ++i)
        if (nodes_[i].depth == depth + 1) below.push_back(&nodes_[i]);
    return below;
}

std::vector<std::size_t> AccessibleTree::find(const std::string& role,
                                              const std::string* name) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].role == role && (!name || nodes_[i].name == *name)) found.push_back(i);
    return found;
}

// Two spaces per depth level, then role, quoted name, states and any box, e.g. a depth-1 selected
// list item named COM1 at 10,20 of size 100x18 prints as   list item "COM1" selected @10,20
// 100x18.
std::string AccessibleTree::describe() const {
    if (nodes_.empty()) return "(not on the bus)\n";
    std::ostringstream out;
    for (const Accessible& a : nodes_) {
        out << std::string(static_cast<std::size_t>(a.depth) * 2, ' ') << a.role << " \"" << a.name
            << "\"";
        for (const std::string& state : a.states) out << ' ' << state;
        if (a.component) out << " @" << a.x << ',' << a.y << ' ' << a.width << 'x' << a.height;
        out << '\n';
    }
    return out.str();
}

void AccessibilityBus::start(const Environment& env, const std::string& logPath,
                             milliseconds timeout) {
    // Its own runtime folder, so the accessibility bus's socket is this test's alone.
    char dir[] = "/tmp/seriport-atspi-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("cannot make a folder for the bus");
    dir_ = dir;
    Environment own = env;
    addTo(own);
    daemon_.start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                   "--address=unix:path=" + dir_ + "/bus"},
                  own, logPath);
    const auto deadline = Clock::now() + timeout;
    struct stat st {};
    // Polls every 10 ms for the socket file, giving up with the daemon's log if it exits or the
    // deadline passes.
    while (stat((dir_ + "/bus").c_str(), &st) != 0) {
        if (!daemon_.running() || Clock::now() >= deadline)
            throw std::runtime_error("the session bus did not start:\n" + daemon_.log());
        std::this_thread::sleep_for(milliseconds(10));
    }
}

void AccessibilityBus::stop() {
    // The accessibility bus and its registry were started by this bus and end with it.
    daemon_.stop();
    // An empty dir_ makes a second stop, such as the destructor's after an explicit one, do
    // nothing more here.
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
}

void AccessibilityBus::addTo(Environment& env) const {
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_ + "/bus").set("XDG_RUNTIME_DIR", dir_);
}

AccessibleTree AccessibilityBus::read(pid_t pid, const Environment& env,
                                      milliseconds timeout) const {
    Environment own = env;
    addTo(own);
    own.set("PYTHONIOENCODING", "utf-8").set("PYTHONWARNINGS", "ignore");
    // The distribution's interpreter: the one its AT-SPI bindings are installed for.
    const std::vector<std::string> argv = {"/usr/bin/python3", E2E_ATSPI_READER,
                                           std::to_string(pid)};
    RunResult r = run(argv, own, timeout);
    // Exit status 2 is taken as not being on the bus yet and gives an empty tree instead of an
    // error, so callers can poll.
    if (!r.timedOut && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) return {};
    if (!r.succeeded()) throw std::runtime_error(r.describe(argv));
    std::vector<Accessible> nodes;
    for (const std::string& line : split(r.out, '\n'))
        if (!line.empty()) nodes.push_back(parsed(line));
    return AccessibleTree(std::move(nodes));
}

void AccessibilityBus::listen(Process& listener, pid_t pid, const Environment& env,
                              const std::string& logPath, milliseconds timeout) const {
    Environment own = env;
    addTo(own);
    own.set("PYTHONIOENCODING", "utf-8").set("PYTHONWARNINGS", "ignore");
    listener.start({"/usr/bin/python3", E2E_ATSPI_READER, "--events", std::to_string(pid)}, own,
                   logPath);
    const auto deadline = Clock::now() + timeout;
    // Waits, polling every 20 ms, until the listener's log holds a "ready" line.
    while (listener.log().find("ready\n") == std::string::npos) {
        if (!listener.running() || Clock::now() >= deadline)
            throw std::runtime_error("the event listener did not start:\n" + listener.log());
        std::this_thread::sleep_for(milliseconds(20));
    }
}

}  // namespace e2e
