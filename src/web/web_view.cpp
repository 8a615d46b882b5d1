#include "web/web_view.h"

#include <microhttpd.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "web/byte_range.h"
#include "web/connection_limits.h"
#include "web/documents.h"
#include "web/event_streams.h"
#include "web/page_files.h"

namespace tavi::web {

struct WebView {
  WebView(Snapshots& s, const WebViewSettings& w) : snapshots(s), settings(w), streams(s) {}
  Snapshots& snapshots;
  WebViewSettings settings;
  ConnectionLimits limits;
  EventStreams streams;
  MHD_Daemon* daemon = nullptr;
  std::thread keeper;  // the event streams' rounds and the connections' deadlines
  int port = 0;
  // The state and the screen picture as last made, for every reader until they change: many
  // pages asking each second cost one document, not one each.
  std::mutex madeLock;
  uint64_t stateVersion = 0;
  std::shared_ptr<const std::string> state;
  std::shared_ptr<const Screen> screenShown;
  std::shared_ptr<const std::string> png;

  ~WebView() {
    // The streams end first: the library must not be stopped with connections suspended.
    closeSnapshots(snapshots);
    if (keeper.joinable()) keeper.join();
    closeEventStreams(streams);
    if (daemon) {
      const int listening = MHD_quiesce_daemon(daemon);
      MHD_stop_daemon(daemon);
      if (listening >= 0) ::close(listening);
    }
  }
};

namespace {

// The server's threads: each serves many connections, so a few are enough.
constexpr unsigned kServerThreads = 4;
constexpr int kListenBacklog = 1024;  // a burst of connections waits, not dropped
// Room for a request's headers at their limit and the reply's own; past it the library refuses
// the request itself.
constexpr size_t kConnectionMemory = 64 * 1024;
constexpr int kQuietRoundMs = 2000;

const char* const kPolicy = "default-src 'self'; img-src 'self'; frame-ancestors 'none'";

std::string headerOf(MHD_Connection* c, const char* name) {
  const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  return value ? value : "";
}

bool tokenOf(MHD_Connection* c, const std::string& token) {
  if (token.empty()) return true;
  const std::string auth = headerOf(c, MHD_HTTP_HEADER_AUTHORIZATION);
  const std::string_view bearer = bearerCredentials(auth);
  if (!bearer.empty() && sameToken(bearer, token)) return true;
  const char* query = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "token");
  return query && sameToken(query, token);
}

MHD_Result queue(MHD_Connection* c, int status, MHD_Response* r) {
  MHD_add_response_header(r, "Content-Security-Policy", kPolicy);
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(r, "Cache-Control", "no-store");
  const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(status), r);
  MHD_destroy_response(r);
  return queued;
}

// A document, or the one byte range of it a Range header asks for; the reply holds the text
// (no copy) until it is sent.
MHD_Result reply(MHD_Connection* c, int status, std::shared_ptr<const std::string> body,
                 const std::string& type, const std::string& disposition = "") {
  size_t first = 0, size = body->size();
  std::string range;
  if (status == 200) {
    const char* asked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
    const ByteRange r = asked ? byteRangeOf(asked, body->size()) : ByteRange{};
    if (r.kind == ByteRange::kUnsatisfiable) {
      status = 416;
      size = 0;
      range = "bytes */" + std::to_string(body->size());
    } else if (r.kind == ByteRange::kPart) {
      status = 206;
      first = r.first;
      size = r.last - r.first + 1;
      range = "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" +
              std::to_string(body->size());
    }
  }
  char* start = const_cast<char*>(body->data() + first);
  auto* held = new std::shared_ptr<const std::string>(std::move(body));
  MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(
      size, start, [](void* kept) { delete static_cast<std::shared_ptr<const std::string>*>(kept); },
      held);
  if (!r) {
    delete held;
    return MHD_NO;
  }
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
  if (!range.empty()) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE, range.c_str());
  if (!disposition.empty())
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_DISPOSITION,
                            ("attachment; filename=\"" + disposition + "\"").c_str());
  return queue(c, status, r);
}

MHD_Result reply(MHD_Connection* c, int status, std::string body, const std::string& type,
                 const std::string& disposition = "") {
  return reply(c, status, std::make_shared<const std::string>(std::move(body)), type, disposition);
}

MHD_Result refuse(MHD_Connection* c, int status, const std::string& text) {
  return reply(c, status, text + "\n", "text/plain; charset=utf-8");
}

// "/api/arrays/K" and its ".csv" and ".fls": K's digits and the ending; false for other paths.
bool arrayPath(std::string_view path, std::string_view& digits, std::string_view& ending) {
  constexpr std::string_view kPrefix = "/api/arrays/";
  if (path.substr(0, kPrefix.size()) != kPrefix) return false;
  path.remove_prefix(kPrefix.size());
  size_t n = 0;
  while (n < path.size() && path[n] >= '0' && path[n] <= '9') ++n;
  digits = path.substr(0, n);
  ending = path.substr(n);
  return n > 0 && (ending.empty() || ending == ".csv" || ending == ".fls");
}

MHD_Result serveArray(WebView& v, MHD_Connection* c, std::string_view digits,
                      std::string_view ending) {
  const SnapshotView view = readSnapshots(v.snapshots);
  size_t k = view.arrays.size();
  if (digits.size() <= 5) k = std::stoul(std::string(digits));
  if (k >= view.arrays.size())
    return refuse(c, 404, "no array " + std::string(digits) + " (arrays 0 to " +
                              std::to_string(static_cast<int>(view.arrays.size()) - 1) + ")");
  const ArraySnapshot& a = *view.arrays[k];
  if (ending.empty()) return reply(c, 200, arrayJson(a), "application/json");
  if (ending == ".csv")
    return reply(c, 200, arrayCsv(a), "text/csv; charset=utf-8", downloadName(a) + ".csv");
  std::string text, error;
  if (!arrayDataFile(a, text, error)) return refuse(c, 409, error);
  return reply(c, 200, text, "application/octet-stream", downloadName(a) + ".FLS");
}

// The page's files, each made a shared text once.
std::shared_ptr<const std::string> pageText(const PageFile& f) {
  static std::mutex lock;
  static std::map<const PageFile*, std::shared_ptr<const std::string>> made;
  std::lock_guard<std::mutex> hold(lock);
  auto& text = made[&f];
  if (!text) text = std::make_shared<const std::string>(f.text);
  return text;
}

std::shared_ptr<const std::string> stateOf(WebView& v) {
  const SnapshotView view = readSnapshots(v.snapshots);
  std::lock_guard<std::mutex> hold(v.madeLock);
  if (!v.state || v.stateVersion != view.version) {
    v.state = std::make_shared<const std::string>(stateJson(view));
    v.stateVersion = view.version;
  }
  return v.state;
}

// Empty when there is no screen, or it cannot be encoded.
std::shared_ptr<const std::string> screenOf(WebView& v) {
  const SnapshotView view = readSnapshots(v.snapshots);
  std::lock_guard<std::mutex> hold(v.madeLock);
  if (!v.png || v.screenShown != view.screen) {
    v.png = std::make_shared<const std::string>(view.screen ? screenPng(*view.screen) : std::string());
    v.screenShown = view.screen;
  }
  return v.png;
}

MHD_Result route(WebView& v, MHD_Connection* c, std::string_view path) {
  for (const PageFile& f : pageFiles()) {
    if (path == f.path) return reply(c, 200, pageText(f), std::string(f.type));
  }
  if (path == "/api/state") return reply(c, 200, stateOf(v), "application/json");
  if (path == "/screen.png") {
    std::shared_ptr<const std::string> png = screenOf(v);
    if (png->empty()) return refuse(c, 503, "no screen yet");
    return reply(c, 200, std::move(png), "image/png");
  }
  if (path == "/events") {
    MHD_Response* r = openEventStream(v.streams, c, kMostEventStreams);
    if (!r) return refuse(c, 503, "too many event streams");
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    return queue(c, 200, r);
  }
  std::string_view digits, ending;
  if (arrayPath(path, digits, ending)) return serveArray(v, c, digits, ending);
  return reply(c, 404, "404\n", "text/plain");
}

// Bytes of body a GET may carry (it needs none); more is refused with the connection.
constexpr uint64_t kMostBodyBytes = 1024;

// Whether the request announces a body: one is not waited for, the reply goes at once and the
// connection is closed after it.
uint64_t announcedBody(MHD_Connection* c) {
  if (MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING))
    return UINT64_MAX;
  const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  return length ? std::strtoull(length, nullptr, 10) : 0;
}

// Every request, looked at once its headers have arrived. A GET without a body is answered on
// the library's next call, when the request is complete, so that the connection stays open for
// the next one; any other at once, and its connection closed after the reply.
MHD_Result answer(void* cls, MHD_Connection* c, const char* url, const char* method,
                  const char*, const char*, size_t* uploadSize, void** request) {
  WebView& v = *static_cast<WebView*>(cls);
  static int looked;
  Peer* peer = peerOf(c);
  if (*request == nullptr) {
    *request = &looked;
    if (peer) requestArrived(*peer);
    if (announcedBody(c) == 0 && std::strcmp(method, MHD_HTTP_METHOD_GET) == 0) return MHD_YES;
  } else if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  if (peer && peer->targetBytes > kMostLineBytes) return refuse(c, 414, "the URL is too long");
  const MHD_ConnectionInfo* headers =
      MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  bool tooLarge = headers && headers->header_size > kMostHeaderBytes;
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* large, MHD_ValueKind, const char* key, const char* value) {
        if (std::strlen(key) + 2 + (value ? std::strlen(value) : 0) > kMostLineBytes)
          *static_cast<bool*>(large) = true;
        return MHD_YES;
      },
      &tooLarge);
  if (tooLarge) return refuse(c, 431, "the request's headers are too large");
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
    MHD_Response* r = MHD_create_response_from_buffer(
        sizeof "the web view is read-only: GET only\n" - 1,
        const_cast<char*>("the web view is read-only: GET only\n"), MHD_RESPMEM_PERSISTENT);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET");
    return queue(c, 405, r);
  }
  if (announcedBody(c) > kMostBodyBytes) return refuse(c, 413, "a GET takes no body");
  if (!tokenOf(c, v.settings.token)) {
    MHD_Response* r = MHD_create_response_from_buffer(
        sizeof "a token is needed: ?token=TOKEN or Authorization: Bearer TOKEN\n" - 1,
        const_cast<char*>("a token is needed: ?token=TOKEN or Authorization: Bearer TOKEN\n"),
        MHD_RESPMEM_PERSISTENT);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    MHD_add_response_header(r, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
    return queue(c, 401, r);
  }
  // Without a token, only the names of this computer may be in Host: a page elsewhere that made
  // its own name point at 127.0.0.1 cannot read the view.
  if (v.settings.token.empty() &&
      !namesThisComputer(headerOf(c, MHD_HTTP_HEADER_HOST), v.settings.address.host, v.port))
    return refuse(c, 403, "unknown host");
  return route(v, c, url);
}

void requestCompleted(void* cls, MHD_Connection* c, void**, MHD_RequestTerminationCode) {
  if (Peer* peer = peerOf(c)) requestAnswered(static_cast<WebView*>(cls)->limits, *peer);
}

// The request target as it was sent, before the library splits and decodes it.
void* targetArrived(void*, const char* uri, MHD_Connection* c) {
  if (Peer* peer = peerOf(c)) peer->targetBytes = std::strlen(uri);
  return nullptr;
}

// The event streams' rounds (an event, or two seconds of quiet) and the connections' deadlines,
// looked at four times a second.
void keep(WebView& v) {
  uint64_t seen = readSnapshots(v.snapshots).lastEvent;
  auto quiet = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<SnapshotEvent> events;
    bool missed = false;
    if (!waitForEvents(v.snapshots, seen, 250, events, missed)) return;
    const auto now = std::chrono::steady_clock::now();
    if (!events.empty() || now - quiet >= std::chrono::milliseconds(kQuietRoundMs)) {
      if (!events.empty()) seen = events.back().id;
      quiet = now;
      nextRound(v.streams);
    }
    shutLateConnections(v.limits);
  }
}

// A listening socket of the address (a name is looked up), with SO_REUSEADDR alone: SO_REUSEPORT
// would let a second program listen on the same port and take part of the connections, where it
// should be told the port is taken. -1 when none can be had.
int listenOn(const ListenAddress& address, int& family) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found) != 0)
    return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      ::close(fd);
      fd = -1;
      continue;
    }
    family = a->ai_family;
  }
  freeaddrinfo(found);
  return fd;
}

// Each connection is a descriptor: the soft limit is raised as far as the hard one allows for
// the connections and the program's own files. The connections the limit leaves room for.
int connectionsPossible() {
  constexpr rlim_t kOwnFiles = 256;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return kMostConnections;
  const rlim_t wanted = kMostConnections + kOwnFiles;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= wanted) return kMostConnections;
  return static_cast<int>(files.rlim_cur > kOwnFiles * 2 ? files.rlim_cur - kOwnFiles : files.rlim_cur / 2);
}

}  // namespace

std::unique_ptr<WebView, void (*)(WebView*)> startWebView(Snapshots& snapshots,
                                                          const WebViewSettings& settings,
                                                          std::string& error) {
  auto remove = [](WebView* v) { delete v; };
  std::unique_ptr<WebView, void (*)(WebView*)> v(new WebView(snapshots, settings), remove);
  WebView& view = *v;
  error = "the web view cannot listen on " + urlHost(settings.address.host) + ":" +
          std::to_string(settings.address.port);
  int family = AF_INET;
  const int listening = listenOn(settings.address, family);
  if (listening < 0) return {nullptr, remove};
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &length);
  view.port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                       : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  view.limits.most = connectionsPossible();
  view.limits.wait = int64_t{kRequestSeconds} * 1'000'000'000;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (family == AF_INET6) flags |= MHD_USE_IPv6;
  view.daemon = MHD_start_daemon(
      flags, 0, admitConnection, &view.limits, answer, &view,
      MHD_OPTION_LISTEN_SOCKET, listening,
      MHD_OPTION_THREAD_POOL_SIZE, kServerThreads,
      // The library shares its own limit out among its threads, each refusing beyond its share:
      // each may have all, so that the limit that holds is the one counted for all together.
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(view.limits.most) * kServerThreads,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(kMostConnectionsPerAddress),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      // Silence while a reply is sent (a reader that reads nothing) ends the connection too.
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kRequestSeconds),
      MHD_OPTION_NOTIFY_CONNECTION, connectionChanged, &view.limits,
      MHD_OPTION_NOTIFY_COMPLETED, requestCompleted, &view,
      MHD_OPTION_URI_LOG_CALLBACK, targetArrived, &view,
      MHD_OPTION_END);
  if (!view.daemon) {
    ::close(listening);
    return {nullptr, remove};
  }
  error.clear();
  view.keeper = std::thread([&view] { keep(view); });
  return v;
}

int webViewPort(const WebView& view) { return view.port; }

std::string webViewUrl(const WebView& view) {
  std::string url = "http://" + urlHost(view.settings.address.host) + ":" +
                    std::to_string(view.port) + "/";
  if (!view.settings.token.empty()) url += "?token=" + view.settings.token;
  return url;
}

}  // namespace tavi::web
