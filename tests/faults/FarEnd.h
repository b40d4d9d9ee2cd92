// The far end of a serial line that the fault tests unplug and plug back. Whatever is behind
// it, the program always opens one path: a symlink named the way udev names an adapter under
// /dev/serial/by-id, which is what a user puts in SERIPORT_COM1.
//
//   auto far = faults::MakeFarEnd(faults::FarEndKind::PtyMaster, dir);
//   setenv("SERIPORT_COM1", far->Path().c_str(), 1);
//   far->Come();   ... open, talk ...   far->Go();   // the device is gone under the program
//
// Failures of the system throw std::runtime_error naming what failed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tests/support/Adapter.h"

namespace faults {

enum class FarEndKind {
    PtyMaster,     // an in-process pseudo-terminal; going away closes its master
    SocatKilled,   // socat's pty, the far end talking through socat's stdio; goes with SIGKILL
    SocatStopped,  // the same, but socat is asked to end (SIGTERM) and cleans up after itself
};

class FarEnd {
  public:
    virtual ~FarEnd() = default;

    // The path the program opens; it stays the same through every Come and Go.
    const std::string& Path() const { return path_; }
    // The device node behind Path() since the last Come().
    const std::string& Device() const { return device_; }

    // A new device appears behind Path().
    virtual void Come() = 0;
    // The device vanishes under whoever holds it open. Idempotent.
    virtual void Go() = 0;
    // Sends to the program; returns how many bytes went.
    virtual std::size_t Write(std::string_view bytes) = 0;
    // What the program has sent and has reached the far end so far; never waits. Pump the
    // event loop between calls.
    virtual std::string ReadAvailable() = 0;

  protected:
    explicit FarEnd(std::string path) : path_(std::move(path)) {}
    std::string path_;
    std::string device_;
};

// `dir` is a scratch directory that outlives the far end.
std::unique_ptr<FarEnd> MakeFarEnd(FarEndKind kind, const std::string& dir);

using support::HeldHere;

}  // namespace faults
