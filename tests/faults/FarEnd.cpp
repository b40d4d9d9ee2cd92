/*
 * Builds the far ends the fault tests unplug: either a pseudo-terminal owned by the test process,
 * or a socat child whose pty the test reaches through socat's stdin and stdout. Both sit behind
 * one fixed symlink in the scratch directory. Come makes a fresh device and points the link at it,
 * and records the resolved node in device_. Go takes the device away under whoever holds it. Write
 * and ReadAvailable go through the pty master or socat's pipes, and return 0 or empty until the
 * first Come. MakeFarEnd picks the kind.
 */
#include "tests/faults/FarEnd.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "tests/support/Pty.h"

namespace faults {
namespace {

// What udev would call an FTDI adapter's first port.
constexpr const char* kLinkName = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// The message reads errno, so this must be called straight after the failing system call, before
// anything else can overwrite it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// realpath needs every component to exist, so a dangling link gives an empty string here rather
// than a path.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

class PtyFarEnd final : public FarEnd {
  public:
    explicit PtyFarEnd(const std::string& dir) : FarEnd(dir + "/" + kLinkName) {}

    void Come() override {
        // Each Come builds a new Pty; assigning it drops the previous one.
        pty_ = std::make_unique<support::Pty>();
        device_ = pty_->SlavePath();
        // Replaced in one step, as udev does: the path never names nothing in between.
        const std::string fresh = path_ + ".new";
        ::unlink(fresh.c_str());
        if (::symlink(device_.c_str(), fresh.c_str()) != 0) Fail("symlink " + fresh);
        // rename over an existing link replaces it in one step.
        if (::rename(fresh.c_str(), path_.c_str()) != 0) Fail("rename " + fresh);
    }
    void Go() override {
        if (pty_) pty_->CloseMaster();
    }
    std::size_t Write(std::string_view bytes) override { return pty_ ? pty_->Write(bytes) : 0; }
    std::string ReadAvailable() override { return pty_ ? pty_->ReadAvailable() : std::string(); }

  private:
    std::unique_ptr<support::Pty> pty_;
};

class SocatFarEnd final : public FarEnd {
  public:
    SocatFarEnd(const std::string& dir, bool kill) : FarEnd(dir + "/" + kLinkName), kill_(kill) {}
    // Stopping socat here keeps the child from outliving the far end.
    ~SocatFarEnd() override { Go(); }

    void Come() override {
        Go();
        ::unlink(path_.c_str());
        // The search runs on every Come, so a missing socat shows up as a thrown error on the
        // first Come.
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) throw std::runtime_error("socat is not installed");
        socat_ = std::make_unique<QProcess>();
        // Only socat's stderr is forwarded; stdout stays a pipe, because it carries what the
        // program sends.
        socat_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // `link=` has socat create the pty and name it at path_; STDIO joins the pty to socat's
        // stdin and stdout, which this QProcess holds.
        socat_->start(socat,
                      {QStringLiteral("PTY,rawer,link=%1").arg(QString::fromStdString(path_)),
                       QStringLiteral("STDIO")});
        if (!socat_->waitForStarted(5000)) throw std::runtime_error("socat did not start");
        // The link is there once socat has made its pty. One left by a killed socat names
        // a node that went with it, or one the kernel has since given to another pty.
        const bool ready = QTest::qWaitFor(
            [&] {
                struct stat st;
                const std::string target = Resolved(path_);
                // The link must resolve to a character device, so a stale regular file or a
                // missing target keeps the wait going until 5 s have passed.
                return !target.empty() && ::stat(target.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
            },
            5000);
        if (!ready) throw std::runtime_error("socat made no pty at " + path_);
        device_ = Resolved(path_);
    }
    void Go() override {
        if (!socat_) return;
        // On Unix, kill sends SIGKILL and terminate sends SIGTERM.
        if (kill_)
            socat_->kill();
        else
            socat_->terminate();
        // The result is not checked; the QProcess is reset whether or not socat ended within 5 s.
        socat_->waitForFinished(5000);
        socat_.reset();
    }
    std::size_t Write(std::string_view bytes) override {
        if (!socat_) return 0;
        const qint64 n = socat_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Flushes until nothing is buffered; a timeout or an error makes waitForBytesWritten
        // return false and ends the loop.
        while (socat_->bytesToWrite() > 0 && socat_->waitForBytesWritten(5000)) {
        }
        // A negative count from write is reported as 0 bytes sent.
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    }
    std::string ReadAvailable() override {
        if (!socat_) return {};
        return socat_->readAllStandardOutput().toStdString();
    }

  private:
    bool kill_;
    std::unique_ptr<QProcess> socat_;
};

}  // namespace

std::unique_ptr<FarEnd> MakeFarEnd(FarEndKind kind, const std::string& dir) {
    switch (kind) {
        case FarEndKind::PtyMaster:
            return std::make_unique<PtyFarEnd>(dir);
        case FarEndKind::SocatKilled:
            return std::make_unique<SocatFarEnd>(dir, true);
        case FarEndKind::SocatStopped:
            return std::make_unique<SocatFarEnd>(dir, false);
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

}  // namespace faults
