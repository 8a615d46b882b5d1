#pragma once
// The event stream's readers, without a thread each: a stream with nothing to send waits
// suspended in the server until the next round (an event published, or two seconds of quiet),
// which sends what came or a comment line; a reader gone is found at that write.
#include <microhttpd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/snapshots/snapshots.h"

namespace tavi::web {

struct EventStreams {
  explicit EventStreams(Snapshots& s) : snapshots(s) {}
  Snapshots& snapshots;
  std::mutex lock;
  std::vector<MHD_Connection*> waiting;  // suspended until the next round
  uint64_t round = 0;
  bool closing = false;
  int open = 0;
  // The latest event messages, made once for every stream that sends them.
  std::mutex messagesLock;
  std::map<uint64_t, std::shared_ptr<const std::string>> messages;
};

// A reply that follows the snapshots' events on the connection; null when `most` streams are
// open already.
MHD_Response* openEventStream(EventStreams& s, MHD_Connection* connection, int most);
// Every waiting stream goes on.
void nextRound(EventStreams& s);
// No stream waits any more: each ends at its next turn.
void closeEventStreams(EventStreams& s);

}  // namespace tavi::web
