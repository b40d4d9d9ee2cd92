// A pseudo-terminal for tests that drive a serial port: the test holds the master, the code
// under test opens SlavePath() as its device. The master sees what the slave's owner did:
// its exact line rate and stop bits, and whether it holds the slave open at all.
//
//   support::Pty pty;
//   setenv("SERIPORT_COM1", pty.SlavePath().c_str(), 1);
//   ... open port 1 ...
//   EXPECT_EQ(pty.Line().outputRate, 28800u);
//   pty.Write("hello");                       // arrives as received data on the slave
//   std::string got = pty.ReadAvailable();    // what the slave's owner sent, so far
//
// Every wait takes a timeout and uses poll(); a failure of the system throws
// std::runtime_error naming the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

class Pty {
  public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // The slave's line as its owner set it (TCGETS2 on the master).
    struct Line {
        std::uint32_t inputRate;
        std::uint32_t outputRate;
        bool twoStopBits;
    };
    Line ReadLine() const;

    // Whether anyone holds the slave open (the master reports POLLHUP while nobody does).
    bool SlaveOpen() const;

    // Writes all of `bytes` to the master, waiting at most `timeout` for room; returns how
    // many were written.
    std::size_t Write(std::string_view bytes,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // What the slave's owner has sent and the master has not read yet; never waits. Pump the
    // event loop between calls so the code under test can send.
    std::string ReadAvailable();
    // Waits until `count` bytes came or `timeout` passed; returns what came.
    std::string Read(std::size_t count, std::chrono::milliseconds timeout);

    // Hangs up: the slave's owner sees the far end gone. Idempotent.
    void CloseMaster();

  private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace support
