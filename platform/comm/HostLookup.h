// The addresses of the host a remote port names, within a bound. The system's resolver has
// no timeout of its own (a dead name server holds it for many seconds), so it runs on a
// thread of its own and is given up on at the deadline; the thread then ends by itself when
// the resolver returns. An address written as such needs no lookup.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <chrono>

#include "platform/comm/OpenFailure.h"

namespace comm {

struct HostAddresses {
    QList<QHostAddress> addresses;  // empty when the host cannot be reached by name
    QString why;                    // then why, naming the host
    OpenProblem problem = OpenProblem::Other;
};

// `bound` is how long before `deadline` the open began, for the message when it passes.
HostAddresses LookUpHost(const QString& host, std::chrono::steady_clock::time_point deadline,
                         std::chrono::milliseconds bound);

// "3 s"
QString InSeconds(std::chrono::milliseconds duration);

}  // namespace comm
