// A private accessibility bus for one test, and a reader of what a program shows on it, as a
// screen reader sees it (AT-SPI, through the distribution's Python bindings).
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/Process.h"

namespace e2e {

// One object of a program on the bus.
struct Accessible {
    int depth = 0;
    std::string role;  // AT-SPI's name for it: "list", "list item", "push button"
    std::string name;
    std::set<std::string> states;  // AT-SPI's names: "selected", "focused"
    bool component = false;        // whether it has a place on the screen, given below
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<int> selectedRows;  // for a table (a list is one)

    bool has(const std::string& state) const { return states.count(state) > 0; }
};

// The objects of a program, parents before their children.
class AccessibleTree {
  public:
    AccessibleTree() = default;
    explicit AccessibleTree(std::vector<Accessible> nodes) : nodes_(std::move(nodes)) {}
    bool empty() const { return nodes_.empty(); }
    const std::vector<Accessible>& nodes() const { return nodes_; }
    // The objects directly below nodes()[index].
    std::vector<const Accessible*> children(std::size_t index) const;
    // Indexes of the objects with this role (and, if given, name).
    std::vector<std::size_t> find(const std::string& role, const std::string* name = nullptr) const;
    // The whole tree as text, for failure messages.
    std::string describe() const;

  private:
    std::vector<Accessible> nodes_;
};

class AccessibilityBus {
  public:
    AccessibilityBus() = default;
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;
    ~AccessibilityBus() { stop(); }

    // Starts a session bus of its own; the accessibility bus and its registry are started by
    // it on demand, as a desktop session does, and end with it.
    void start(const Environment& env, const std::string& logPath, milliseconds timeout);
    void stop();
    // What a client of this bus needs in its environment.
    void addTo(Environment& env) const;
    // What the program with process id `pid` shows on the bus; empty while it is not on it.
    AccessibleTree read(pid_t pid, const Environment& env,
                        milliseconds timeout = milliseconds(10000)) const;

    // Starts `listener` listening for the events of the program with process id `pid`, as a
    // screen reader listens, and returns once it is registered. It writes each event to its
    // log as "type <TAB> role <TAB> name <TAB> detail1" (the name escaped as in read()).
    void listen(Process& listener, pid_t pid, const Environment& env, const std::string& logPath,
                milliseconds timeout) const;

  private:
    Process daemon_;
    std::string dir_;
};

}  // namespace e2e
