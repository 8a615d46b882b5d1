// The web view in a real browser: Chromium opens the page while a headless slow-scan run goes
// on, and the page it rendered (the state, scan k of N, the plot's ink, the arrays table, an
// event taken from the stream, the screen picture) is read back from the browser itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rigs/chromium.h"
#include "rigs/processes.h"
#include "rigs/e2e_support.h"
#include "rigs/web_attacks.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Starts a program with its standard output and error into files; the pid, or -1.
pid_t spawn(std::vector<std::string> args, const fs::path& out, const fs::path& err) {
  return startProcess(std::move(args), outputTo(out, err));
}

// A headless run with the web view on a free loopback port, ended when the test is done.
struct WebRun {
  explicit WebRun(const std::string& script, const std::string& token = "") {
    std::ofstream(dir.path / "run.keys") << script;
    std::vector<std::string> args = {TAVI_BINARY, "--headless", "--keys",
                                     (dir.path / "run.keys").string(), "--screen",
                                     (dir.path / "screen.txt").string(), "--clock",
                                     "06-15-2026 10:00:00", "--drive", "B=" + dir.path.string(),
                                     "--web", "127.0.0.1:0"};
    if (!token.empty()) args.insert(args.end(), {"--web-token", token});
    pid = spawn(args, dir.path / "out.txt", dir.path / "err.txt");
    const std::regex printed("Web view at http://127\\.0\\.0\\.1:([0-9]+)/" +
                             (token.empty() ? "" : "\\?token=" + token) + "\n");
    for (int k = 0; k < 2000 && pid > 0 && port == 0; ++k) {
      std::smatch m;
      const std::string err = readFile(dir.path / "err.txt");
      if (std::regex_search(err, m, printed)) port = std::stoi(m[1]);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WebRun() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // The state document, or null when the view does not answer.
  nlohmann::json state() const {
    httplib::Client c("127.0.0.1", port);
    const auto res = c.Get("/api/state");
    return res && res->status == 200 ? nlohmann::json::parse(res->body) : nlohmann::json();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  TempDirectory dir;
  pid_t pid = -1;
  int port = 0;
};

// 999 scans of 3 s (virtual time): the run outlasts any test by far, and is ended with it. A
// run of longer scans goes on for longer in real time (the clock advances with every read).
std::string longSlowScan(int seconds = 3, int startedScan = 3) {
  return startupToMainMenu("Webber") +
         "keys Enter\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Right*4 Enter\n"  // " Scans = "
         "wait Enter the number of scans\n"
         "line 999\n"
         "wait Scans =  999\n"
         "keys Right*5 Enter\n"  // seconds per scan
         "wait Enter the time per scan\n"
         "line " + std::to_string(seconds) + "\n"
         "wait " + std::to_string(seconds) + "  sec/scan\n"
         "keys Right Right Enter\n"  // " Acquire data"
         "wait Starting scan  " + std::to_string(startedScan) + "\n"
         "sleep 100000\n"
         "keys Ctrl-X\n";
}

TEST(WebViewE2e, ATokenIsPrintedInTheAddressAndAskedOfEveryRequest) {
  const std::string token = "lab-view-0123456789";
  WebRun run(longSlowScan(), token);
  ASSERT_GT(run.port, 0) << readFile(run.dir.path / "err.txt");
  httplib::Client c("127.0.0.1", run.port);
  const struct {
    std::string path;
    int status;
  } cases[] = {{"/api/state", 401}, {"/api/state?token=lab-view-0123456788", 401},
               {"/api/state?token=" + token, 200}, {"/?token=" + token, 200},
               {"/screen.png", 401}};
  for (const auto& k : cases) {
    const auto res = c.Get(k.path.c_str());
    ASSERT_TRUE(res) << k.path;
    EXPECT_EQ(res->status, k.status) << k.path;
  }
}

TEST(WebViewE2e, ChromiumShowsASlowScanWhileItRuns) {
  if (!Chromium::installed()) GTEST_SKIP() << "no Chromium here (tools/install-deps)";
  WebRun run(longSlowScan());
  ASSERT_GT(run.port, 0) << readFile(run.dir.path / "err.txt");
  // The page is opened once two scans are complete.
  nlohmann::json state;
  for (int k = 0; k < 3000; ++k) {
    state = run.state();
    if (!state.is_null() && state["state"] == "running" && state["scan"]["scan"] >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(state["state"], "running") << state.dump();

  const fs::path profile = run.dir.path / "chromium";
  fs::create_directory(profile);
  Chromium browser(profile);
  ASSERT_TRUE(browser.open(run.url())) << readFile(profile / "stderr.txt");
  // What the page shows, read from the browser until it has drawn a curve and taken an event.
  const std::string rendered = R"(JSON.stringify({
      state: document.getElementById("state").textContent,
      scan: document.getElementById("scan").textContent,
      array: document.getElementById("array").textContent,
      left: document.getElementById("left").textContent,
      late: document.getElementById("late").textContent,
      ink: Number(document.getElementById("plot").dataset.ink),
      solid: document.getElementById("plot").dataset.solid,
      dashed: Number(document.getElementById("plot").dataset.dashed),
      events: Number(document.body.dataset.events || 0),
      rows: [...document.querySelectorAll("#arrays tbody tr")].map(
          (r) => [...r.cells].map((c) => c.textContent)),
      links: [...document.querySelectorAll("#arrays tbody tr:first-child a")].map(
          (a) => a.getAttribute("href")),
      screen: document.getElementById("screen").naturalWidth}))";
  nlohmann::json page;
  for (int k = 0; k < 150; ++k) {
    const nlohmann::json text = browser.evaluate(rendered);
    if (text.is_string()) page = nlohmann::json::parse(text.get<std::string>());
    if (page.is_object() && page["ink"] > 0 && page["events"] > 0 && page["screen"] > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(page.is_object()) << readFile(profile / "stderr.txt");
  EXPECT_EQ(page["state"], "running") << page.dump();
  std::smatch m;
  const std::string scan = page["scan"];
  ASSERT_TRUE(std::regex_match(scan, m, std::regex("Scan ([0-9]+) of 999"))) << scan;
  EXPECT_GE(std::stoi(m[1]), 3);
  EXPECT_EQ(page["array"], "Array 0");
  const std::string left = page["left"];
  EXPECT_TRUE(std::regex_match(left, std::regex("Time left [0-9]+:[0-9]{2}:[0-9]{2}"))) << left;
  EXPECT_EQ(page["late"], "Late points 0");
  // The curve's ink, counted by the page in the canvas the browser drew.
  EXPECT_GT(page["ink"], 500) << "the plot has no curve";
  EXPECT_GT(page["events"], 0) << "no event came through the stream";
  EXPECT_EQ(page["screen"], 640);  // the program's screen picture, loaded
  // The solid curve is the run's running average, the scan under way dashed beside it.
  const std::string solid = page["solid"];
  ASSERT_TRUE(std::regex_match(solid, m, std::regex("average of ([0-9]+) scans"))) << solid;
  EXPECT_GE(std::stoi(m[1]), 2);
  EXPECT_EQ(page["dashed"], 1);
  // The table: the array that holds the run, then the 31 empty ones on one line.
  ASSERT_EQ(page["rows"].size(), 2u) << page.dump();
  EXPECT_EQ(page["rows"][1][0], "1\u201331");
  EXPECT_EQ(page["rows"][1][1], "empty (31 arrays)");

  // The state document while the run goes on: the point under way, and the average of the scans
  // completed, of the array's 1000 points.
  nlohmann::json during;
  for (int k = 0; k < 1000; ++k) {
    during = run.state();
    if (!during.is_null() && during["scan"]["point"] > 0 && during["average"].is_object()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(during.is_null());
  EXPECT_GT(during["scan"]["point"], 0) << during["scan"].dump();
  ASSERT_TRUE(during["average"].is_object());
  EXPECT_GE(during["average"]["scans"], during["scan"]["scan"].get<int>() - 1);
  EXPECT_LE(during["average"]["scans"], during["scan"]["scan"]);
  EXPECT_EQ(during["average"]["values"].size(), 1000u);
  const nlohmann::json& first = page["rows"][0];
  ASSERT_GE(first.size(), 6u);
  EXPECT_EQ(first[0], "0");
  EXPECT_EQ(first[1], "yes");
  EXPECT_EQ(first[2], "1000");
  EXPECT_EQ(first[5], "Webber");
  EXPECT_EQ(page["links"], nlohmann::json({"/api/arrays/0", "/api/arrays/0.csv", "/api/arrays/0.fls"}));
}

// Each attack is held for longer than the server gives a request to arrive, while a slow scan
// runs; a fresh client from another address must be answered within a second all the same, and
// the program's memory must not grow by more than a few megabytes. The memory is the program's
// only in a plain build: the address sanitizer's allocator holds freed blocks back and keeps
// memory of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kProgramsOwnMemory = false;
#else
constexpr bool kProgramsOwnMemory = true;
#endif

TEST(WebViewE2e, NoAttackShutsOutAFreshClientOrGrowsTheProgram) {
  WebRun run(longSlowScan(3000, 1));
  ASSERT_GT(run.port, 0) << readFile(run.dir.path / "err.txt");
  nlohmann::json state;
  for (int k = 0; k < 3000 && state["state"] != "running"; ++k) {
    state = run.state();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(state["state"], "running");
  // Every document once, so that what the server makes on first use is in the baseline.
  for (const char* path : {"/", "/view.js", "/view.css", "/api/state", "/api/arrays/0",
                           "/api/arrays/0.csv", "/api/arrays/0.fls", "/screen.png"})
    EXPECT_EQ(freshAnswer(run.port, getRequest(run.port, path), 5).status, 200) << path;
  const long before = residentKb(run.pid);
  ASSERT_GT(before, 0);
  const size_t script = freshAnswer(run.port, getRequest(run.port, "/view.js"), 5).body.size();
  ASSERT_GT(script, 0u);

  const struct {
    std::string what;
    AttackPlan plan;
  } attacks[] = {
      {"300 connections sending a header line a second", {AttackKind::kSlowHeaders, 300, 1}},
      {"the same from 30 addresses", {AttackKind::kSlowHeaders, 300, 30}},
      {"2000 idle connections", {AttackKind::kIdle, 2000, 1}},
      {"100 keep-alive pollers from 10 addresses", {AttackKind::kKeepAlive, 100, 10}},
      {"10 requests of 10 MB of headers", {AttackKind::kHugeHeaders, 10, 1}},
      {"10 requests of 2,600 ranges", {AttackKind::kManyRanges, 10, 1}},
      {"10 requests of 10 MB of body", {AttackKind::kLargeBody, 10, 1}},
  };
  for (const auto& a : attacks) {
    SCOPED_TRACE(a.what);
    Attack attack(run.port, a.plan);
    std::this_thread::sleep_for(std::chrono::seconds(7));
    const FreshAnswer fresh = freshAnswer(run.port, getRequest(run.port, "/api/state"), 1.0);
    EXPECT_EQ(fresh.status, 200) << "no answer within a second";
    const long during = residentKb(run.pid);
    const AttackFigures seen = attack.stop();
    if (kProgramsOwnMemory) {
      EXPECT_LT(during - before, 8 * 1024) << "KB more than before the attacks";
    }
    EXPECT_GT(seen.opened, 0);
    switch (a.plan.kind) {
      case AttackKind::kSlowHeaders:
      case AttackKind::kIdle:
        // None is held past the time a request has to arrive (and the connections beyond the
        // limits are refused at once).
        EXPECT_LT(seen.longestHeld, 7.0);
        EXPECT_GT(seen.closedByServer, 0);
        break;
      case AttackKind::kKeepAlive:
        EXPECT_GT(seen.replies, 100);
        break;
      case AttackKind::kManyRanges:
        // One copy of the script a reply at most, never one a range.
        ASSERT_GT(seen.replies, 0);
        EXPECT_LT(seen.bytesIn / seen.replies, static_cast<int64_t>(script) + 1024);
        break;
      case AttackKind::kHugeHeaders:
      case AttackKind::kLargeBody:
        // Refused long before the 10 MB are sent.
        EXPECT_GT(seen.replies, 0);
        EXPECT_LT(seen.bytesOut, seen.opened * 10 * 1024 * 1024);
        break;
      case AttackKind::kEventStream:
      case AttackKind::kPagePoller:
        break;  // the load of ordinary readers, not in this table
    }
  }
  // What the attacks took comes back.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (kProgramsOwnMemory) {
    EXPECT_LT(residentKb(run.pid) - before, 4 * 1024) << "KB more than before the attacks";
  }
  // The scan went on all the while.
  EXPECT_EQ(run.state()["state"], "running");
}

}  // namespace
}  // namespace tavi
