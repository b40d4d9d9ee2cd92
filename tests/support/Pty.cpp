// termios2 comes from the kernel's headers, which clash with glibc's <termios.h> (and so
// with <pty.h>); the pair is made with posix_openpt instead of openpty.
#include "tests/support/Pty.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace support {
namespace {

[[noreturn]] void Fail(const char* call) {
    throw std::runtime_error(std::string(call) + ": " + std::strerror(errno));
}

int Remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) Fail("posix_openpt");
    if (::grantpt(master_) != 0) Fail("grantpt");
    if (::unlockpt(master_) != 0) Fail("unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) Fail("ptsname_r");
    slavePath_ = name;
    // A master reports POLLHUP only once a slave has been closed; open and close it once so
    // that SlaveOpen() reads false until the code under test opens it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) Fail("open slave");
    ::close(slave);
    // The master's own line discipline carries what the slave sends; raw keeps every byte.
    struct termios2 tio;
    if (::ioctl(master_, TCGETS2, &tio) != 0) Fail("TCGETS2");
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    if (::ioctl(master_, TCSETS2, &tio) != 0) Fail("TCSETS2");
}

Pty::~Pty() {
    CloseMaster();
}

Pty::Line Pty::ReadLine() const {
    // Termios requests on a master act on its slave.
    struct termios2 tio;
    if (::ioctl(master_, TCGETS2, &tio) != 0) Fail("TCGETS2");
    return {tio.c_ispeed, tio.c_ospeed, (tio.c_cflag & CSTOPB) != 0};
}

bool Pty::SlaveOpen() const {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) Fail("poll");
    return !(p.revents & POLLHUP);
}

std::size_t Pty::Write(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("write");
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, Remaining(deadline)) == 0) break;
    }
    return done;
}

std::string Pty::ReadAvailable() {
    std::string got;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // EIO: nobody holds the slave; nothing more can come.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) Fail("read");
        return got;
    }
}

std::string Pty::Read(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string got = ReadAvailable();
    while (got.size() < count) {
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline));
        if (ready < 0 && errno != EINTR) Fail("poll");
        if (ready == 0 || (p.revents & POLLHUP && !(p.revents & POLLIN))) break;
        got += ReadAvailable();
    }
    return got;
}

void Pty::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace support
