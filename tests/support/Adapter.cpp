/*
 * Simulates pulling and replugging a serial adapter by pointing a by-id symlink at a fresh
 * pseudo-terminal each time. It also tells whether this process still holds a node open by reading
 * the targets of /proc/self/fd.
 */
#include "tests/support/Adapter.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace support {
namespace {

// What udev would call an FTDI adapter's first port.
constexpr const char* kLinkName = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// Appends errno's text, so it has to run right after the failing call, before anything else can
// change errno.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + path);
}

}  // namespace

// Only the serial folder is made here; by-id is made at each Plug and removed at Unplug.
Adapter::Adapter(const std::string& dir)
    : folder_(dir + "/serial/by-id"), path_(folder_ + "/" + kLinkName) {
    MakeFolder(dir + "/serial");
}

Adapter::~Adapter() {
    Unplug();
}

Pty& Adapter::Far() {
    if (!far_) throw std::runtime_error("the adapter is unplugged");
    return *far_;
}

// Unplugs first, so a second Plug gets a new pseudo-terminal rather than keeping two.
void Adapter::Plug(std::optional<mode_t> mode) {
    Unplug();
    far_ = std::make_unique<Pty>();
    node_ = far_->SlavePath();
    if (mode && ::chmod(node_.c_str(), *mode) != 0) Fail("chmod " + node_);
    MakeFolder(folder_);
    // The link is made under a hidden name and renamed over the real one; rename is atomic, so a
    // watcher never sees the path half made.
    const std::string fresh = folder_ + "/." + kLinkName;
    ::unlink(fresh.c_str());
    if (::symlink(node_.c_str(), fresh.c_str()) != 0) Fail("symlink " + fresh);
    if (::rename(fresh.c_str(), path_.c_str()) != 0) Fail("rename " + fresh);
}

void Adapter::Unplug() {
    if (!far_) return;
    far_->CloseMaster();
    far_.reset();
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) Fail("unlink " + path_);
    // The by-id folder goes too, as udev removes it along with the last adapter.
    if (::rmdir(folder_.c_str()) != 0 && errno != ENOENT) Fail("rmdir " + folder_);
}

bool HeldHere(const std::string& node) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) Fail("opendir /proc/self/fd");
    bool held = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // One byte short of the buffer so the terminator always fits; "." and ".." are not links,
        // so readlink fails on them and they are skipped.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        // A node that went away with its device reads "/dev/pts/7 (deleted)".
        const std::string_view name(target, static_cast<std::size_t>(n));
        if (name == node || name == node + " (deleted)") held = true;
    }
    ::closedir(dir);
    return held;
}

}  // namespace support
