#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <map>
#include <set>

#include "platform/comm/PathWatch.h"

namespace comm {
namespace {

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders whose entries decide what `path` names: the nearest existing folder above it,
// and, while the path is a link, the same for what it points to (udev makes the node before
// its by-id link, but a link may well be made first).
void Folders(const std::string& path, std::set<std::string>& out, int hops) {
    std::string dir = Parent(path);
    while (dir != "/" && !IsDirectory(dir)) dir = Parent(dir);
    out.insert(dir);
    struct stat st;
    if (hops >= 8 || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return;
    std::string next(target, static_cast<std::size_t>(n));
    if (next[0] != '/') next = Parent(path) + "/" + next;
    Folders(next, out, hops + 1);
}

}  // namespace

struct PathWatch::Watches {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<std::string, int> byFolder;

    void Follow(const std::string& path) {
        std::set<std::string> wanted;
        Folders(path, wanted, 0);
        for (auto it = byFolder.begin(); it != byFolder.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            // A folder that is gone has lost its watch already; this fails harmlessly then.
            ::inotify_rm_watch(fd, it->second);
            it = byFolder.erase(it);
        }
        constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        for (const std::string& folder : wanted) {
            // Added again even when known: a folder removed and made anew is a new watch.
            const int wd = ::inotify_add_watch(fd, folder.c_str(), kMask);
            if (wd >= 0)
                byFolder[folder] = wd;
            else
                byFolder.erase(folder);
        }
    }
};

PathWatch::PathWatch(std::string path, QObject* parent)
    : QObject(parent), path_(std::move(path)), watches_(std::make_unique<Watches>()) {
    watches_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watches_->fd < 0) return;
    watches_->Follow(path_);
    watches_->notifier = std::make_unique<QSocketNotifier>(watches_->fd, QSocketNotifier::Read);
    connect(watches_->notifier.get(), &QSocketNotifier::activated, this, &PathWatch::onEvents);
}

PathWatch::~PathWatch() {
    watches_->notifier.reset();
    if (watches_->fd >= 0) ::close(watches_->fd);
}

void PathWatch::onEvents() {
    alignas(inotify_event) char buffer[4096];
    while (::read(watches_->fd, buffer, sizeof buffer) > 0) {
    }
    // What the path names now decides which folders matter next.
    watches_->Follow(path_);
    emit changed();
}

}  // namespace comm
