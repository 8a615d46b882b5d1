/*
 * Starts a headless browser as a child process and exchanges JSON messages with it over two pipes.
 * The constructor spawns it and makes session_ non-empty; open() must then succeed before
 * evaluate() or screenshot() is used, because it stores the attached page's session id there.
 * Requests go through call(), which writes one message and reads until the reply with the same
 * number arrives, keeping bytes it has not used in pending_. The destructor asks the browser to
 * close and kills it if it lingers.
 */
#include "rigs/chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace tavi {
namespace {

constexpr const char* kBinary = "/usr/bin/chromium";
constexpr int kReplySeconds = 30;

// Collects six bits per character and emits a byte whenever eight are there: "TW" gives 19 and 22,
// so 12 bits, of which the top eight are 0x4D, "M", and four stay for the next byte. Padding and
// line ends are skipped, and leftover bits at the end are dropped.
std::string decodeBase64(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    value = value << 6 | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

bool Chromium::installed() { return ::access(kBinary, X_OK) == 0; }

Chromium::Chromium(const std::filesystem::path& profile) : profile_(profile) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the browser; the copies made by dup2 on 3
  // and 4 lose the flag and stay open there.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  std::vector<std::string> args = {kBinary, "--headless", "--disable-gpu", "--disable-quic",
                                   "--no-first-run", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile.string()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // Chromium refuses root otherwise
  args.push_back("about:blank");
  // argv points into the strings of args, so args must be complete before this loop.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The profile directory must exist already, or this file cannot be opened and the browser does
  // not start.
  const std::string err = (profile / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, in[0], 3);
  posix_spawn_file_actions_adddup2(&actions, out[1], 4);
  if (posix_spawn(&pid_, kBinary, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // Kept even after a failed spawn, so that the destructor closes them. The child's ends are
  // closed here by now, so read() returns 0 once the browser is gone.
  to_ = in[1];
  from_ = out[0];
  if (pid_ < 0) return;
  session_ = "-";  // calls outside a page may go now
}

Chromium::~Chromium() {
  if (pid_ > 0) {
    if (!session_.empty()) call("Browser.close", nlohmann::json::object(), false);
    // Up to 100 waits of 50 ms, about five seconds, before the kill; pid_ becomes -1 once the
    // child is reaped, so no signal goes to a reused process id.
    for (int k = 0; k < 100; ++k) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      ::usleep(50'000);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (to_ >= 0) ::close(to_);
  if (from_ >= 0) ::close(from_);
}

// Returns the reply's "result", or null on a broken pipe, a timeout or an error reply. Callers
// test the answer with contains(), which is false on null, so they need no separate check.
nlohmann::json Chromium::call(const std::string& method, nlohmann::json params, bool inSession) {
  const int id = next_++;
  nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (inSession) message["sessionId"] = session_;
  const std::string text = message.dump() + '\0';
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(to_, text.data() + sent, text.size() - sent);
    if (n <= 0) return nullptr;
    sent += static_cast<size_t>(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kReplySeconds);
  for (;;) {
    // Events and other replies come in between; only the reply to this call is taken.
    for (size_t end; (end = pending_.find('\0')) != std::string::npos;) {
      // Text that does not parse gives a discarded value instead of an exception and is passed
      // over. Events carry no id and read as 0, which matches no call because numbering starts at
      // 1.
      const nlohmann::json reply = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      if (reply.is_object() && reply.value("id", 0) == id)
        return reply.contains("result") ? reply["result"] : nlohmann::json();
    }
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    pollfd p{from_, POLLIN, 0};
    // Waiting at most a second at a time brings the loop back to the deadline check.
    if (::poll(&p, 1, 1000) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_, buffer, sizeof buffer);
    if (n <= 0) return nullptr;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool Chromium::open(const std::string& url, int width, int height) {
  if (!ok()) return false;
  const nlohmann::json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
  if (!target.contains("targetId")) return false;
  const nlohmann::json attached =
      call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
  if (!attached.contains("sessionId")) return false;
  // Replaces the session of a page opened before, so later calls go to the newest page.
  session_ = attached["sessionId"];
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, true);
  // A frameId means that navigation began; nothing here waits for the page to finish loading.
  return call("Page.navigate", {{"url", url}}, true).contains("frameId");
}

nlohmann::json Chromium::evaluate(const std::string& expression) {
  const nlohmann::json r =
      call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, true);
  if (!r.contains("result") || r.contains("exceptionDetails")) return nullptr;
  return r["result"].value("value", nlohmann::json());
}

std::string Chromium::screenshot() {
  const nlohmann::json r = call("Page.captureScreenshot", {{"format", "png"}}, true);
  return r.contains("data") ? decodeBase64(r["data"].get<std::string>()) : std::string();
}

}  // namespace tavi
