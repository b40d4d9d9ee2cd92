// Recording what a port receives. With SERIPORT_CAPTURE=PATH in the environment, every
// byte the control reads while the port is open is appended to PATH, exactly and in order,
// however the program shows it (a log that keeps 40 lines records everything all the same).
// In PATH, %p becomes the port number and %Y %m %d %H %M %S the date and time the port was
// opened (%% a %), so each session can have a file of its own; nothing else is expanded.
//
// What is read is gathered and written at most every kWriteEvery, sooner when much has
// gathered, and at close; nothing waits while nothing came, so an idle port costs nothing.
// A file that cannot be opened or written is reported once on standard error and the
// recording stops; the port goes on as before.
#pragma once

#include <QTimer>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace comm {

inline constexpr std::chrono::milliseconds kWriteEvery{500};

// PATH with its fields filled in for `port`, opened at `opened` (local time).
std::string ExpandCapturePath(std::string_view pattern, int port, const std::tm& opened);

class Capture {
  public:
    // The recording the environment asks for as `port` opens now; null when it asks none.
    static std::unique_ptr<Capture> ForPort(int port);

    // Opens `path` for appending; a failure is reported and records nothing.
    explicit Capture(const std::string& path);
    // Writes what is still gathered.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    void Append(std::string_view bytes);
    bool Recording() const { return fd_ >= 0; }
    // Whether gathered bytes wait for the next write.
    bool Pending() const { return !pending_.empty(); }

  private:
    void Write();
    void Stop(const char* what, int error);

    std::string path_;
    int fd_ = -1;
    std::string pending_;
    QTimer timer_;
};

}  // namespace comm
