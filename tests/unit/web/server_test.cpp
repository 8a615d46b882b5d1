// The web view's server on loopback: every endpoint's document from the snapshots, the
// security headers, the event stream, and the refusals (no or a wrong token, other methods,
// unknown paths, array numbers out of range, paths with dots, huge headers, a foreign Host).
#include "web/web_view.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/publish.h"
#include "web/documents.h"

namespace tavi::web {
namespace {

using nlohmann::json;

constexpr const char* kToken = "0123456789abcdef0123";

// Two arrays, the second with a field axis, a screen and a state.
void publishSample(Snapshots& s) {
  std::vector<ArraySnapshot> arrays(2);
  for (int k = 0; k < 2; ++k) {
    arrays[k].index = k;
    arrays[k].header.lastPoint = 4;
    arrays[k].values = {1, -2, 300, 4, 5};
  }
  arrays[1].shown = true;
  arrays[1].colour = Rgb{255, 125, 125};
  arrays[1].header.fieldCenter = 3400;
  arrays[1].header.fieldSweep = 100;
  arrays[1].header.frequency = 9.52f;
  arrays[1].header.comment = "CuSO4 \x84";  // ä in the PC set
  arrays[1].header.fileName = "../CUSO4";
  publishArrays(s, std::move(arrays));
  Screen screen = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(screen, 12));
  publishScreen(s, screen);
  AcquisitionSnapshot a;
  a.state = "running";
  a.context = "Slow scan";
  a.scan.running = true;
  a.scan.scan = 2;
  a.scan.scans = 10;
  a.scan.array = 1;
  a.scan.secondsLeft = 80;
  publishAcquisition(s, a);
}

struct ServerRig {
  explicit ServerRig(std::string token = kToken) {
    publishSample(snapshots);
    WebViewSettings settings;
    settings.token = std::move(token);
    std::string error;
    view = startWebView(snapshots, settings, error);
    EXPECT_TRUE(view) << error;
    port = view ? webViewPort(*view) : 0;
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(5, 0);
    return c;
  }
  httplib::Result get(const std::string& path, bool withToken = true) const {
    httplib::Client c = client();
    if (withToken) c.set_bearer_token_auth(kToken);
    return c.Get(path.c_str());
  }
  // A request as it is written, for what a client library would not send; the status line.
  std::string raw(const std::string& request) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return "no connection";
    size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    std::string reply(256, '\0');
    const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
    ::close(fd);
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply.substr(0, reply.find("\r\n"));
  }

  Snapshots snapshots;
  std::unique_ptr<WebView, void (*)(WebView*)> view{nullptr, nullptr};
  int port = 0;
};

TEST(WebServer, EveryEndpointFromTheSnapshots) {
  ServerRig rig;
  const SnapshotView view = readSnapshots(rig.snapshots);
  const struct {
    std::string path, type, body;  // body empty: checked below
  } cases[] = {
      {"/", "text/html; charset=utf-8", ""},
      {"/view.js", "text/javascript; charset=utf-8", ""},
      {"/view.css", "text/css; charset=utf-8", ""},
      {"/api/state", "application/json", stateJson(view)},
      {"/api/arrays/1", "application/json", arrayJson(*view.arrays[1])},
      {"/api/arrays/0001", "application/json", arrayJson(*view.arrays[1])},
      {"/api/arrays/1.csv", "text/csv; charset=utf-8", arrayCsv(*view.arrays[1])},
      {"/screen.png", "image/png", screenPng(*view.screen)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = rig.get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(res->get_header_value("Content-Security-Policy").rfind("default-src 'self'", 0), 0u);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    if (!c.body.empty()) {
      EXPECT_EQ(res->body, c.body);
    }
  }
  EXPECT_NE(rig.get("/")->body.find("<script src=\"view.js\""), std::string::npos);
  EXPECT_EQ(rig.get("/screen.png")->body.substr(1, 3), "PNG");
  const auto fls = rig.get("/api/arrays/1.fls");
  ASSERT_TRUE(fls);
  EXPECT_EQ(fls->status, 200);
  std::string text, error;
  ASSERT_TRUE(arrayDataFile(*view.arrays[1], text, error)) << error;
  EXPECT_EQ(fls->body, text);
  // A file name from the header never carries a path.
  EXPECT_EQ(fls->get_header_value("Content-Disposition"), "attachment; filename=\"CUSO4.FLS\"");
}

TEST(WebServer, TheDocuments) {
  Snapshots s;
  publishSample(s);
  const SnapshotView view = readSnapshots(s);
  const json state = json::parse(stateJson(view));
  EXPECT_EQ(state["state"], "running");
  EXPECT_EQ(state["context"], "Slow scan");
  EXPECT_EQ(state["scan"]["scan"], 2);
  EXPECT_EQ(state["scan"]["scans"], 10);
  EXPECT_EQ(state["scan"]["secondsLeft"], 80);
  ASSERT_EQ(state["arrays"].size(), 2u);
  EXPECT_EQ(state["arrays"][1]["colour"], "#ff7d7d");
  EXPECT_EQ(state["arrays"][1]["shown"], true);
  EXPECT_EQ(state["arrays"][1]["header"]["comment"], "CuSO4 \xC3\xA4");
  EXPECT_EQ(state["arrays"][1]["header"]["frequency"], 9.52);
  EXPECT_FALSE(state["arrays"][1].contains("values"));
  EXPECT_EQ(state["screen"]["width"], 640);

  const json a = json::parse(arrayJson(*view.arrays[1]));
  EXPECT_EQ(a["values"], json({1, -2, 300, 4, 5}));
  ASSERT_EQ(a["field"].size(), 5u);
  EXPECT_EQ(a["field"][0], 3350);
  EXPECT_EQ(a["field"][4], 3450);
  ASSERT_EQ(a["g"].size(), 5u);
  EXPECT_NEAR(a["g"][2].get<double>(), 9.52 * 714.4773 / 3400, 1e-5);
  const json plain = json::parse(arrayJson(*view.arrays[0]));
  EXPECT_TRUE(plain["field"].is_null());
  EXPECT_TRUE(plain["g"].is_null());
  EXPECT_EQ(downloadName(*view.arrays[0]), "ARRAY00");
}

TEST(WebServer, Refusals) {
  ServerRig rig;
  const std::string token = std::string("?token=") + kToken;
  const struct {
    std::string what, request;
    std::string status;
  } cases[] = {
      {"no token", "GET /api/state HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
      {"a wrong token", "GET /api/state?token=0123456789abcdef0124 HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"a token too short", "GET /api/state?token=0123 HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"a wrong bearer",
       "GET /api/state HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer nothing\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"the token in the query", "GET /api/state" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"POST", "POST /api/state" + token + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"DELETE", "DELETE /api/arrays/1" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"PUT without a token", "PUT /api/arrays/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"an unknown path", "GET /etc/passwd" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"a path with dots", "GET /api/arrays/../../../etc/passwd" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"dots in the name", "GET /api/arrays/1..fls" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"an array out of range", "GET /api/arrays/2" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"a huge array number", "GET /api/arrays/99999999999999999999.csv" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"a negative array", "GET /api/arrays/-1" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"a huge header",
       "GET /api/state" + token + " HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"a huge path", "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
  };
  for (const auto& c : cases) EXPECT_EQ(rig.raw(c.request), c.status) << c.what;
  const auto unauthorized = rig.get("/", false);
  ASSERT_TRUE(unauthorized);
  EXPECT_EQ(unauthorized->status, 401);
  EXPECT_EQ(unauthorized->body.find("<html"), std::string::npos);
}

TEST(WebServer, WithoutATokenOnlyThisComputersNames) {
  ServerRig rig("");
  const std::string port = std::to_string(rig.port);
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port})
    EXPECT_EQ(rig.raw("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n\r\n"), "HTTP/1.1 200 OK")
        << host;
  for (const std::string& host : {"attacker.example:" + port, std::string("127.0.0.1.attacker.example")})
    EXPECT_EQ(rig.raw("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n\r\n"),
              "HTTP/1.1 403 Forbidden")
        << host;
}

TEST(WebServer, TheEventStreamFollowsEveryChange) {
  ServerRig rig;
  httplib::Client c = rig.client();
  c.set_bearer_token_auth(kToken);
  std::string received;
  bool published = false;
  // The stream's first message is the state; then a scan and an array change follow.
  auto res = c.Get("/events", [&](const char* data, size_t length) {
    received.append(data, length);
    if (!published && received.find("event: state") != std::string::npos) {
      published = true;
      publishCompletedScan(rig.snapshots, 1, 3, 10, {7, 8, 9});
      std::vector<ArraySnapshot> arrays(2);
      arrays[0].index = 0;
      arrays[1].index = 1;
      arrays[1].values = {42};
      publishArrays(rig.snapshots, std::move(arrays));
    }
    return received.find("event: array") == std::string::npos;
  });
  EXPECT_NE(received.find("retry: 2000\n"), std::string::npos);
  const size_t scan = received.find("event: scan\n");
  ASSERT_NE(scan, std::string::npos) << received;
  EXPECT_NE(received.find("\"array\":1,\"average\":[7,8,9],", scan), std::string::npos) << received;
  EXPECT_NE(received.find("\"scan\":3,\"scans\":10"), std::string::npos) << received;
  EXPECT_NE(received.find("event: array\n"), std::string::npos) << received;
}

TEST(WebServer, EventStreamsAreBoundedAndAReaderGoneFreesItsStream) {
  ServerRig rig;
  // Every stream the server takes, each left by its reader after the first message.
  std::vector<std::thread> readers;
  for (int k = 0; k < kMostEventStreams; ++k)
    readers.emplace_back([&] {
      httplib::Client c = rig.client();
      c.set_bearer_token_auth(kToken);
      c.Get("/events", [](const char*, size_t) { return false; });
    });
  for (std::thread& t : readers) t.join();
  // The next is refused while the server still holds the streams, then taken once their
  // readers are found gone.
  int status = 0;
  bool refused = false;
  for (int k = 0; k < 200 && status != 200; ++k) {
    httplib::Client c = rig.client();
    c.set_bearer_token_auth(kToken);
    status = 0;
    c.Get("/events", [&](const httplib::Response& r) {
      status = r.status;
      return false;
    }, [](const char*, size_t) { return false; });
    refused = refused || status == 503;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(status, 200);
}

TEST(WebServer, APortTakenIsSaid) {
  ServerRig rig;
  Snapshots other;
  WebViewSettings settings;
  settings.address.port = rig.port;
  std::string error;
  EXPECT_FALSE(startWebView(other, settings, error));
  EXPECT_EQ(error, "the web view cannot listen on 127.0.0.1:" + std::to_string(rig.port));
}

TEST(WebServer, StopsWithEventStreamsOpen) {
  auto rig = std::make_unique<ServerRig>();
  std::vector<std::thread> readers;
  std::atomic<int> started{0}, ended{0};
  for (int k = 0; k < 4; ++k)
    readers.emplace_back([&] {
      httplib::Client c = rig->client();
      c.set_bearer_token_auth(kToken);
      bool first = true;
      c.Get("/events", [&](const char*, size_t) {
        if (first) ++started;
        first = false;
        return true;
      });
      ++ended;
    });
  // Each stream has had its first message, and waits for events, when the view stops.
  while (started < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  rig->view.reset();
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(ended, 4);
}

}  // namespace
}  // namespace tavi::web

namespace tavi::web {
namespace {

// The state's running average is the run's own: of the array being measured, up to the scan
// before the one running; none between runs, for another array or from an earlier run.
TEST(WebDocuments, TheRunningAverageIsOnlyTheRunsOwn) {
  struct Case {
    const char* name;
    const char* state;
    int array, scan;        // of the run under way
    int averaged, scans;    // the latest average's array and scans
    bool shown;
  } cases[] = {
      {"the scans so far", "running", 3, 4, 3, 3, true},
      {"an earlier run's, before this one's first scan completes", "running", 3, 1, 3, 7, false},
      {"another array's", "running", 3, 4, 2, 3, false},
      {"between runs", "completed", 3, 4, 3, 3, false},
  };
  for (const Case& c : cases) {
    SnapshotView view;
    view.acquisition.state = c.state;
    view.acquisition.scan.running = std::string(c.state) == "running";
    view.acquisition.scan.array = c.array;
    view.acquisition.scan.scan = c.scan;
    view.average = std::make_shared<const RunningAverage>(RunningAverage{c.averaged, c.scans, {1, 2, 3}});
    const nlohmann::json state = nlohmann::json::parse(stateJson(view));
    EXPECT_EQ(state["average"].is_object(), c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(state["average"]["values"], nlohmann::json({1, 2, 3})) << c.name;
    }
  }
  // The point under way follows the live scan of the running array, without waiting.
  Snapshots s;
  AcquisitionSnapshot a;
  a.state = "running";
  a.scan.running = true;
  a.scan.array = 3;
  publishAcquisition(s, a);
  ASSERT_TRUE(publishLiveScan(s, LiveScan{3, 1, std::vector<int16_t>(42, 0)}));
  EXPECT_EQ(nlohmann::json::parse(stateJson(readSnapshots(s)))["scan"]["point"], 42);
}

}  // namespace
}  // namespace tavi::web
