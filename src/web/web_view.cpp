#include "web/web_view.h"

#include <httplib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <chrono>
#include <thread>

#include "web/documents.h"
#include "web/page_files.h"

namespace tavi::web {

struct WebView {
  WebView(Snapshots& s, const WebViewSettings& w) : snapshots(s), settings(w) {}
  Snapshots& snapshots;
  WebViewSettings settings;
  httplib::Server server;
  std::thread thread;
  std::atomic<int> streams{0};
  int port = 0;
  int listening = -1;  // the listening socket
  // The latest event messages, made once for every stream that sends them.
  std::mutex messagesLock;
  std::map<uint64_t, std::shared_ptr<const std::string>> messages;

  ~WebView() {
    closeSnapshots(snapshots);  // the event streams end first, so the threads can be joined
    server.stop();
    if (thread.joinable()) thread.join();
  }
};

namespace {

// A quiet stream gets a comment line this often: it stays open through proxies, and a reader
// that went away is found (its write fails) within two of them, so its thread is freed.
constexpr int kEventWaitMs = 2000;
constexpr int kListenBacklog = 128;

// The server's threads, each at a lower priority than the program's own: on a busy computer a
// reader waits, never a scan.
struct LowPriorityPool : httplib::TaskQueue {
  explicit LowPriorityPool(size_t threads) : pool(threads) {}
  void enqueue(std::function<void()> fn) override {
    pool.enqueue([fn = std::move(fn)] {
      thread_local const bool lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
      (void)lowered;
      fn();
    });
  }
  void shutdown() override { pool.shutdown(); }
  httplib::ThreadPool pool;
};

const char* const kPolicy = "default-src 'self'; img-src 'self'; frame-ancestors 'none'";

bool tokenOf(const httplib::Request& req, const std::string& token) {
  if (token.empty()) return true;
  const std::string bearer = "Bearer ";
  const std::string auth = req.get_header_value("Authorization");
  if (auth.compare(0, bearer.size(), bearer) == 0 && sameToken(auth.substr(bearer.size()), token))
    return true;
  return req.has_param("token") && sameToken(req.get_param_value("token"), token);
}

// Without a token, only the names of this computer may be in Host: a page elsewhere that made
// its own name point at 127.0.0.1 cannot read the view.
bool knownHost(const httplib::Request& req, const WebView& v) {
  if (!v.settings.token.empty()) return true;
  const std::string host = req.get_header_value("Host");
  const std::string port = ":" + std::to_string(v.port);
  for (const std::string& name :
       {urlHost(v.settings.address.host), std::string("localhost"), std::string("127.0.0.1"),
        std::string("[::1]")})
    if (host == name + port || host == name) return true;
  return false;
}

// A state event: the reader should read the state again.
std::string stateMessage(uint64_t id) {
  SnapshotEvent e;
  e.id = id;
  return eventMessage(e);
}

// The message of an event, made by the first stream that sends it.
std::shared_ptr<const std::string> messageOf(WebView& v, const SnapshotEvent& e) {
  std::lock_guard<std::mutex> hold(v.messagesLock);
  auto& kept = v.messages[e.id];
  if (!kept) kept = std::make_shared<const std::string>(eventMessage(e));
  while (v.messages.size() > Snapshots::kEventsKept) v.messages.erase(v.messages.begin());
  return kept;
}

void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Array K of the latest snapshot, or a 404.
std::shared_ptr<const ArraySnapshot> arrayOf(WebView& v, const httplib::Request& req,
                                             httplib::Response& res) {
  const std::string digits = req.matches[1];
  const SnapshotView view = readSnapshots(v.snapshots);
  size_t k = view.arrays.size();
  if (digits.size() <= 5) k = static_cast<size_t>(std::stoul(digits));
  if (k >= view.arrays.size()) {
    refuse(res, 404, "no array " + digits + " (arrays 0 to " +
                         std::to_string(static_cast<int>(view.arrays.size()) - 1) + ")");
    return nullptr;
  }
  return view.arrays[k];
}

void attachment(httplib::Response& res, const std::string& name) {
  res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
}

void routes(WebView& v) {
  httplib::Server& s = v.server;
  for (const PageFile& f : pageFiles()) {
    s.Get(std::string(f.path), [&f](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(f.text), std::string(f.type));
    });
  }
  s.Get("/api/state", [&v](const httplib::Request&, httplib::Response& res) {
    res.set_content(stateJson(readSnapshots(v.snapshots)), "application/json");
  });
  s.Get(R"(/api/arrays/(\d+))", [&v](const httplib::Request& req, httplib::Response& res) {
    if (auto a = arrayOf(v, req, res)) res.set_content(arrayJson(*a), "application/json");
  });
  s.Get(R"(/api/arrays/(\d+)\.csv)", [&v](const httplib::Request& req, httplib::Response& res) {
    if (auto a = arrayOf(v, req, res)) {
      res.set_content(arrayCsv(*a), "text/csv; charset=utf-8");
      attachment(res, downloadName(*a) + ".csv");
    }
  });
  s.Get(R"(/api/arrays/(\d+)\.fls)", [&v](const httplib::Request& req, httplib::Response& res) {
    auto a = arrayOf(v, req, res);
    if (!a) return;
    std::string text, error;
    if (!arrayDataFile(*a, text, error)) return refuse(res, 409, error);
    res.set_content(text, "application/octet-stream");
    attachment(res, downloadName(*a) + ".FLS");
  });
  s.Get("/screen.png", [&v](const httplib::Request&, httplib::Response& res) {
    const SnapshotView view = readSnapshots(v.snapshots);
    const std::string png = view.screen ? screenPng(*view.screen) : std::string();
    if (png.empty()) return refuse(res, 503, "no screen yet");
    res.set_content(png, "image/png");
  });
  s.Get("/events", [&v](const httplib::Request&, httplib::Response& res) {
    if (v.streams.fetch_add(1) >= kMostEventStreams) {
      v.streams.fetch_sub(1);
      return refuse(res, 503, "too many event streams");
    }
    res.set_header("Cache-Control", "no-store");
    // Each stream starts with the state as it is, then follows every event after it.
    auto seen = std::make_shared<uint64_t>(readSnapshots(v.snapshots).lastEvent);
    auto first = std::make_shared<bool>(true);
    res.set_chunked_content_provider(
        "text/event-stream",
        [&v, seen, first](size_t, httplib::DataSink& sink) {
          std::string out;
          if (*first) {
            *first = false;
            out = "retry: 2000\n" + stateMessage(*seen);
          } else {
            std::vector<SnapshotEvent> events;
            bool missed = false;
            if (!waitForEvents(v.snapshots, *seen, kEventWaitMs, events, missed)) {
              sink.done();
              return false;
            }
            if (missed) out += stateMessage(events.back().id);
            for (const SnapshotEvent& e : events)
              if (!missed || e.kind == SnapshotEvent::kScan) out += *messageOf(v, e);
            if (!events.empty()) *seen = events.back().id;
            if (out.empty()) out = ": still here\n\n";
          }
          return sink.write(out.data(), out.size());
        },
        [&v](bool) { v.streams.fetch_sub(1); });
  });
}

}  // namespace

std::unique_ptr<WebView, void (*)(WebView*)> startWebView(Snapshots& snapshots,
                                                          const WebViewSettings& settings,
                                                          std::string& error) {
  auto remove = [](WebView* v) { delete v; };
  std::unique_ptr<WebView, void (*)(WebView*)> v(new WebView(snapshots, settings),
                                                 remove);
  httplib::Server& s = v->server;
  s.new_task_queue = [] { return new LowPriorityPool(kServerThreads); };
  s.set_tcp_nodelay(true);  // small replies go at once, not after a delayed acknowledgement
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);
  s.set_keep_alive_timeout(2);
  s.set_keep_alive_max_count(100);
  s.set_payload_max_length(1024);  // GET has no body
  s.set_default_headers({{"Content-Security-Policy", kPolicy},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Cache-Control", "no-store"}});
  WebView& view = *v;
  s.set_pre_routing_handler([&view](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET") {
      res.set_header("Allow", "GET");
      refuse(res, 405, "the web view is read-only: GET only");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!tokenOf(req, view.settings.token)) {
      res.set_header("WWW-Authenticate", "Bearer");
      refuse(res, 401, "a token is needed: ?token=TOKEN or Authorization: Bearer TOKEN");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!knownHost(req, view)) {
      refuse(res, 403, "unknown host");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain");
  });
  // SO_REUSEADDR alone: the library's SO_REUSEPORT would let a second program listen on the
  // same port and take part of the connections, where it should be told the port is taken.
  s.set_socket_options([&view](int fd) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    view.listening = fd;
  });
  routes(view);
  const std::string& host = settings.address.host;
  if (settings.address.port == 0) {
    view.port = s.bind_to_any_port(host);
    if (view.port <= 0) view.port = -1;
  } else if (s.bind_to_port(host, settings.address.port)) {
    view.port = settings.address.port;
  } else {
    view.port = -1;
  }
  if (view.port < 0) {
    error = "the web view cannot listen on " + urlHost(host) + ":" +
            std::to_string(settings.address.port);
    return {nullptr, remove};
  }
  // The library listens with a backlog of 5, which drops the connections of a page's burst of
  // requests (or of many readers at once) for a second: listening again sets a larger one.
  if (view.listening >= 0) ::listen(view.listening, kListenBacklog);
  view.thread = std::thread([&view] { view.server.listen_after_bind(); });
  // A stop before the server runs would not reach it: the view is handed out running.
  while (!view.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
