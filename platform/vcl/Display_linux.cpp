// The display probe of X11 and Wayland: a local X display is asked over its socket, which
// costs a connect and no X protocol; Wayland needs only Qt's plugin to be there.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vcl/Display.h"

namespace {

bool ConnectUnix(const std::string& path, bool abstract) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // cannot tell; let the toolkit try
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) {
        ::close(fd);
        return true;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

// Whether a local X display (":0", ":99.0", "unix:1") has a server listening. A remote
// display cannot be checked this cheaply and is taken as reachable.
bool X11DisplayAnswers(const std::string& display) {
    std::string rest = display;
    if (rest.rfind("unix:", 0) == 0)
        rest = rest.substr(4);
    else if (rest.empty() || rest[0] != ':')
        return true;
    std::size_t i = 1;
    std::string number;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') number += rest[i++];
    if (number.empty()) return true;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return ConnectUnix(socket, false) || ConnectUnix(socket, true);
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"*wayland*"}, QDir::Files).isEmpty();
}

}  // namespace

void RequireDisplay(const std::string& name) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const std::string x11 = qEnvironmentVariable("DISPLAY").toStdString();
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::string reason;
    if (x11.empty() && !wayland)
        reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (!x11.empty() && !wayland && !X11DisplayAnswers(x11))
        reason = "no X server answers on DISPLAY=" + x11;
    else if (x11.empty() && wayland && !WaylandPluginInstalled())
        reason = "only WAYLAND_DISPLAY is set and Qt's Wayland plugin (qt6-wayland) is missing";
    if (reason.empty()) return;
    std::fprintf(stderr,
                 "%s: no display to show the window on (%s).\n"
                 "Start it from a desktop session, or under a virtual X server:\n"
                 "    xvfb-run %s\n"
                 "or, to run it without any screen:\n"
                 "    QT_QPA_PLATFORM=offscreen %s\n",
                 name.c_str(), reason.c_str(), name.c_str(), name.c_str());
    std::exit(1);
}
