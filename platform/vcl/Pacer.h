// Paces work that is asked for again and again: the first request after a quiet spell starts
// an interval and is the caller's to run; later requests within it run the work once at its
// end, and that starts the next interval. Nothing runs, and no timer is armed, while nobody
// asks.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

class Pacer {
  public:
    Pacer(std::chrono::milliseconds interval, std::function<void()> work);
    // True when the caller should do the work now.
    bool Request();
    // From the next interval on.
    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    std::chrono::milliseconds Interval() const { return interval_; }
    // No work waits and no interval runs.
    bool Idle() const { return !timer_.isActive(); }

  private:
    QTimer timer_;
    std::chrono::milliseconds interval_;
    std::function<void()> work_;
    bool pending_ = false;
};
