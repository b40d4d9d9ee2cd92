/*
 * Resolves a host name on a detached thread while the caller waits on a condition variable until
 * the deadline, and turns each outcome into addresses or a reason with a problem kind. The Lookup
 * state is held by a shared_ptr, so a thread still resolving after the caller gave up writes into
 * state it keeps alive itself.
 */
#include "platform/comm/HostLookup.h"

#include <QHostInfo>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/comm/Endpoint.h"

namespace comm {
namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QHostInfo info;
};

}  // namespace

QString InSeconds(std::chrono::milliseconds duration) {
    // 3000 ms reads "3 s", 1500 ms "1.5 s".
    return QString::number(duration.count() / 1000.0) + QStringLiteral(" s");
}

HostAddresses LookUpHost(const QString& host, std::chrono::steady_clock::time_point deadline,
                         std::chrono::milliseconds bound) {
    HostAddresses result;
    QString& why = result.why;
    OpenProblem& problem = result.problem;
    // A literal IPv4 or IPv6 address returns at once, with no thread and no lookup.
    if (QHostAddress literal; literal.setAddress(host)) {
        result.addresses.append(literal);
        return result;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->info = std::move(info);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate covers a lookup that finished before the wait began, and spurious wake-ups.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        why = QStringLiteral("looking up the host name %1 took longer than %2")
                  .arg(Quoted(host), InSeconds(bound));
        problem = OpenProblem::NoAnswer;
        return result;
    }
    const QHostInfo& info = lookup->info;
    // A name no one knows and a name no one could be asked about call for the same check.
    problem = OpenProblem::UnknownHost;
    if (info.error() == QHostInfo::HostNotFound) {
        why = QStringLiteral("unknown host name %1").arg(Quoted(host));
        return result;
    }
    if (info.error() != QHostInfo::NoError) {
        why = QStringLiteral("cannot look up the host name %1: %2")
                  .arg(Quoted(host), info.errorString());
        return result;
    }
    // Resolving without error to no address still leaves addresses empty, so the caller fails with
    // this reason.
    if (info.addresses().isEmpty())
        why = QStringLiteral("the host name %1 has no address").arg(Quoted(host));
    result.addresses = info.addresses();
    return result;
}

}  // namespace comm
