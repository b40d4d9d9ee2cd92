// Another program holding a serial port: seriport_port_holder (PortHolder.cpp) started on a
// device, holding it until told to let go. Killed at the end if it does not end by itself.
//
//   support::PortHolderProcess other(port1->SlavePath());
//   ASSERT_EQ(other.FirstLine(), "open");
//   ... the window's open is refused, naming other.Pid() ...
//   EXPECT_EQ(other.Release(), std::make_pair(0, std::string("closed")));
#pragma once

#include <QProcess>
#include <functional>
#include <string>
#include <utility>

namespace support {

class PortHolderProcess {
  public:
    // `inChild` runs in the child before the holder starts, e.g. to drop privileges.
    explicit PortHolderProcess(const std::string& device, std::function<void()> inChild = {});
    ~PortHolderProcess();
    PortHolderProcess(const PortHolderProcess&) = delete;
    PortHolderProcess& operator=(const PortHolderProcess&) = delete;

    qint64 Pid() const { return process_.processId(); }
    // Its first line: "open", or the control's error when it could not open.
    std::string FirstLine();
    // Lets go of the port; returns its exit code and what it said.
    std::pair<int, std::string> Release();
    // Its input closed before it held anything, so it only tries the open: its exit code and
    // first line ("open", or the control's error).
    std::pair<int, std::string> OnlyTry();
    // The same, for a failed open: the reason line it gave.
    std::string Reason();

  private:
    QProcess process_;
};

}  // namespace support
