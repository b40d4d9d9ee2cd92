/*
 * Expands the capture path pattern, opens it for appending, and gathers received bytes in
 * pending_. Write flushes pending_ when the single-shot timer fires, when kWriteAt is reached, or
 * on destruction. Any open or write failure goes through Stop, which closes the descriptor.
 * Recording then stays false, and Append and Write do nothing from then on.
 */
#include "platform/comm/Capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace comm {

namespace {

// Gathered beyond this, the bytes are written at once: a flood would otherwise hold many
// megabytes for half a second.
constexpr std::size_t kWriteAt = std::size_t{1} << 20;

}  // namespace

std::string ExpandCapturePath(std::string_view pattern, int port, const std::tm& opened) {
    std::string path;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A '%' as the last character has no field letter and is copied as is.
        if (c != '%' || i + 1 == pattern.size()) {
            path += c;
            continue;
        }
        // Eight bytes hold any int these formats print, with its sign. For example, tm_mon 0 with
        // "%02d" of 0+1 gives "01".
        char field[8];
        const char* text = field;
        switch (pattern[i + 1]) {
            case 'p':
                std::snprintf(field, sizeof field, "%d", port);
                break;
            case 'Y':
                std::snprintf(field, sizeof field, "%04d", opened.tm_year + 1900);
                break;
            case 'm':
                std::snprintf(field, sizeof field, "%02d", opened.tm_mon + 1);
                break;
            case 'd':
                std::snprintf(field, sizeof field, "%02d", opened.tm_mday);
                break;
            case 'H':
                std::snprintf(field, sizeof field, "%02d", opened.tm_hour);
                break;
            case 'M':
                std::snprintf(field, sizeof field, "%02d", opened.tm_min);
                break;
            case 'S':
                std::snprintf(field, sizeof field, "%02d", opened.tm_sec);
                break;
            case '%':
                text = "%";
                break;
            default:
                // For an unknown letter, the '%' is copied and i is not advanced, so "%x" stays
                // "%x" character by character.
                text = nullptr;  // not a field: the % stays as written
        }
        if (!text) {
            path += c;
            continue;
        }
        path += text;
        // Skip the field letter just consumed.
        ++i;
    }
    return path;
}

std::unique_ptr<Capture> Capture::ForPort(int port) {
    const char* pattern = std::getenv("SERIPORT_CAPTURE");
    // An unset or empty variable means no recording at all.
    if (!pattern || !*pattern) return nullptr;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::make_unique<Capture>(ExpandCapturePath(pattern, port, local));
}

Capture::Capture(const std::string& path) : path_(path) {
    // Single-shot: the timer is armed only by an Append that finds it idle, so nothing fires while
    // nothing arrives.
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteEvery);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Write(); });
    // The path as the user gave it: a file, or a pipe or device to hand the bytes to.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    // Stop leaves fd_ at -1, so this instance records nothing.
    if (fd_ < 0) Stop("cannot open", errno);
}

Capture::~Capture() {
    Write();
    if (fd_ >= 0) ::close(fd_);
}

void Capture::Append(std::string_view bytes) {
    if (!Recording() || bytes.empty()) return;
    pending_ += bytes;
    // Large batches are written at once; smaller ones wait at most kWriteEvery.
    if (pending_.size() >= kWriteAt)
        Write();
    else if (!timer_.isActive())
        timer_.start();
}

void Capture::Write() {
    // Stopping first means a size-forced write does not leave a stale timeout pending.
    timer_.stop();
    if (pending_.empty() || !Recording()) return;
    for (std::size_t done = 0; done < pending_.size();) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        // A write interrupted by a signal is retried. Partial writes advance done and loop for the
        // rest.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop forever, so it is treated as a full device.
        if (n <= 0) return Stop("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    pending_.clear();
}

void Capture::Stop(const char* what, int error) {
    std::fprintf(stderr, "seriport: SERIPORT_CAPTURE: %s %s: %s; recording stopped\n", what,
                 path_.c_str(), std::strerror(error));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    timer_.stop();
    // Swapping with an empty string frees the buffer's capacity, which clear would keep.
    std::string().swap(pending_);
}

}  // namespace comm
