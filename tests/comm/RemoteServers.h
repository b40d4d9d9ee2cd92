// Servers for the remote-port tests, all on 127.0.0.1 and started by the test itself.
//
//   Ser2net      the real ser2net (Debian package), in the foreground with a config file of
//                its own, serving a pseudo-terminal the test holds: the real thing a remote
//                port talks to. Stopped by its pid.
//   TelnetServer a small RFC 2217 server on a thread, for what ser2net never does: refuse
//                Com Port Control, keep other line values than asked, say nothing at all.
//   Sink         a port that accepts connections but never answers a connection attempt
//                (its queue is full), like a host that has gone quiet.
//
// Each throws std::runtime_error when it cannot be set up.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace commtest {

// A port on 127.0.0.1 that nothing listens on right now: bound to port 0 to let the kernel
// pick one, then released.
std::uint16_t FreePort();

class Ser2net {
  public:
    enum class Mode { Rfc2217, Raw };

    // Serves `device` (a pty slave) on a free port; returns once ser2net listens there.
    Ser2net(const std::string& device, Mode mode);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    std::uint16_t Port() const { return port_; }
    // "rfc2217://127.0.0.1:<port>" or "socket://127.0.0.1:<port>".
    std::string Url() const;
    // Kills ser2net by its pid and reaps it. Idempotent.
    void Stop();
    // After Stop: the same server again, on the same port; returns once it listens.
    void Start();
    // "ser2net version 4.3.11"
    static std::string Version();

  private:
    std::string dir_;
    std::uint16_t port_ = 0;
    Mode mode_;
    pid_t pid_ = -1;
};

// Accepts one connection at a time and plays an RFC 2217 access server: agrees to (or
// refuses) COM-PORT-OPTION and answers each SET command, as `answer` decides.
class TelnetServer {
  public:
    enum class Behaviour {
        Agree,               // DO COM-PORT-OPTION, every value answered as asked
        RefuseComPort,       // DONT COM-PORT-OPTION
        Silent,              // reads and never answers anything
        KeepsEightDataBits,  // answers every SET-DATASIZE with 8
        RateStuckAfterOpen,  // the first SET-BAUDRATE answered as asked, every later one 300
        Talks,               // as Agree, and sends data whenever it has read some, as a
                             // device that echoes or reports while it is sent to
    };

    explicit TelnetServer(Behaviour behaviour);
    ~TelnetServer();
    TelnetServer(const TelnetServer&) = delete;
    TelnetServer& operator=(const TelnetServer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    // Everything the client sent so far, as it came over the wire.
    std::string Received();
    // The Com Port Control commands received, as "<command> <value>" ("1 9600", "2 8").
    std::vector<std::string> Commands();

  private:
    void Serve();
    std::string Answer(std::string& pending);

    Behaviour behaviour_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::vector<std::string> commands_;
    int rateRequests_ = 0;
    std::thread thread_;
};

class Sink {
  public:
    Sink();
    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    std::uint16_t Port() const { return port_; }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> clients_;
};

}  // namespace commtest
