#include "web/event_streams.h"

#include <algorithm>
#include <cstring>

#include "web/documents.h"

namespace tavi::web {
namespace {

struct Stream {
  EventStreams* streams = nullptr;
  MHD_Connection* connection = nullptr;
  uint64_t seen = 0;   // the last event sent
  uint64_t round = 0;  // the round it last sent in
  bool first = true;
  std::string out;
  size_t sent = 0;
};

// A state event: the reader should read the state again.
std::string stateMessage(uint64_t id) {
  SnapshotEvent e;
  e.id = id;
  return eventMessage(e);
}

// The message of an event, made by the first stream that sends it.
std::shared_ptr<const std::string> messageOf(EventStreams& s, const SnapshotEvent& e) {
  std::lock_guard<std::mutex> hold(s.messagesLock);
  auto& kept = s.messages[e.id];
  if (!kept) kept = std::make_shared<const std::string>(eventMessage(e));
  while (s.messages.size() > Snapshots::kEventsKept) s.messages.erase(s.messages.begin());
  return kept;
}

// What the stream sends next; false when it ends. Empty (and the connection suspended) when
// there is nothing yet.
bool fill(Stream& st) {
  EventStreams& s = *st.streams;
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.closing) return false;
  if (st.first) {
    // Each stream starts with the state as it is, then follows every event after it.
    st.first = false;
    st.round = s.round;
    st.out = "retry: 2000\n" + stateMessage(st.seen);
    return true;
  }
  std::vector<SnapshotEvent> events;
  bool missed = false;
  if (!waitForEvents(s.snapshots, st.seen, 0, events, missed)) return false;
  if (missed) st.out += stateMessage(events.back().id);
  for (const SnapshotEvent& e : events)
    if (!missed || e.kind == SnapshotEvent::kScan) st.out += *messageOf(s, e);
  if (!events.empty()) st.seen = events.back().id;
  // A quiet stream gets a comment line each round: it stays open through proxies, and a reader
  // that went away is found when the line cannot be written.
  if (st.out.empty() && st.round != s.round) st.out = ": still here\n\n";
  st.round = s.round;
  if (st.out.empty()) {
    // Checked and suspended under the lock the round takes: no event slips between.
    MHD_suspend_connection(st.connection);
    s.waiting.push_back(st.connection);
  }
  return true;
}

ssize_t nextBytes(void* cls, uint64_t, char* buf, size_t max) {
  Stream& st = *static_cast<Stream*>(cls);
  if (st.sent == st.out.size()) {
    st.out.clear();
    st.sent = 0;
    if (!fill(st)) return MHD_CONTENT_READER_END_OF_STREAM;
    if (st.out.empty()) return 0;
  }
  const size_t n = std::min(max, st.out.size() - st.sent);
  std::memcpy(buf, st.out.data() + st.sent, n);
  st.sent += n;
  return static_cast<ssize_t>(n);
}

void finished(void* cls) {
  Stream* st = static_cast<Stream*>(cls);
  EventStreams& s = *st->streams;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.waiting.erase(std::remove(s.waiting.begin(), s.waiting.end(), st->connection),
                    s.waiting.end());
    --s.open;
  }
  delete st;
}

}  // namespace

MHD_Response* openEventStream(EventStreams& s, MHD_Connection* connection, int most) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.open >= most) return nullptr;
    ++s.open;
  }
  auto* st = new Stream;
  st->streams = &s;
  st->connection = connection;
  st->seen = readSnapshots(s.snapshots).lastEvent;
  MHD_Response* r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, nextBytes, st, finished);
  if (!r) finished(st);
  return r;
}

void nextRound(EventStreams& s) {
  std::lock_guard<std::mutex> hold(s.lock);
  ++s.round;
  for (MHD_Connection* c : s.waiting) MHD_resume_connection(c);
  s.waiting.clear();
}

void closeEventStreams(EventStreams& s) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.closing = true;
  }
  nextRound(s);
}

}  // namespace tavi::web
