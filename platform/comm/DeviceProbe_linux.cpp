/*
 * Looks at the system around a device node without opening it: its owner and whether this process
 * may read and write it, whether it is a terminal, where its QSerialPort lock file lives, which
 * processes hold it and which links name it. Everything comes from stat, /proc, /sys and the user
 * and group databases. When a look fails, the answer falls back to empty. HoldersOf uses
 * LockFileOf, so both agree on the lock folder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/comm/DeviceProbe.h"

namespace comm::device {
namespace {

// An id with no database entry comes back as its number, so some name is always given.
std::string UserName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    if (const group* gr = ::getgrgid(gid)) return gr->gr_name;
    return std::to_string(gid);
}

// Empty when the path does not resolve (missing, or a dangling link); callers take that as naming
// nothing.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// readlink does not terminate its result, so the returned length builds the string; a failure or
// an empty link yields an empty string.
std::string ReadLink(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// argv[0] without its folder, or the kernel's short name when the command line is hidden.
std::string ProcessName(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmdline(proc + "/cmdline");
    std::string first;
    // cmdline separates arguments with NUL, so reading to the first NUL gives argv[0]; with no
    // '/', npos + 1 wraps to 0 and keeps the whole name.
    std::getline(cmdline, first, '\0');
    if (!first.empty()) return first.substr(first.find_last_of('/') + 1);
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool Alive(int pid) {
    struct stat st;
    // A pid read from a lock file may be zero or unreadable; pid > 0 rejects that, and a process
    // counts as alive while its /proc entry exists.
    return pid > 0 && ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}

// QSerialPort names the lock after the device without "/dev/", every '/' made '_', and puts
// it in the first of these folders it can use.
constexpr std::string_view kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                             "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                             "/var/lock/lockdev", "/run/lock"};

std::string LockName(const std::string& node) {
    // For example, "/dev/serial/by-id/x" becomes "/LCK..serial_by-id_x"; the leading slash lets
    // the name be appended straight to a folder.
    std::string name = node.starts_with("/dev/") ? node.substr(5) : node;
    std::replace(name.begin(), name.end(), '/', '_');
    return "/LCK.." + name;
}

}  // namespace

NodeAccess AccessOf(const std::string& node) {
    NodeAccess access;
    struct stat st;
    if (::stat(node.c_str(), &st) != 0) return access;
    access.owner = UserName(st.st_uid);
    access.group = GroupName(st.st_gid);
    access.mode = st.st_mode & 07777;
    // AT_EACCESS checks with the effective ids, the ones an open would use.
    access.allowed = ::faccessat(AT_FDCWD, node.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    const uid_t uid = ::geteuid();
    access.user = UserName(uid);
    if (const passwd* pw = ::getpwuid(uid)) {
        // userInGroup follows the group database (primary group or listed member); loginHasGroup
        // below follows the groups this process carries now, which may differ.
        access.userInGroup = pw->pw_gid == st.st_gid;
        if (const group* gr = ::getgrgid(st.st_gid))
            for (char** member = gr->gr_mem; *member && !access.userInGroup; ++member)
                access.userInGroup = std::string_view(*member) == pw->pw_name;
    }
    access.loginHasGroup = ::getegid() == st.st_gid;
    // The first call only counts the groups; the second may return fewer, so only `got` entries
    // are read.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            if (groups[static_cast<std::size_t>(i)] == st.st_gid) access.loginHasGroup = true;
    }
    return access;
}

bool IsTerminalDevice(const std::string& node) {
    struct stat st;
    if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const std::string sys = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                            std::to_string(minor(st.st_rdev)) + "/subsystem";
    const std::string subsystem = ReadLink(sys);
    if (subsystem.empty()) {
        // Pseudo-terminal slaves have no entry there.
        const unsigned int m = major(st.st_rdev);
        return m >= 136 && m <= 143;
    }
    // The subsystem link ends in the class name, as in ".../class/tty"; only "tty" counts.
    return subsystem.substr(subsystem.find_last_of('/') + 1) == "tty";
}

std::string LockFileOf(const std::string& node) {
    const std::string name = LockName(node);
    std::string usable;
    // An existing lock wins in any folder; otherwise the path goes in the first folder that is
    // readable and writable, and the result is empty if there is none.
    for (std::string_view folder : kLockFolders) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), F_OK) == 0) return path;
        if (usable.empty() && ::access(std::string(folder).c_str(), R_OK | W_OK) == 0)
            usable = path;
    }
    return usable;
}

std::vector<Holder> HoldersOf(const std::string& node) {
    std::vector<Holder> holders;
    const std::string canonical = Canonical(node);
    if (canonical.empty()) return holders;
    auto add = [&](int pid, std::string name) {
        for (const Holder& h : holders)
            if (h.pid == pid) return;
        holders.push_back({pid, std::move(name)});
    };

    // The lock names its owner, even one whose descriptors this user may not see.
    const std::string lock = LockFileOf(canonical);
    // The lock holds a decimal pid, one separator, then the program's name, which is used only
    // when /proc gives none.
    if (std::ifstream file(lock); file) {
        int pid = 0;
        std::string app;
        file >> pid;
        file.ignore(1);
        std::getline(file, app);
        if (Alive(pid)) add(pid, ProcessName(pid).empty() ? app : ProcessName(pid));
    }

    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            // Only all-digit entries are processes; "self" and the like stop strtol early and are
            // skipped.
            if (*end != '\0' || pid <= 0) continue;
            const std::string fds = std::string("/proc/") + entry->d_name + "/fd";
            DIR* dir = ::opendir(fds.c_str());
            if (!dir) continue;
            bool holds = false;
            while (const dirent* fd = ::readdir(dir)) {
                if (fd->d_name[0] == '.') continue;
                // Each descriptor link is compared with the resolved node, so a process that
                // opened the device through a symlink still matches.
                if (ReadLink(fds + "/" + fd->d_name) == canonical) {
                    holds = true;
                    break;
                }
            }
            ::closedir(dir);
            // add skips a pid already found through the lock file.
            if (holds) add(static_cast<int>(pid), ProcessName(static_cast<int>(pid)));
        }
        ::closedir(proc);
    }
    std::sort(holders.begin(), holders.end(),
              [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
    return holders;
}

std::vector<std::string> LinksTo(const std::string& node, const std::string& folder) {
    std::vector<std::string> links;
    const std::string canonical = Canonical(node);
    DIR* dir = ::opendir(folder.c_str());
    // A folder that is missing or a node that does not resolve gives an empty list.
    if (!dir || canonical.empty()) {
        if (dir) ::closedir(dir);
        return links;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string link = folder + "/" + entry->d_name;
        if (Canonical(link) == canonical) links.push_back(link);
    }
    ::closedir(dir);
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace comm::device
