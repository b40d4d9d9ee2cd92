/*
 * Linux versions of the TCP calls, made with setsockopt and shutdown directly on the socket's
 * descriptor.
 */
#include "platform/comm/Tcp.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpSocket>

namespace comm {

void KeepAlive(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = static_cast<int>(socket.socketDescriptor());
    // With 10 s of idle time, then a probe every 5 s and three unanswered probes, a dead peer is
    // noticed about 25 s after the last traffic.
    const int idle = 10, interval = 5, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void EndSending(QTcpSocket& socket) {
    ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
}

}  // namespace comm
