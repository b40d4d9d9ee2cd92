// A USB adapter as udev shows it: a link <dir>/serial/by-id/<name> to a pseudo-terminal the
// test holds the master of. Unplugging is what udev does when the adapter is pulled: the
// master closes (whoever holds the slave sees the hang-up), then the link goes, and with the
// last adapter the by-id folder too. Plugging in makes a new pseudo-terminal and puts the
// link back in one step; its node may be given a mode first, as udev sets it a moment late.
//
//   support::Adapter adapter(scratch);
//   setenv("SERIPORT_COM1", adapter.Path().c_str(), 1);
//   adapter.Plug();  ... open, talk through adapter.Far() ...  adapter.Unplug();
//
// Failures of the system throw std::runtime_error naming the call.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/Pty.h"

namespace support {

class Adapter {
  public:
    explicit Adapter(const std::string& dir);
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // The by-id link, the same through every plug.
    const std::string& Path() const { return path_; }
    bool Plugged() const { return far_ != nullptr; }
    // The far end while plugged in; throws otherwise.
    Pty& Far();
    // The node behind the link since the last Plug.
    const std::string& Node() const { return node_; }

    void Plug(std::optional<mode_t> mode = std::nullopt);
    // Idempotent.
    void Unplug();

  private:
    std::string folder_;
    std::string path_;
    std::string node_;
    std::unique_ptr<Pty> far_;
};

// Whether this process holds `node` open on any descriptor.
bool HeldHere(const std::string& node);

}  // namespace support
