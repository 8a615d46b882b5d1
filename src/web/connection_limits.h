#pragma once
// The server's connections, counted and timed: a new one beyond the limit is closed at once,
// and one whose request has not arrived within the time given (a slow or idle client) is shut.
// The server library counts connections from one address and times out silence, but has no
// limit on the time a request takes to arrive, which a client sending a line every few seconds
// would otherwise hold open for as long as it likes.
#include <microhttpd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace tavi::web {

struct Peer {
  int fd = -1;
  std::atomic<int64_t> deadline{0};  // steady-clock ns by which a request must arrive; 0: none due
  size_t targetBytes = 0;            // the request target of the request under way, as sent
};

struct ConnectionLimits {
  int most = 0;      // connections in all
  int64_t wait = 0;  // ns a request has to arrive, from the connection or the last reply
  std::atomic<int> open{0};
  std::mutex lock;
  std::unordered_set<Peer*> peers;
};

int64_t steadyNs();

// The server library's callbacks, with the limits as their closure.
MHD_Result admitConnection(void* limits, const sockaddr* address, socklen_t length);
void connectionChanged(void* limits, MHD_Connection* connection, void** context,
                       MHD_ConnectionNotificationCode code);
// The peer of a connection the limits were told of.
Peer* peerOf(MHD_Connection* connection);

// A request arrived whole: no deadline while it is answered.
inline void requestArrived(Peer& p) { p.deadline = 0; }
// Answered: the next request has the time again.
void requestAnswered(ConnectionLimits& limits, Peer& p);
// Shuts the connections past their deadline; the server then closes them.
void shutLateConnections(ConnectionLimits& limits);

}  // namespace tavi::web
