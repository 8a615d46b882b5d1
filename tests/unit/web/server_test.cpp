// The web view's server on loopback: every endpoint's document from the snapshots, the
// security headers, the event stream, the refusals (no or a wrong token, other methods,
// unknown paths, array numbers out of range, paths with dots, a foreign Host), and its limits
// (the size of headers and targets, one byte range, pipelined requests in order, connections
// per address and in all, the time a request has to arrive).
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
#include "rigs/web_attacks.h"
#include "web/documents.h"
#include "web/page_files.h"

namespace tavi::web {
namespace {

using nlohmann::json;

// The rig's default token and the one its get() sends are this same constant. The wrong token in
// the refusals differs from it in the last digit only, so a comparison that stops early would
// show.
constexpr const char* kToken = "0123456789abcdef0123";

// Two arrays, the second with a field axis, a screen and a state.
void publishSample(Snapshots& s) {
  // lastPoint is an index, so 4 goes with five values. Array 0 keeps a header without field or
  // frequency, which the documents must show as null axes.
  std::vector<ArraySnapshot> arrays(2);
  for (int k = 0; k < 2; ++k) {
    arrays[k].index = k;
    arrays[k].header.lastPoint = 4;
    arrays[k].values = {1, -2, 300, 4, 5};
  }
  arrays[1].shown = true;
  arrays[1].colour = Rgb{255, 125, 125};
  // A centre of 3400 and a sweep of 100 over five points put the points at 3350, 3375, 3400, 3425
  // and 3450.
  arrays[1].header.fieldCenter = 3400;
  arrays[1].header.fieldSweep = 100;
  arrays[1].header.frequency = 9.52f;
  arrays[1].header.comment = "CuSO4 \x84";  // ä in the PC set
  // The directory part is there on purpose: the download name has to come out without it.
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

// Publishes the sample first and then starts a server on it, so a request made right after
// construction already finds arrays, a screen and a state. An empty token gives the server that
// goes by the Host header instead.
struct ServerRig {
  explicit ServerRig(std::string token = kToken) {
    publishSample(snapshots);
    WebViewSettings settings;
    settings.token = std::move(token);
    std::string error;
    view = startWebView(snapshots, settings, error);
    EXPECT_TRUE(view) << error;
    // The port is asked of the running view, and stays 0 when the start failed; the tests take it
    // from here and assume no fixed number.
    port = view ? webViewPort(*view) : 0;
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    // Five seconds without data end a read, so a server that stops answering fails a test instead
    // of hanging it.
    c.set_read_timeout(5, 0);
    return c;
  }
  // The token goes in the Authorization header here; the query form is covered by the raw
  // requests.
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
    // send may take only part of the buffer, which matters for the requests of 100000 bytes, so
    // the loop goes on from what was taken.
    size_t sent = 0;
    while (sent < request.size()) {
      // The server may refuse and close before it has read a huge request. MSG_NOSIGNAL turns the
      // SIGPIPE that would end the test program into an error return; the loop then stops and the
      // reply is still read.
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    std::string reply(256, '\0');
    const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
    ::close(fd);
    // A closed or failed connection leaves an empty string, which equals no expected status line
    // and so shows as a failure.
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply.substr(0, reply.find("\r\n"));
  }

  // Members are destroyed in reverse order, so the view goes before the snapshots it was started
  // on. Keep snapshots declared above view.
  Snapshots snapshots;
  // The null deleter is harmless while the pointer is null, since unique_ptr calls its deleter
  // only for a pointer that is set. Both are replaced when the constructor assigns the started
  // view.
  std::unique_ptr<WebView, void (*)(WebView*)> view{nullptr, nullptr};
  int port = 0;
};

TEST(WebServer, EveryEndpointFromTheSnapshots) {
  ServerRig rig;
  // The expected bodies are made from the same snapshots by the same document functions, so this
  // test checks routing and headers. What the documents say is checked in the next test. Array
  // numbers may have leading zeros: 0001 is array 1.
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
    // rfind with position 0 can match only at the start, so this asks whether the policy begins
    // with that directive.
    EXPECT_EQ(res->get_header_value("Content-Security-Policy").rfind("default-src 'self'", 0), 0u);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    // Without this header a browser does not let scripts from other origins read the reply.
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    if (!c.body.empty()) {
      EXPECT_EQ(res->body, c.body);
    }
  }
  EXPECT_NE(rig.get("/")->body.find("<script src=\"view.js\""), std::string::npos);
  // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of 1.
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

// Needs no server: the document functions work on a snapshot view alone, and parsing their output
// as JSON also proves it well formed.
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
  // The comment's single byte 0x84 must arrive as the two UTF-8 bytes of the same letter, because
  // JSON text is UTF-8.
  EXPECT_EQ(state["arrays"][1]["header"]["comment"], "CuSO4 \xC3\xA4");
  // The header holds a float, and 9.52f widened to double is about 9.5200005. Equality with 9.52
  // therefore holds only if the number is rounded on its way into the document.
  EXPECT_EQ(state["arrays"][1]["header"]["frequency"], 9.52);
  // The state lists the arrays without their points; those come from each array's own document.
  EXPECT_FALSE(state["arrays"][1].contains("values"));
  EXPECT_EQ(state["screen"]["width"], 640);

  const json a = json::parse(arrayJson(*view.arrays[1]));
  EXPECT_EQ(a["values"], json({1, -2, 300, 4, 5}));
  ASSERT_EQ(a["field"].size(), 5u);
  EXPECT_EQ(a["field"][0], 3350);
  EXPECT_EQ(a["field"][4], 3450);
  ASSERT_EQ(a["g"].size(), 5u);
  // Point 2 lies at the centre, 3400, so g is 9.52 * 714.4773 / 3400, about 2.0005.
  EXPECT_NEAR(a["g"][2].get<double>(), 9.52 * 714.4773 / 3400, 1e-5);
  const json plain = json::parse(arrayJson(*view.arrays[0]));
  EXPECT_TRUE(plain["field"].is_null());
  EXPECT_TRUE(plain["g"].is_null());
  // With no file name in the header, the name is made from the array's index.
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
      {"an unknown method", "FOO /api/state" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"get in lower case", "get /api/state" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"HEAD", "HEAD /api/state" + token + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"the scheme in lower case",
       std::string("GET /api/state HTTP/1.1\r\nHost: x\r\nAuthorization: bearer ") + kToken + "\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"the scheme in capitals",
       std::string("GET /api/state HTTP/1.1\r\nHost: x\r\nAuthorization: BEARER ") + kToken + "\r\n\r\n",
       "HTTP/1.1 200 OK"},
      {"another scheme",
       std::string("GET /api/state HTTP/1.1\r\nHost: x\r\nAuthorization: Basic ") + kToken + "\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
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
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port,
                                  "LOCALHOST:" + port, std::string("LocalHost")})
    EXPECT_EQ(rig.raw("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n\r\n"), "HTTP/1.1 200 OK")
        << host;
  for (const std::string& host : {"attacker.example:" + port, std::string("127.0.0.1.attacker.example"),
                                  "localhost:" + std::to_string(rig.port + 1)})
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
    // One message may arrive in several pieces, so the pieces are joined and the searches run over
    // all the text so far.
    received.append(data, length);
    // Publishing waits for the first state message, so both changes happen while the stream is
    // open. The flag keeps later pieces from publishing again.
    if (!published && received.find("event: state") != std::string::npos) {
      published = true;
      publishCompletedScan(rig.snapshots, 1, 3, 10, {7, 8, 9});
      std::vector<ArraySnapshot> arrays(2);
      arrays[0].index = 0;
      arrays[1].index = 1;
      arrays[1].values = {42};
      publishArrays(rig.snapshots, std::move(arrays));
    }
    // Returning false ends the request, so the reading stops once the array event, the last one
    // awaited, is in.
    return received.find("event: array") == std::string::npos;
  });
  // The retry line gives a browser's EventSource the time in milliseconds to wait before it
  // reconnects.
  EXPECT_NE(received.find("retry: 2000\n"), std::string::npos);
  const size_t scan = received.find("event: scan\n");
  ASSERT_NE(scan, std::string::npos) << received;
  // The search starts at the scan event, so an earlier message cannot supply the match.
  EXPECT_NE(received.find("\"array\":1,\"average\":[7,8,9],", scan), std::string::npos) << received;
  EXPECT_NE(received.find("\"scan\":3,\"scans\":10"), std::string::npos) << received;
  EXPECT_NE(received.find("event: array\n"), std::string::npos) << received;
}

// An event stream's request from `from` (a connection of its own); the connection and the
// reply's status line once it has come, or -1.
int openStream(int port, const std::string& from, std::string& status) {
  const int fd = openConnection(port, from);
  if (fd < 0) return -1;
  const std::string request = getRequest(port, "/events", std::string("Authorization: Bearer ") + kToken + "\r\n");
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return -1;
  }
  std::string reply(512, '\0');
  const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
  reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
  status = reply.substr(0, reply.find("\r\n"));
  return fd;
}

TEST(WebServer, EventStreamsAreBoundedAndAReaderGoneFreesItsStream) {
  ServerRig rig;
  // Every stream the server takes, from as many addresses as the limit per address asks.
  std::vector<int> streams;
  for (int k = 0; k < kMostEventStreams; ++k) {
    std::string status;
    const int fd = openStream(rig.port, loopbackAddress(2, k / 16), status);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(status, "HTTP/1.1 200 OK") << k;
    streams.push_back(fd);
  }
  std::string status;
  int fd = openStream(rig.port, "127.0.0.1", status);
  EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable");
  ::close(fd);
  // Their readers leave; the server finds them gone at its next writes and takes a stream again.
  for (int s : streams) ::close(s);
  for (int k = 0; k < 200 && status != "HTTP/1.1 200 OK"; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fd = openStream(rig.port, "127.0.0.1", status);
    ::close(fd);
  }
  EXPECT_EQ(status, "HTTP/1.1 200 OK");
}

TEST(WebServer, TheSizesOfHeadersAndTargets) {
  ServerRig rig;
  const std::string get = std::string("GET /api/state?token=") + kToken + " HTTP/1.1\r\nHost: x\r\n";
  const auto lines = [](int count, size_t length) {
    std::string text;
    for (int k = 0; k < count; ++k)
      text += "X-Line-" + std::to_string(k) + ": " + std::string(length, 'a') + "\r\n";
    return text;
  };
  const struct {
    std::string what, request, status;
  } cases[] = {
      {"30 KB of headers", get + lines(30, 1000) + "\r\n", "HTTP/1.1 200 OK"},
      {"34 KB of headers", get + lines(34, 1000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a header line of 8 KB", get + lines(1, 8100) + "\r\n", "HTTP/1.1 200 OK"},
      {"a header line of 9 KB", get + lines(1, 9000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a header line of 100 KB", get + lines(1, 100000) + "\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a target of 8 KB", "GET /" + std::string(8000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"a target of 9 KB", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
      {"a query of 9 KB", "GET /api/state?x=" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
      {"a target of 100 KB", "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
  };
  for (const auto& c : cases) EXPECT_EQ(rig.raw(c.request), c.status) << c.what;
}

TEST(WebServer, OneByteRangeAtMost) {
  ServerRig rig;
  std::string css;
  for (const PageFile& f : pageFiles())
    if (f.path == "/view.css") css = f.text;
  ASSERT_GT(css.size(), 10u);
  const std::string size = std::to_string(css.size());
  const struct {
    std::string range;
    int status;
    std::string body, contentRange;
  } cases[] = {
      {"bytes=2-5", 206, css.substr(2, 4), "bytes 2-5/" + size},
      {"bytes=5-", 206, css.substr(5), "bytes 5-" + std::to_string(css.size() - 1) + "/" + size},
      {"bytes=-3", 206, css.substr(css.size() - 3), "bytes " + std::to_string(css.size() - 3) + "-" +
                                                        std::to_string(css.size() - 1) + "/" + size},
      {"bytes=0-100000", 206, css, "bytes 0-" + std::to_string(css.size() - 1) + "/" + size},
      {"bytes=0-,0-,0-", 200, css, ""},
      {"bytes=0-1,4-5", 200, css, ""},
      {"bytes=" + size + "-", 416, "", "bytes */" + size},
      {"bytes=5-2", 200, css, ""},
      {"lines=1-2", 200, css, ""},
  };
  for (const auto& c : cases) {
    httplib::Client client = rig.client();
    client.set_bearer_token_auth(kToken);
    const auto res = client.Get("/view.css", {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    EXPECT_EQ(res->body, c.body) << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
  }
}

TEST(WebServer, PipelinedRequestsAreAnsweredInOrder) {
  ServerRig rig;
  const std::string auth = std::string("Authorization: Bearer ") + kToken + "\r\n";
  const int fd = openConnection(rig.port, "127.0.0.1");
  ASSERT_GE(fd, 0);
  const std::string three = getRequest(rig.port, "/api/arrays/1", auth) +
                            getRequest(rig.port, "/nothing", auth) +
                            getRequest(rig.port, "/view.css", auth);
  ASSERT_EQ(::send(fd, three.data(), three.size(), MSG_NOSIGNAL), static_cast<ssize_t>(three.size()));
  const std::vector<std::string> replies = readReplies(fd, 3, 5.0);
  ::close(fd);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(replies[0].find(arrayJson(*readSnapshots(rig.snapshots).arrays[1])), std::string::npos);
  EXPECT_EQ(replies[1].substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_NE(replies[2].find("Content-Type: text/css"), std::string::npos);
}

// Whether a connection from `from` is closed by the server within a second, without a reply
// to the request it sends.
bool refusedAtOnce(int port, const std::string& from) {
  const int fd = openConnection(port, from);
  if (fd < 0) return true;
  const std::string request = getRequest(port, "/api/state");
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const std::vector<std::string> replies = readReplies(fd, 1, 1.0);
  const bool closed = replies.empty() && connectionClosed(fd, 0.1);
  ::close(fd);
  return closed;
}

TEST(WebServer, ConnectionsAreBoundedPerAddressAndInAll) {
  ServerRig rig("");
  {
    // One address's connections, held idle: the next from it is refused at once; another
    // address is served.
    Attack idle(rig.port, {AttackKind::kIdle, kMostConnectionsPerAddress, 1});
    while (idle.open() < kMostConnectionsPerAddress) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(refusedAtOnce(rig.port, loopbackAddress(2, 0)));
    EXPECT_EQ(freshAnswer(rig.port, getRequest(rig.port, "/api/state"), 1.0).status, 200);
  }
  {
    // Every connection the server takes, from many addresses: the next is refused at once,
    // whatever its address; taken again once they are gone.
    const int addresses = kMostConnections / kMostConnectionsPerAddress;
    Attack idle(rig.port, {AttackKind::kIdle, kMostConnections, addresses});
    // Held once every one is open and the server has taken them (well before any is due).
    while (idle.open() < kMostConnections) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(refusedAtOnce(rig.port, "127.0.0.1"));
  }
  FreshAnswer fresh;
  for (int k = 0; k < 50 && fresh.status != 200; ++k)
    fresh = freshAnswer(rig.port, getRequest(rig.port, "/api/state"), 1.0);
  EXPECT_EQ(fresh.status, 200);
}

TEST(WebServer, AConnectionWithoutARequestIsClosed) {
  ServerRig rig("");
  const auto heldFor = [&](const std::string& first, bool lineBySecond) {
    const int fd = openConnection(rig.port, "127.0.0.1");
    const auto start = std::chrono::steady_clock::now();
    ::send(fd, first.data(), first.size(), MSG_NOSIGNAL);
    if (first.find("\r\n\r\n") != std::string::npos) {
      EXPECT_EQ(readReplies(fd, 1, 5.0).size(), 1u);
    }
    for (int k = 0; k < 30 && !connectionClosed(fd, 1.0); ++k)
      if (lineBySecond) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // A request that never ends, one header line a second; silence; silence after a reply.
  for (const auto& [what, first, slow] :
       {std::tuple{"slow headers", std::string("GET /api/state HTTP/1.1\r\n"), true},
        std::tuple{"silence", std::string(), false},
        std::tuple{"silence after a reply", getRequest(rig.port, "/api/state"), false}}) {
    const double held = heldFor(first, slow);
    EXPECT_GE(held, kRequestSeconds - 0.5) << what;
    EXPECT_LT(held, kRequestSeconds + 5.0) << what;
  }
}

TEST(WebServer, APortTakenIsSaid) {
  ServerRig rig;
  Snapshots other;
  WebViewSettings settings;
  // The rig's server still holds this port, so the second start must fail and name the address it
  // could not take.
  settings.address.port = rig.port;
  std::string error;
  EXPECT_FALSE(startWebView(other, settings, error));
  EXPECT_EQ(error, "the web view cannot listen on 127.0.0.1:" + std::to_string(rig.port));
}

TEST(WebServer, StopsWithEventStreamsOpen) {
  auto rig = std::make_unique<ServerRig>();
  std::vector<std::thread> readers;
  // The readers count from their own threads, hence the atomics.
  std::atomic<int> started{0}, ended{0};
  for (int k = 0; k < 4; ++k)
    readers.emplace_back([&] {
      httplib::Client c = rig->client();
      c.set_bearer_token_auth(kToken);
      bool first = true;
      c.Get("/events", [&](const char*, size_t) {
        // Only the first data counts, so started reaches 4 when each of the four readers has
        // received something, not when one has received four pieces.
        if (first) ++started;
        first = false;
        // The reader never hangs up by itself: the request ends when the server closes the stream
        // or the read times out.
        return true;
      });
      ++ended;
    });
  // Each stream has had its first message, and waits for events, when the view stops.
  while (started < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Only the view is destroyed here. The rig has to outlive the readers, whose threads use it
  // until they are joined.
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
      {"the scan just completed, the next not started", "running", 3, 4, 3, 4, true},
      {"an earlier run's, before this one's first scan completes", "running", 3, 2, 3, 7, false},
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
