#include "web/connection_limits.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tavi::web {

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

MHD_Result admitConnection(void* limits, const sockaddr*, socklen_t) {
  const auto& l = *static_cast<const ConnectionLimits*>(limits);
  return l.open.load() < l.most ? MHD_YES : MHD_NO;
}

void connectionChanged(void* limits, MHD_Connection* connection, void** context,
                       MHD_ConnectionNotificationCode code) {
  auto& l = *static_cast<ConnectionLimits*>(limits);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    // The server's threads start connections; each runs below the program's priority, so that
    // on a busy computer a reader waits, never a scan.
    thread_local const bool lowered =
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
    (void)lowered;
    auto* p = new Peer;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    p->fd = info ? info->connect_fd : -1;
    p->deadline = steadyNs() + l.wait;
    *context = p;
    std::lock_guard<std::mutex> hold(l.lock);
    l.peers.insert(p);
    ++l.open;
  } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *context) {
    // Told before the library closes the socket: a shut never reaches a descriptor reused.
    auto* p = static_cast<Peer*>(*context);
    {
      std::lock_guard<std::mutex> hold(l.lock);
      l.peers.erase(p);
      --l.open;
    }
    delete p;
    *context = nullptr;
  }
}

Peer* peerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Peer*>(info->socket_context) : nullptr;
}

void requestAnswered(ConnectionLimits& limits, Peer& p) { p.deadline = steadyNs() + limits.wait; }

void shutLateConnections(ConnectionLimits& limits) {
  const int64_t now = steadyNs();
  std::lock_guard<std::mutex> hold(limits.lock);
  for (Peer* p : limits.peers) {
    const int64_t due = p->deadline.load();
    if (due != 0 && now > due && p->fd >= 0) {
      ::shutdown(p->fd, SHUT_RDWR);
      p->deadline = 0;
    }
  }
}

}  // namespace tavi::web
