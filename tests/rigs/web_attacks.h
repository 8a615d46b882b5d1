#pragma once
// Attacks on a web view listening on 127.0.0.1: many connections held open from loopback source
// addresses of their own (127.2.x.y), each kind the way a hostile or careless client holds a
// server, on one thread that polls them all. Every attack is bounded: a fixed number of
// connections at once, reopened when the server closes them, until it is stopped.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tavi {

enum class AttackKind {
  kSlowHeaders,   // a request line, then one header line a second, never the end
  kIdle,          // connects and sends nothing
  kKeepAlive,     // a complete request every 1.5 s on each connection, replies read
  kHugeHeaders,   // a request whose header lines go on for 10 MB
  kManyRanges,    // GET /view.js with "Range: bytes=0-,0-,..." filling 8 KB, the reply read
  kLargeBody,     // a GET that announces and sends 10 MB of body
  // What a browser's page holds: its event stream, read as it comes; and a connection kept
  // alive that loads the page, then asks for the state every second and the screen every fifth.
  kEventStream,
  kPagePoller,
};

struct AttackPlan {
  AttackKind kind = AttackKind::kSlowHeaders;
  int connections = 100;  // held at once
  int addresses = 1;      // source addresses they are spread over
  int firstAddress = 0;   // the first: 127.B.0.1 is 0
  int block = 2;          // B
  int nice = 0;           // the priority of the attack's thread, as other programs' would be
};

// What an attack saw, for the tests to judge.
struct AttackFigures {
  int64_t opened = 0;          // connections made
  int64_t closedByServer = 0;  // ended by the server (refused, timed out, or answered)
  int64_t bytesIn = 0, bytesOut = 0;
  int64_t replies = 0;         // status lines received
  int64_t failures = 0;        // of them, not 2xx
  double longestHeld = 0;      // seconds, the longest a connection stayed open
};

class Attack {
 public:
  Attack(int port, AttackPlan plan);
  ~Attack();
  Attack(const Attack&) = delete;
  Attack& operator=(const Attack&) = delete;
  // Ends every connection; what was seen.
  AttackFigures stop();
  // Connections made and open at this moment.
  int open() const { return open_.load(); }

 private:
  void run();
  int port_;
  AttackPlan plan_;
  std::atomic<bool> stop_{false};
  std::atomic<int> open_{0};
  AttackFigures figures_;
  std::thread thread_;
};

// A source address of the rig's: 127.B.x.y for block B and index k (k from 0).
std::string loopbackAddress(int block, int k);

// One request from a fresh connection (from `from`), given up after `limit` seconds: the
// status, and the seconds to the complete reply (its Content-Length read), or status 0.
struct FreshAnswer {
  int status = 0;
  double seconds = 0;
  std::string body;
};
FreshAnswer freshAnswer(int port, const std::string& request, double limit,
                        const std::string& from = "127.0.0.1");
// "GET PATH HTTP/1.1" with a Host of 127.0.0.1:PORT.
std::string getRequest(int port, const std::string& path, const std::string& more = "");

// A blocking connection to 127.0.0.1:port from `from`, its reads given up after 5 s; -1 when
// none can be made.
int openConnection(int port, const std::string& from);
// The replies that come on the connection (each its status line, headers and Content-Length
// bytes of body), until `count` have or `limit` seconds have passed or the server closes.
std::vector<std::string> readReplies(int fd, size_t count, double limit);
// Whether the server closes the connection within `limit` seconds (what it sends is read).
bool connectionClosed(int fd, double limit);

// The resident memory of a process in KB (VmRSS), or -1.
long residentKb(int pid);

}  // namespace tavi
