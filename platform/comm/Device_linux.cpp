// termios2 (TCGETS2) is the only interface that reports rates such as 28800 exactly; its
// header clashes with <termios.h>, so this file uses the kernel's definitions alone.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/comm/Device.h"

namespace comm::device {

PathCheck CheckDevicePath(const std::string& path) {
    char resolved[PATH_MAX];
    // errno gives the error, and missing is set only for ENOENT, so a dangling link counts as
    // missing.
    if (!::realpath(path.c_str(), resolved)) return {{}, std::strerror(errno), errno == ENOENT, {}};
    struct stat st;
    if (::stat(resolved, &st) != 0) return {{}, std::strerror(errno), errno == ENOENT, {}};
    if (S_ISCHR(st.st_mode)) return {resolved, {}, false, {}};
    if (S_ISDIR(st.st_mode)) return {{}, std::strerror(EISDIR), false, "a directory"};
    const char* kind = S_ISREG(st.st_mode)    ? "a regular file"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "not a device";
    // Both error and kind describe the node; realpath has already followed any link, so a symlink
    // is never the kind reported.
    return {{}, std::string("not a serial device (") + kind + ")", false, kind};
}

bool Exists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

bool IsSymlink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsPseudoTerminal(std::intptr_t handle) {
    struct stat st;
    if (::fstat(static_cast<int>(handle), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // Unix98 pty slaves (/dev/pts/N) are majors 136..143.
    const unsigned int m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

std::optional<KernelLine> ReadKernelLine(std::intptr_t handle) {
    struct termios2 tio;
    // TCGETS2 reports c_ispeed and c_ospeed as the actual rates, so even non-standard rates come
    // back exact.
    if (::ioctl(static_cast<int>(handle), TCGETS2, &tio) != 0) return std::nullopt;
    KernelLine line;
    line.inputRate = tio.c_ispeed;
    line.outputRate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        // CS8 and any unexpected size both give 8.
        default:
            line.dataBits = 8;
            break;
    }
    if (!(tio.c_cflag & PARENB))
        line.parity = 'n';
    else if (tio.c_cflag & CMSPAR)
        line.parity = (tio.c_cflag & PARODD) ? 'm' : 's';
    else
        line.parity = (tio.c_cflag & PARODD) ? 'o' : 'e';
    line.twoStopBits = tio.c_cflag & CSTOPB;
    return line;
}

void FinishOutput(std::intptr_t handle, std::chrono::steady_clock::time_point deadline) {
    const int fd = static_cast<int>(handle);
    // No notification tells when the driver's queue is empty; this runs only while closing
    // and for at most the drain bound.
    for (;;) {
        int queued = 0;
        // If the ioctl fails or the queue is empty, the function returns at once and nothing is
        // flushed.
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
        const auto left = deadline - std::chrono::steady_clock::now();
        // Past the deadline, the loop breaks to discard what is left with TCOFLUSH, so the close
        // that follows does not wait on it.
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        // Sleeps at most 10 ms at a time and never past the deadline; with 4 ms left, for example,
        // it sleeps 4 ms.
        const auto step = std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(10));
        // step is below one second, so it fits in tv_nsec with tv_sec zero.
        const timespec pause{0, static_cast<long>(step.count())};
        ::nanosleep(&pause, nullptr);
    }
    ::ioctl(fd, TCFLSH, TCOFLUSH);
}

}  // namespace comm::device
