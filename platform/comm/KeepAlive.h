// A connection that dies silently (a cable pulled between here and the server, the server
// powered off) shows up only when the kernel probes it, by default after two hours. Asked
// for here, the probes begin after 10 s of silence and give up after three unanswered ones;
// they cost the program nothing, as the kernel sends them.
#pragma once

class QTcpSocket;

namespace comm {

// On a connected socket.
void KeepAlive(QTcpSocket& socket);

}  // namespace comm
