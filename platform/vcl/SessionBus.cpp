/*
 * Starts connecting to the session bus on a second thread, only on X11 or Wayland and only when
 * built with D-Bus; the destructor joins that thread.
 */
#include "platform/vcl/SessionBus.h"

#include <QGuiApplication>
#include <system_error>

#ifdef SERIPORT_HAVE_QTDBUS
#include <QDBusConnection>
#endif

TSessionBusConnector::TSessionBusConnector() {
#ifdef SERIPORT_HAVE_QTDBUS
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return;
    try {
        thread_ = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        // The bridge connects when it needs to.
    }
#endif
}

TSessionBusConnector::~TSessionBusConnector() {
    // Waits for a connection still being made before the object goes.
    if (thread_.joinable()) thread_.join();
}
