// Why a port did not open, as facts the program can explain to the user in its own words.
// Opening still fails with EOleException and the control's own English message; the
// exception is an EOpenFailed that carries these facts too, so that a caller who wants more
// than "it failed" catches that, and every other caller sees no difference.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace comm {

enum class OpenProblem {
    Other,         // see `detail`
    NoPermission,  // the node's owner, group and mode, and where the user stands: below
    InUse,         // another program holds it: `holders`, when they can be seen
    Missing,       // nothing at that path, or a link whose device is gone
    NotSerial,     // a folder, a file, a device that is no serial port
    UnknownHost,   // the host name does not resolve
    Refused,       // nothing accepts connections on that host and port
    NoAnswer,      // the host did not answer within the open bound
};

// A process that has a device open.
struct Holder {
    int pid = 0;
    std::string name;
};

// Who may open a device node, and where this process stands.
struct NodeAccess {
    std::string owner;  // user name, or the number when it has none
    std::string group;
    unsigned mode = 0;           // the permission bits
    bool allowed = false;        // this process may open it for reading and writing
    std::string user;            // who runs this process
    bool userInGroup = false;    // the group database lists the user in `group`
    bool loginHasGroup = false;  // this process has the group already
};

struct OpenFailure {
    OpenProblem problem = OpenProblem::Other;
    std::string device;           // as the user named it
    std::string node;             // what it resolved to, when it did
    bool danglingLink = false;    // Missing: `device` is a link to nothing
    std::string kind;             // NotSerial: "a directory", "a regular file", ...
    NodeAccess access;            // NoPermission
    std::vector<Holder> holders;  // InUse
    std::string detail;           // the system's own words
};

class EOpenFailed : public EOleException {
  public:
    EOpenFailed(AnsiString message, OpenFailure failure)
        : EOleException(std::move(message)), failure_(std::move(failure)) {}
    const OpenFailure& Failure() const { return failure_; }

  private:
    OpenFailure failure_;
};

}  // namespace comm
