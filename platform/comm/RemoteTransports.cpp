/*
 * Finds the remote module and loads it when a remote port is opened, then wraps the object its
 * exported factory makes in a unique_ptr. A path set by UseRemoteModule replaces the search. The
 * search and the symbol lookup run again on every CreateRemoteTransport call.
 */
#include "platform/comm/RemoteTransports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "platform/comm/Transport.h"

namespace comm {
namespace {

QString& ChosenModule() {
    // This function-local static is shared by UseRemoteModule and FindModule; an empty value means
    // search.
    static QString path;
    return path;
}

QString FindModule() {
    if (!ChosenModule().isEmpty()) return ChosenModule();
    QDir folder(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                             : QDir::currentPath());
    const QString relative =
        QStringLiteral("lib/seriport/modules/") + QLatin1String(kRemoteModuleName);
    // cdUp comes before the first check. For a program in /p/bin, the first candidate is
    // /p/lib/seriport/modules/seriport-remote.so, followed by the same path one and then two
    // levels higher.
    for (int up = 0; up < 3; ++up) {
        if (!folder.cdUp()) break;
        const QString candidate = folder.filePath(relative);
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return QString();
}

// Never unloaded: the transports it makes may outlive any one open. Loading it again finds it
// loaded.
RemoteTransportFactory LoadFactory(QString& why) {
    const QString path = FindModule();
    if (path.isEmpty()) {
        why = QStringLiteral("the network module %1 is not installed beside the program")
                  .arg(QLatin1String(kRemoteModuleName));
        return nullptr;
    }
    QLibrary module(path);
    const auto factory =
        reinterpret_cast<RemoteTransportFactory>(module.resolve(kRemoteTransportFactory));
    if (!factory)
        why = QStringLiteral("the network module cannot be loaded: %1").arg(module.errorString());
    return factory;
}

}  // namespace

std::unique_ptr<Transport> CreateRemoteTransport(const QString& device) {
    QString why;
    const RemoteTransportFactory factory = LoadFactory(why);
    if (!factory) Raise(QStringLiteral("Cannot open %1: %2").arg(device, why));
    // The unique_ptr takes ownership of the object the factory allocated.
    return std::unique_ptr<Transport>(factory(device));
}

void UseRemoteModule(const QString& path) {
    ChosenModule() = path;
}

}  // namespace comm
