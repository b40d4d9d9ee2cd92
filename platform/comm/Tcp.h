// What the program asks of a TCP connection beyond Qt's socket, from the kernel.
#pragma once

class QTcpSocket;

namespace comm {

// A connection that dies silently (a cable pulled between here and the server, the server
// powered off) shows up only when the kernel probes it, by default after two hours. Asked
// for here, the probes begin after 10 s of silence and give up after three unanswered ones;
// they cost the program nothing, as the kernel sends them. On a connected socket.
void KeepAlive(QTcpSocket& socket);

// Tells the server that nothing more will come, once what the kernel still holds has gone
// out; the connection stays open for reading until the server ends it.
void EndSending(QTcpSocket& socket);

}  // namespace comm
