// Tells when what a path names may have changed: the path, or a link on the way to it,
// appeared, vanished or had its owner or mode changed. It costs no wake-ups while nothing
// changes: the kernel reports changes to the folders on the way (inotify on Linux), and a
// folder that does not exist yet (/dev/serial/by-id goes with the last adapter) is watched
// from its nearest existing ancestor until it is back.
#pragma once

#include <QObject>
#include <memory>
#include <string>

namespace comm {

class PathWatch final : public QObject {
    Q_OBJECT

  public:
    explicit PathWatch(std::string path, QObject* parent = nullptr);
    ~PathWatch() override;

  signals:
    // Once for each batch of changes the kernel reports.
    void changed();

  private:
    struct Watches;
    void onEvents();

    std::string path_;
    std::unique_ptr<Watches> watches_;
};

}  // namespace comm
