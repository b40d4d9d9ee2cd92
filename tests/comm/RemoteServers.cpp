/*
 * Starts and tears down loopback servers for the remote-port tests. Ser2net writes a YAML config
 * into a private temporary directory, spawns ser2net with its output logged there, and polls
 * /proc/net/tcp until the chosen port listens. Stop and Start may then be called again and again
 * around it. TelnetServer runs Serve on its own thread, which feeds each read into Answer; Answer
 * records every Com Port Control command under the mutex that Received and Commands also take.
 * Sink fills the listen queue of a socket it never accepts on, so further connection attempts
 * hang, and system-call failures throw std::runtime_error carrying strerror(errno).
 */
#include "tests/comm/RemoteServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Handed to posix_spawnp so ser2net runs with the test's own environment.
extern char** environ;

namespace commtest {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno at the moment of the call, so a caller whose error number is not in errno must store
// it there first, as Start does with the result of posix_spawnp.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int Listener(int backlog, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) Fail("bind");
    if (backlog >= 0 && ::listen(fd, backlog) != 0) Fail("listen");
    // The kernel's choice is only known after bind, so it is read back here; sin_port is in
    // network order, hence ntohs.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) Fail("getsockname");
    port = ntohs(address.sin_port);
    return fd;
}

// Used to put ser2net's log into error messages.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether something listens on 127.0.0.1:<port>, from the kernel's table, so that finding
// out makes no connection (ser2net would open the device for it).
bool Listening(std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        // Each row starts with slot, local address, remote address and state; state 0A is LISTEN,
        // so only a listening socket on that port counts.
        if (address == local && state == "0A") return true;
    }
    return false;
}

}  // namespace

std::uint16_t FreePort() {
    std::uint16_t port = 0;
    ::close(Listener(-1, port));
    return port;
}

// ---- Ser2net

Ser2net::Ser2net(const std::string& device, Mode mode) : mode_(mode) {
    // mkdtemp replaces the XXXXXX in place, so the array must be writable; dir_ keeps a copy of
    // the result.
    char dir[] = "/tmp/seriport-ser2net-XXXXXX";
    if (!::mkdtemp(dir)) Fail("mkdtemp");
    dir_ = dir;
    // Picked before the config is written because the config names it; every later Start reuses
    // this port.
    port_ = FreePort();

    const std::string config = dir_ + "/ser2net.yaml";
    {
        // The enclosing scope closes the stream, so the config is flushed to disk before Start
        // makes ser2net read it.
        std::ofstream yaml(config);
        yaml << "connection: &port\n"
             << "  accepter: " << (mode == Mode::Rfc2217 ? "telnet(rfc2217),tcp," : "tcp,")
             << "127.0.0.1," << port_ << "\n"
             << "  connector: serialdev," << device << ",9600n81,local\n";
        // Checked once after all insertions; a failure in any of them leaves the stream failed
        // here.
        if (!yaml) throw std::runtime_error("cannot write " + config);
    }
    Start();
}

void Ser2net::Start() {
    // A positive pid_ means a child is still running, so a second Start is a no-op.
    if (pid_ > 0) return;
    const std::string config = dir_ + "/ser2net.yaml";
    const std::string log = dir_ + "/ser2net.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in order: stdin from /dev/null, stdout into the log (truncated
    // on each start), and then stderr duplicated from the log just opened.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // -n -d: in the foreground, logging to stdout; -u: no UUCP lock files; the config and
    // the pid file are the test's own, nothing under /etc or /run is read or written.
    const std::string pidFile = dir_ + "/ser2net.pid";
    const char* argv[] = {"ser2net",       "-n",   "-d", "-u", "-c", config.c_str(), "-P",
                          pidFile.c_str(), nullptr};
    // posix_spawnp looks ser2net up in PATH and returns an error number instead of setting errno.
    const int spawned = ::posix_spawnp(&pid_, "ser2net", &actions, nullptr,
                                       const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        Fail("posix_spawnp ser2net");
    }

    // ser2net counts as ready only once its port is listening; that is checked every 10 ms for up
    // to 10 seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!Listening(port_)) {
        int status = 0;
        // With WNOHANG, waitpid returns the pid only when the child has exited. The child is then
        // already reaped, so pid_ is cleared instead of being killed.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("ser2net ended before it listened: " + ReadFile(log));
        }
        if (Clock::now() > deadline) {
            // Kills and reaps the child that is still running before throwing, so no ser2net
            // outlives a failed start.
            Stop();
            throw std::runtime_error("ser2net did not listen within 10 s: " + ReadFile(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Ser2net::~Ser2net() {
    // Runs first so ser2net is gone before its files are removed; rmdir succeeds only once the
    // three files named below have been unlinked and nothing else is in the directory.
    Stop();
    for (const char* file : {"/ser2net.yaml", "/ser2net.log", "/ser2net.pid"})
        ::unlink((dir_ + file).c_str());
    ::rmdir(dir_.c_str());
}

std::string Ser2net::Url() const {
    return (mode_ == Mode::Rfc2217 ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:") +
           std::to_string(port_);
}

void Ser2net::Stop() {
    // Together with pid_ = -1 at the end, this early return makes repeated calls, and the
    // destructor's call after an explicit Stop, do nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait ends with the process; retrying on EINTR keeps an
    // interrupted wait from leaving the child unreaped.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::string Ser2net::Version() {
    // The shell merges stderr into the pipe so whatever ser2net prints for -v is captured; only
    // the first line, up to 199 characters, is read.
    FILE* out = ::popen("ser2net -v 2>&1", "r");
    if (!out) return "unknown";
    char line[200] = {};
    const bool got = std::fgets(line, sizeof line, out) != nullptr;
    ::pclose(out);
    std::string version = got ? line : "unknown";
    // Trailing CR and LF are stripped; without any line the result stays "unknown".
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r'))
        version.pop_back();
    return version;
}

// ---- TelnetServer

namespace {

// Telnet command bytes IAC, SB, SE, WILL, DO and DONT, and 44, the Com Port Control option.
constexpr char kIac = '\xff';
constexpr char kSb = '\xfa';
constexpr char kSe = '\xf0';
constexpr char kWill = '\xfb';
constexpr char kDo = '\xfd';
constexpr char kDont = '\xfe';
constexpr char kComPort = 44;

// Collapses each doubled IAC of a subnegotiation body into one: FF FF 01 becomes FF 01. A single
// IAC is kept as it is.
std::string Unescape(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        plain += value[i];
        if (value[i] == kIac && i + 1 < value.size() && value[i + 1] == kIac) ++i;
    }
    return plain;
}

// Inverse of Unescape: 01 FF becomes 01 FF FF, so a value byte of 255 cannot be read as a command
// on the wire.
std::string Escape(const std::string& value) {
    std::string wire;
    for (char c : value) {
        wire += c;
        if (c == kIac) wire += kIac;
    }
    return wire;
}

// The first byte is most significant: 00 00 25 80 gives 9600, and one byte 08 gives 8. Beyond four
// bytes the shifts push the earliest ones out.
std::uint32_t BigEndian(const std::string& value) {
    std::uint32_t number = 0;
    for (char c : value) number = number << 8 | static_cast<unsigned char>(c);
    return number;
}

}  // namespace

TelnetServer::TelnetServer(Behaviour behaviour) : behaviour_(behaviour) {
    // Backlog 4. The thread starts only after listener_ and port_ are set, since Serve uses
    // listener_ at once.
    listener_ = Listener(4, port_);
    thread_ = std::thread([this] { Serve(); });
}

TelnetServer::~TelnetServer() {
    // Serve checks stop_ at least every 20 ms, so join returns soon; the listener is closed only
    // after the thread can no longer poll or accept on it.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string TelnetServer::Received() {
    // Serve appends concurrently, so a copy is returned under the lock rather than a reference.
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::string> TelnetServer::Commands() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

// Takes the complete commands off the front of `pending` and returns the server's answers.
// Only what a client of RFC 2217 sends is understood: WILL/DO/... and SB COM-PORT-OPTION.
std::string TelnetServer::Answer(std::string& pending) {
    std::string answer;
    std::size_t at = 0;
    while (at < pending.size()) {
        // Data bytes outside commands need no answer and are stepped over.
        if (pending[at] != kIac) {
            ++at;
            continue;
        }
        // An IAC as the last byte stays in pending, to be completed by the next read.
        if (at + 1 >= pending.size()) break;
        const char verb = pending[at + 1];
        // A doubled IAC is one escaped data byte, not a command.
        if (verb == kIac) {
            at += 2;
            continue;
        }
        if (verb == kSb) {
            // Searches for IAC SE, stepping over any IAC pair, so an escaped FF FF inside the body
            // is never taken for the end.
            std::size_t end = at + 2;
            while (end + 1 < pending.size() && !(pending[end] == kIac && pending[end + 1] == kSe))
                end += pending[end] == kIac ? 2 : 1;
            // No IAC SE yet: the whole subnegotiation, from its IAC on, stays pending.
            if (end + 1 >= pending.size()) break;
            const std::string body = Unescape(pending.substr(at + 2, end - at - 2));
            at = end + 2;
            // Bodies for another option, or with no command byte, are consumed and ignored.
            if (body.size() < 2 || body[0] != kComPort) continue;
            const int command = static_cast<unsigned char>(body[1]);
            std::string value = body.substr(2);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // SET-BAUDRATE (1) records its four-byte value, so 00 00 25 80 gives "1 9600";
                // every other command records only its first value byte, so 08 gives "2 8".
                commands_.push_back(std::to_string(command) + " " +
                                    std::to_string(command == 1 ? BigEndian(value)
                                                                : BigEndian(value.substr(0, 1))));
            }
            // Silent still records the command above but never answers it.
            if (behaviour_ == Behaviour::Silent) continue;
            if (command == 2 && behaviour_ == Behaviour::KeepsEightDataBits) value = "\x08";
            // rateRequests_ is only touched on the server thread; the first baud-rate request
            // reads 0 and passes, and every later one is answered 00 00 01 2C, which is 300.
            if (command == 1 && behaviour_ == Behaviour::RateStuckAfterOpen && rateRequests_++ > 0)
                value = std::string("\0\0\x01\x2c", 4);
            // The answer code is the command plus 100 (1 becomes 101), and the value is escaped
            // again for the wire.
            answer += std::string{kIac, kSb, kComPort, static_cast<char>(command + 100)} +
                      Escape(value) + std::string{kIac, kSe};
            continue;
        }
        // WILL, WONT, DO and DONT take three bytes; with fewer available, the rest is left for the
        // next read.
        if (at + 2 >= pending.size()) break;
        const char option = pending[at + 2];
        at += 3;
        // Only WILL COM-PORT-OPTION gets an answer; every other three-byte command is consumed
        // silently.
        if (verb == kWill && option == kComPort && behaviour_ != Behaviour::Silent)
            answer +=
                std::string{kIac, behaviour_ == Behaviour::RefuseComPort ? kDont : kDo, kComPort};
    }
    // Only consumed bytes are removed, so an incomplete command at the end is carried into the
    // next call.
    pending.erase(0, at);
    return answer;
}

void TelnetServer::Serve() {
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 20 ms timeout lets the loop notice stop_ while no client is connecting.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Pending bytes belong to one connection, so half a command from a closed client never
        // reaches the next one.
        std::string pending;
        while (!stop_) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            // Zero means the client closed and a negative value an error; both end this connection
            // and return to accepting.
            if (n <= 0) break;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before parsing, so Received shows the bytes exactly as they arrived.
                received_.append(buffer, static_cast<std::size_t>(n));
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            std::string answer = Answer(pending);
            // Talks sends 64 data bytes after every read, even when Answer produced nothing.
            if (behaviour_ == Behaviour::Talks) answer += std::string(64, 'x');
            // MSG_NOSIGNAL makes a send to a closed client fail with an error instead of raising
            // SIGPIPE in the test process.
            if (!answer.empty() && ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(client);
    }
}

// ---- Sink

Sink::Sink() {
    // With a backlog of 0 the kernel queues one connection; once it is queued, further
    // connection requests are dropped unanswered, and the client's attempt just waits.
    listener_ = Listener(0, port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    // At most eight nonblocking connects; each one that completes stays queued, because the sink
    // never accepts.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) Fail("socket");
        clients_.push_back(fd);
        // On loopback a connect may complete at once; it then simply holds a queue slot.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) Fail("connect");
        // Waits up to 200 ms for the pending connect to finish; that socket stays in clients_ so
        // the destructor closes it too.
        pollfd done{fd, POLLOUT, 0};
        // One that does not complete shows the queue is full.
        if (::poll(&done, 1, 200) == 0) return;
    }
    // Reached only when all eight connects completed.
    throw std::runtime_error("the listen queue of the sink never filled");
}

Sink::~Sink() {
    for (int fd : clients_) ::close(fd);
    ::close(listener_);
}

}  // namespace commtest
