// The built program in a real X server, used the way a person uses it: real pointer and
// key events at the controls' places in the window, and the far end of the serial line held
// by the test as the master of the program's own pseudo-terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AccessibilityBus.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/XServer.h"
#include "tests/support/Pty.h"

namespace e2e {
namespace {

// Where the controls are, in client pixels of the 467 x 559 window.
struct Control {
    int left, top, width, height;
};
constexpr Control ListBox1{0, 0, 329, 552};    // the log
constexpr Control Edit1{336, 8, 121, 21};      // the send line
constexpr Control Button1{336, 40, 123, 25};   // "Data Gönder"
constexpr Control Edit2{336, 80, 41, 21};      // decimal code
constexpr Control Edit3{336, 112, 41, 21};     // hex code
constexpr Control Button3{336, 352, 121, 25};  // "Başlat" / "Durdur"
constexpr Control Button2{384, 416, 75, 25};   // "Çıkış"

constexpr int kClientWidth = 467;
constexpr int kClientHeight = 559;

// Generous, because the machine is shared; every wait ends as soon as its condition holds.
constexpr milliseconds kStartup{30000};
constexpr milliseconds kStep{10000};
// How long to watch for bytes that should not come. Only how sensitive the check is depends
// on it: a slow machine can let a stray byte through, never fail a correct program.
constexpr milliseconds kQuiet{300};

const std::string kTitle = "Seri port arabirimi";

// "Merhaba ığüşöç İĞÜŞÖÇ" as typed, and as code page 1254 puts it on the line.
const std::string kTurkishText = "Merhaba ığüşöç İĞÜŞÖÇ";
const std::string kTurkishBytes =
    std::string("Merhaba ") + "\xFD\xF0\xFC\xFE\xF6\xE7" + " " + "\xDD\xD0\xDC\xDE\xD6\xC7";

// Bytes as hex, so that a mismatch on the line reads as bytes.
std::string hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", c);
        s += b;
    }
    return s.empty() ? "(nothing)" : s;
}

bool waitSlaveOpen(const support::Pty& pty, bool open, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pty.SlaveOpen() != open) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

std::string currentTestFileStem() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string s = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : s)
        if (c == '/') c = '_';
    return s;
}

class SeriportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(SERIPORT_BINARY, X_OK), 0)
            << "the program is not built: " << SERIPORT_BINARY;
        ASSERT_FALSE(pty_.SlaveOpen()) << "the pty cannot tell whether the port is open";

        const std::string stem = std::string(E2E_ARTIFACT_DIR) + "/" + currentTestFileStem();
        x_.start(stem + ".xvfb.log", kStartup);
        x_.tool({"setxkbmap", "tr"});
        startProgram(stem + ".seriport.log");
    }

    void TearDown() override {
        program_.stop();
        x_.stop();
    }

    // What the program is started with after its own name.
    virtual std::vector<std::string> arguments() const { return {}; }
    // Anything the program's environment needs on top, set up before it starts.
    virtual void prepare(Environment&) {}

    void startProgram(const std::string& logPath) {
        Environment env = x_.clientEnvironment();
        // The real platform plugin: this test is about the program on X, not offscreen.
        env.unset("QT_QPA_PLATFORM").unset("LC_ALL").set("SERIPORT_COM1", pty_.SlavePath());
        prepare(env);
        std::vector<std::string> argv{SERIPORT_BINARY};
        for (const std::string& argument : arguments()) argv.push_back(argument);
        program_.start(argv, env, logPath);
        window_ = waitForWindow();
        // The clicks below go to layout positions, which hold only at the layout's size.
        const std::string geometry = x_.tool({"xdotool", "getwindowgeometry", "--shell", window_});
        ASSERT_NE(geometry.find("WIDTH=" + std::to_string(kClientWidth) + "\n"), std::string::npos)
            << geometry;
        ASSERT_NE(geometry.find("HEIGHT=" + std::to_string(kClientHeight) + "\n"),
                  std::string::npos)
            << geometry;
        // No window manager gives the window the keyboard; do what one would on activation.
        x_.tool({"xdotool", "windowfocus", window_});
    }

    std::string waitForWindow() {
        const auto deadline = Clock::now() + kStartup;
        const std::vector<std::string> search = {"xdotool", "search", "--onlyvisible", "--name",
                                                 "^" + kTitle + "$"};
        while (Clock::now() < deadline) {
            if (!program_.running())
                throw std::runtime_error("the program ended before showing its window:\n" +
                                         program_.log());
            RunResult r = x_.tryTool(search);
            if (r.succeeded() && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
            std::this_thread::sleep_for(milliseconds(50));
        }
        throw std::runtime_error("no visible window titled \"" + kTitle + "\" in time:\n" +
                                 program_.log());
    }

    void clickAt(int x, int y) {
        x_.tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                 "click", "1"});
    }
    void click(const Control& c) { clickAt(c.left + c.width / 2, c.top + c.height / 2); }
    void type(const std::string& text) {
        x_.tool({"xdotool", "type", "--delay", "20", "--", text});
    }
    void key(const std::string& keys) { x_.tool({"xdotool", "key", "--", keys}); }

    void pressStart() {
        click(Button3);
        ASSERT_TRUE(waitSlaveOpen(pty_, true, kStep)) << "\"Başlat\" did not open the port\n"
                                                      << program_.log();
    }

    std::string clipboard() {
        RunResult r = x_.tryTool({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        return r.succeeded() ? r.out : std::string();
    }

    support::Pty pty_;
    XServer x_;
    Process program_;
    std::string window_;
};

TEST_F(SeriportWindow, SendsTypedTurkishTextAndCodedCharactersAtTheChosenRate) {
    EXPECT_FALSE(pty_.SlaveOpen()) << "the port is open before \"Başlat\"";
    ASSERT_NO_FATAL_FAILURE(pressStart());
    EXPECT_EQ(pty_.ReadLine().outputRate, 1200u);

    click(Edit1);
    type(kTurkishText);
    click(Button1);
    EXPECT_EQ(hex(pty_.Read(kTurkishBytes.size(), kStep)), hex(kTurkishBytes)) << program_.log();
    EXPECT_EQ(hex(pty_.Read(1, kQuiet)), hex("")) << "sent more than the text";

    // Three decimal digits and two hex digits each append one character to the send line.
    click(Edit2);
    type("065");
    click(Edit3);
    type("0D");
    click(Button1);
    const std::string withCodes = kTurkishBytes + "A\r";
    EXPECT_EQ(hex(pty_.Read(withCodes.size(), kStep)), hex(withCodes)) << program_.log();
    EXPECT_EQ(hex(pty_.Read(1, kQuiet)), hex("")) << "sent more than the text";

    click(Button3);
    EXPECT_TRUE(waitSlaveOpen(pty_, false, kStep)) << "\"Durdur\" did not close the port\n"
                                                   << program_.log();
    EXPECT_TRUE(program_.running()) << program_.log();
}

TEST_F(SeriportWindow, ShowsReceivedBytesAsTheNewestLogLineAndCopiesIt) {
    ASSERT_NO_FATAL_FAILURE(pressStart());

    // The log's first line is its only one: a click on the top row selects it.
    pty_.Write("Birinci");
    const std::string first = " 42    66    Birinci";
    std::string copied;
    for (auto deadline = Clock::now() + kStep; copied != first && Clock::now() < deadline;) {
        clickAt(ListBox1.width / 2, 7);
        key("ctrl+c");
        copied = clipboard();
    }
    ASSERT_EQ(copied, first) << program_.log();

    // Code page 1254 bytes from the line show as the Turkish letters they stand for, and the
    // program selects the newest line itself, so Ctrl+C copies it without another click.
    pty_.Write(std::string("Merhaba ") + "\xFD\xF0\xFC\xFE\xF6\xE7");
    const std::string second = " 4D    77    Merhaba ığüşöç";
    for (auto deadline = Clock::now() + kStep; copied != second && Clock::now() < deadline;) {
        key("ctrl+c");
        copied = clipboard();
    }
    EXPECT_EQ(copied, second) << program_.log();

    // Written aside and renamed, so the kept artifact is never a half-written file.
    const std::string artifact = std::string(E2E_ARTIFACT_DIR) + "/window.png";
    const std::string shot = artifact + "." + std::to_string(getpid()) + ".png";
    x_.tool({"import", "-window", window_, shot});
    EXPECT_EQ(x_.tool({"identify", "-format", "%wx%h", shot}),
              std::to_string(kClientWidth) + "x" + std::to_string(kClientHeight));
    // A window that drew nothing would be one flat colour.
    EXPECT_GT(std::stoi(x_.tool({"identify", "-format", "%k", shot})), 2);
    EXPECT_EQ(std::rename(shot.c_str(), artifact.c_str()), 0) << artifact;
}

// A focused button is pressed by the keyboard as by a click: Space, Return or keypad Enter.
// Enter in an edit field presses no button. Shift+Tab from the decimal field reaches "Başlat",
// which comes just before it in the tab order.
class SeriportButtonKey : public SeriportWindow,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(SeriportButtonKey, PressesTheFocusedStartButton) {
    const std::string keys = GetParam();
    if (keys != "space") {
        click(Edit1);
        key(keys);
        EXPECT_FALSE(waitSlaveOpen(pty_, true, kQuiet)) << "Enter in the send line opened the port";
    }
    click(Edit2);
    key("shift+Tab");
    key(keys);
    EXPECT_TRUE(waitSlaveOpen(pty_, true, kStep))
        << keys << " on \"Başlat\" did not open the port\n"
        << program_.log();
}

INSTANTIATE_TEST_SUITE_P(Keys, SeriportButtonKey, ::testing::Values("space", "Return", "KP_Enter"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The program reads no command line: options the toolkit would take (a mirrored layout, another
// window title, another style) change nothing.
class SeriportWithToolkitOptions : public SeriportWindow {
  protected:
    std::vector<std::string> arguments() const override {
        return {"-reverse", "-qwindowtitle", "X", "-style", "fusion"};
    }
};

TEST_F(SeriportWithToolkitOptions, ShowsTheNormalWindow) {
    // SetUp found the window by its own title at its own size; mirrored, "Başlat" would not be
    // where the layout puts it.
    ASSERT_NO_FATAL_FAILURE(pressStart());
    EXPECT_EQ(pty_.ReadLine().outputRate, 1200u);
}

// The program on the accessibility bus, read as a screen reader reads it (AT-SPI), with the
// bridge on as assistive technology would turn it on.
class SeriportOnTheAccessibilityBus : public SeriportWindow {
  protected:
    void prepare(Environment& env) override {
        bus_.start(x_.clientEnvironment(),
                   std::string(E2E_ARTIFACT_DIR) + "/" + currentTestFileStem() + ".dbus.log",
                   kStartup);
        bus_.addTo(env);
        env.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    void TearDown() override {
        SeriportWindow::TearDown();
        bus_.stop();
    }

    // Reads the program's objects until `done` holds for them, or the deadline; the last
    // reading either way.
    template <typename Done>
    AccessibleTree readUntil(Done done, milliseconds timeout = kStep) {
        const auto deadline = Clock::now() + timeout;
        AccessibleTree tree;
        do {
            tree = bus_.read(program_.pid(), x_.clientEnvironment());
            if (done(tree)) break;
            std::this_thread::sleep_for(milliseconds(100));
        } while (Clock::now() < deadline);
        return tree;
    }

    AccessibilityBus bus_;
};

// The list at the log's place, in a tree read from the bus: -1 when there is none.
long logIndex(const AccessibleTree& tree) {
    const std::vector<std::size_t> windows = tree.find("filler", &kTitle);
    if (windows.empty()) return -1;
    const Accessible& window = tree.nodes()[windows[0]];
    for (std::size_t i : tree.find("list")) {
        const Accessible& list = tree.nodes()[i];
        if (list.component && list.x - window.x == ListBox1.left &&
            list.y - window.y == ListBox1.top && list.width == ListBox1.width &&
            list.height == ListBox1.height)
            return static_cast<long>(i);
    }
    return -1;
}

// The names of the log's lines, as the bus gives them.
std::vector<std::string> logLines(const AccessibleTree& tree) {
    std::vector<std::string> names;
    const long log = logIndex(tree);
    if (log < 0) return names;
    for (const Accessible* line : tree.children(static_cast<std::size_t>(log)))
        names.push_back(line->role + ": " + line->name);
    return names;
}

TEST_F(SeriportOnTheAccessibilityBus, TheLogIsAListOfTheReceivedLinesWithTheNewestSelected) {
    AccessibleTree tree = readUntil([](const AccessibleTree& t) { return logIndex(t) >= 0; });
    ASSERT_GE(logIndex(tree), 0) << "no list at the log's place\n" << tree.describe();
    EXPECT_TRUE(logLines(tree).empty()) << tree.describe();

    ASSERT_NO_FATAL_FAILURE(pressStart());
    // Two chunks, the second once the first is a line of its own.
    pty_.Write("Birinci");
    const std::string first = "list item:  42    66    Birinci";
    tree = readUntil([&](const AccessibleTree& t) { return logLines(t).size() == 1; });
    ASSERT_EQ(logLines(tree), std::vector<std::string>{first}) << tree.describe();
    // From here on a screen reader listens too.
    Process listener;
    bus_.listen(listener, program_.pid(), x_.clientEnvironment(),
                std::string(E2E_ARTIFACT_DIR) + "/" + currentTestFileStem() + ".events.log",
                kStartup);
    pty_.Write("Merhaba\r\n");
    // As drawn: the line break in its visible form.
    const std::string second = "list item:  4D    77    Merhaba\u240D\u240A";
    const std::vector<std::string> both{first, second};
    tree = readUntil([&](const AccessibleTree& t) {
        if (logLines(t) != both) return false;
        return t.children(static_cast<std::size_t>(logIndex(t)))[1]->has("selected");
    });
    ASSERT_EQ(logLines(tree), both) << tree.describe() << program_.log();
    const std::size_t log = static_cast<std::size_t>(logIndex(tree));
    const std::vector<const Accessible*> lines = tree.children(log);
    EXPECT_FALSE(lines[0]->has("selected")) << tree.describe();
    EXPECT_TRUE(lines[1]->has("selected")) << tree.describe();
    // The list says which line is selected, as a table of one column.
    EXPECT_EQ(tree.nodes()[log].selectedRows, std::vector<int>{1}) << tree.describe();
    // Each line is where the log draws it: the first row at the top, the second below it.
    EXPECT_LT(lines[0]->y, lines[1]->y);
    EXPECT_TRUE(lines[0]->has("showing") && lines[1]->has("showing")) << tree.describe();

    // The selection moving to the new line was announced: the listener heard that line
    // become selected.
    const std::string selected =
        "object:state-changed:selected\tlist item\t 4D    77    Merhaba\u240D\u240A\t1\n";
    const auto deadline = Clock::now() + kStep;
    while (listener.log().find(selected) == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_NE(listener.log().find(selected), std::string::npos) << listener.log();
}

// The objects of the window, below the application, that holds nodes()[index].
std::size_t windowOf(const AccessibleTree& tree, std::size_t index) {
    while (index > 0 && tree.nodes()[index].depth > 1) --index;
    return index;
}

// The toolkit's own words reach assistive technology in Turkish too: the button of the box
// that "Data Gönder" shows while the port is closed.
TEST_F(SeriportOnTheAccessibilityBus, TheMessageBoxButtonIsNamedInTurkish) {
    click(Button1);
    const std::string tamam = "Tamam";
    const std::string message = "Seri port kapalı";
    AccessibleTree tree = readUntil([&](const AccessibleTree& t) {
        return !t.find("push button", &tamam).empty() && !t.find("label", &message).empty();
    });
    const std::vector<std::size_t> buttons = tree.find("push button", &tamam);
    const std::vector<std::size_t> labels = tree.find("label", &message);
    ASSERT_EQ(buttons.size(), 1u) << tree.describe() << program_.log();
    ASSERT_EQ(labels.size(), 1u) << tree.describe();
    // In the box, not the main window.
    const std::size_t box = windowOf(tree, buttons[0]);
    EXPECT_EQ(windowOf(tree, labels[0]), box);
    EXPECT_NE(tree.nodes()[box].name, kTitle) << tree.describe();
    EXPECT_TRUE(tree.nodes()[buttons[0]].has("focused")) << tree.describe();

    key("Return");
    tree =
        readUntil([&](const AccessibleTree& t) { return t.find("push button", &tamam).empty(); });
    EXPECT_TRUE(tree.find("push button", &tamam).empty()) << "the box stayed\n" << tree.describe();
}

// A raw TCP port on this machine, as a console server's would be: the program's first act
// after start opens it, which loads the network code it has not needed until then.
class SeriportRemotePort : public SeriportWindow {
  protected:
    void SetUp() override {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        SeriportWindow::SetUp();
    }
    void TearDown() override {
        SeriportWindow::TearDown();
        if (peer_ >= 0) ::close(peer_);
        if (listener_ >= 0) ::close(listener_);
    }
    void prepare(Environment& env) override {
        env.set("SERIPORT_COM1", "socket://127.0.0.1:" + std::to_string(port_));
    }
    // The program's connection, once it has made one.
    bool accepted(milliseconds timeout) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
        peer_ = accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    std::string readPeer(std::size_t count, milliseconds timeout) {
        std::string got;
        const auto deadline = Clock::now() + timeout;
        while (got.size() < count && Clock::now() < deadline) {
            pollfd p{peer_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            char buffer[256];
            const ssize_t n = ::read(peer_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

TEST_F(SeriportRemotePort, OpensAsTheFirstThingAfterStartAndPassesBytesBothWays) {
    click(Button3);
    ASSERT_TRUE(accepted(kStep)) << "\"Başlat\" did not connect\n" << program_.log();
    click(Edit1);
    type("uzak");
    click(Button1);
    EXPECT_EQ(readPeer(4, kStep), "uzak") << program_.log();

    const std::string line = " 42    66    Birinci";
    ASSERT_EQ(::write(peer_, "Birinci", 7), 7);
    std::string copied;
    for (auto deadline = Clock::now() + kStep; copied != line && Clock::now() < deadline;) {
        clickAt(ListBox1.width / 2, 7);
        key("ctrl+c");
        copied = clipboard();
    }
    EXPECT_EQ(copied, line) << program_.log();
}

// The two ways a person ends the program; both must close the port and end cleanly.
enum class Ending { ExitButton, WindowFrameClose };

std::ostream& operator<<(std::ostream& out, Ending e) {
    return out << (e == Ending::ExitButton ? "ExitButton" : "WindowFrameClose");
}

class SeriportEnding : public SeriportWindow, public ::testing::WithParamInterface<Ending> {};

TEST_P(SeriportEnding, EndsWithStatusZeroAndThePortClosed) {
    ASSERT_NO_FATAL_FAILURE(pressStart());
    if (GetParam() == Ending::ExitButton)
        click(Button2);
    else
        sendDeleteWindow(x_.display(), std::stoul(window_));
    std::optional<int> status = program_.waitFor(kStep);
    ASSERT_TRUE(status) << "the program is still running\n" << program_.log();
    EXPECT_EQ(describeStatus(*status), "exit status 0") << program_.log();
    EXPECT_FALSE(pty_.SlaveOpen());
}

INSTANTIATE_TEST_SUITE_P(Ways, SeriportEnding,
                         ::testing::Values(Ending::ExitButton, Ending::WindowFrameClose),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return ::testing::PrintToString(info.param);
                         });

}  // namespace
}  // namespace e2e
