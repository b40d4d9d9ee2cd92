// Connects to the desktop's session bus ahead of the toolkit. Qt's accessibility bridge
// (AT-SPI, on X11 and Wayland) connects to the session bus at the first accessibility event,
// which the first label raises while the window is being built, and waits for it: a round
// trip to the bus, and in a session without one, libdbus's attempt to start one. The first
// window needs none of it; so while one of these exists, the connection is made on a second
// thread as the window is built, and the bridge finds it made, or waits only for what is
// left. The toolkit keeps one connection to the session bus for the process, whichever
// thread asked first. Where the toolkit has no D-Bus, the platform no such bridge, or no
// thread is to be had, this does nothing.
#pragma once

#include <thread>

class TSessionBusConnector {
  public:
    // Needs the application object, whose platform tells whether a bridge will connect.
    TSessionBusConnector();
    ~TSessionBusConnector();
    TSessionBusConnector(const TSessionBusConnector&) = delete;
    TSessionBusConnector& operator=(const TSessionBusConnector&) = delete;

  private:
    std::thread thread_;
};
