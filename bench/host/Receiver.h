// The receiving end that both hosts share: it takes each chunk the reader under test got,
// checks it into a stream checksum, and answers the driver on stdout. The driver talks to
// it on stdin: "stats" asks for the counts so far, "latency" makes it print the arrival
// time of every chunk, and the end of stdin ends the host.
//
// Options: --expect=N  report "done ..." and quit once N bytes came
//          --lateness  while bytes arrive, a 10 ms timer measures how late the loop runs it
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/Bench.h"

namespace bench {

struct HostOptions {
    std::uint64_t expect = 0;
    bool lateness = false;
    bool limited = false;  // the log keeps 40 lines
    int rate = 0;          // a line rate to pick, 0 for the default
    std::string device;    // the bare reader's device
};
HostOptions ParseHostOptions(int argc, char** argv);

class Receiver : public QObject {
  public:
    explicit Receiver(const HostOptions& options);
    void Chunk(const char* data, std::size_t size);
    // A line the log got that does not have the receive line's shape.
    void BadLine() { ++bad_; }
    // Tells the driver the reader is set up; `what` is appended to the line.
    void Ready(const std::string& what = std::string());

  private:
    void Command();
    void Tick();
    void Done();

    HostOptions options_;
    StreamHash hash_;
    std::uint64_t chunks_ = 0;
    std::uint64_t bad_ = 0;
    std::uint64_t readyRss_ = 0;
    bool printLatency_ = false;
    bool done_ = false;
    QSocketNotifier input_;
    std::string command_;
    QTimer tick_;
    std::uint64_t due_ = 0;
    std::vector<double> lateMs_;
};

}  // namespace bench
