/*
 * Measures one idle span of this process's event loop. It first drains pending work, then samples
 * CPU time, voluntary switches and wall time around a nested loop that a single-shot timer ends.
 */
#include "tests/support/IdleProbe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "tests/support/Probe.h"

namespace support {

IdleUse IdleFor(std::chrono::milliseconds span) {
    // Posted events and deleteLater objects are run first, so their cost lands before the baseline
    // rather than inside the measured span.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const std::uint64_t cpu0 = CpuNs();
    const std::uint64_t wakeups0 = VoluntarySwitches();
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    return {static_cast<double>(CpuNs() - cpu0) / 1e9, wall.count(),
            VoluntarySwitches() - wakeups0};
}

}  // namespace support
