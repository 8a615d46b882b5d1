// Closing the program's window. The counting rule on made-up event times, then the program itself
// in a real window on a virtual X server (Xvfb), sent close requests the way a window manager
// sends them: a WM_DELETE_WINDOW message to the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/close_requests.h"
#include "rigs/x_client.h"

extern char** environ;

namespace tavi {
namespace {

using Event = CloseRequests::Event;
using Outcome = CloseRequests::Outcome;
constexpr Event W = Event::kWindowClose;
constexpr Event Q = Event::kQuit;

TEST(CloseRequests, OneCloseIsOneRequest) {
  struct Step {
    Event event;
    uint32_t at_ms;
    Outcome expected;
  };
  struct Case {
    const char* name;
    uint32_t start_ms;  // added to every time: the clock may be about to wrap
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"one click on the last window's close button",
       1000,
       {{W, 0, Outcome::kFirst}, {Q, 0, Outcome::kSameClose}}},
      {"a second click within five seconds",
       1000,
       {{W, 0, Outcome::kFirst}, {Q, 1, Outcome::kSameClose}, {W, 4000, Outcome::kConfirmed}}},
      {"a second click at exactly five seconds",
       1000,
       {{W, 0, Outcome::kFirst}, {W, 5000, Outcome::kConfirmed}}},
      {"a second click after five seconds starts over",
       1000,
       {{W, 0, Outcome::kFirst},
        {Q, 0, Outcome::kSameClose},
        {W, 5001, Outcome::kFirst},
        {Q, 5001, Outcome::kSameClose},
        {W, 6000, Outcome::kConfirmed}}},
      {"a double click confirms",
       1000,
       {{W, 0, Outcome::kFirst}, {Q, 0, Outcome::kSameClose}, {W, 80, Outcome::kConfirmed}}},
      {"a quit with no window close is a request of its own",
       1000,
       {{Q, 0, Outcome::kFirst}, {Q, 50, Outcome::kConfirmed}}},
      {"a quit long after the window close is another request",
       1000,
       {{W, 0, Outcome::kFirst}, {Q, 2000, Outcome::kConfirmed}}},
      {"each close absorbs one quit only",
       1000,
       {{W, 0, Outcome::kFirst}, {Q, 0, Outcome::kSameClose}, {Q, 0, Outcome::kConfirmed}}},
      {"the quit may come first", 1000, {{Q, 0, Outcome::kFirst}, {W, 0, Outcome::kSameClose}}},
      {"across the clock's wrap",
       0xFFFFFFFFu - 1000,
       {{W, 0, Outcome::kFirst}, {Q, 0, Outcome::kSameClose}, {W, 3000, Outcome::kConfirmed}}},
  };
  for (const Case& c : cases) {
    CloseRequests closes;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(closes.onEvent(s.event, c.start_ms + s.at_ms), s.expected)
          << c.name << ", event " << i;
    }
  }
}

TEST(CloseRequests, AFirstRequestLapsesAfterFiveSeconds) {
  CloseRequests closes;
  EXPECT_FALSE(closes.lapse(100));  // nothing to take back
  closes.onEvent(W, 1000);
  closes.onEvent(Q, 1000);
  EXPECT_FALSE(closes.lapse(6000));
  EXPECT_TRUE(closes.lapse(6001));
  EXPECT_FALSE(closes.lapse(6002));  // said once
  EXPECT_EQ(closes.onEvent(W, 6003), Outcome::kFirst);
}

// ---- The program in a window --------------------------------------------------------------

using namespace std::chrono_literals;
// How long to wait for something that should happen: only a bound on a failing test, generous
// for a loaded machine and a sanitized build, never a measure.
constexpr auto kPatience = 60s;

bool waitUntil(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A child process, killed if the test leaves it running.
struct Child {
  pid_t pid = -1;
  int status = -1;  // wait status once it has ended

  ~Child() {
    if (pid > 0 && !ended()) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  bool ended() {
    if (status >= 0) return true;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) != pid) return false;
    status = s;
    return true;
  }
};

// Starts args[0] with the environment, in the directory, standard error to the file and
// standard input from /dev/null.
bool spawn(Child& child, const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::string& dir, const std::string& err_file, int close_fd = -1) {
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv, envp;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  const bool ok =
      posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// This process's environment, for the X server.
std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** v = environ; *v; ++v) env.push_back(*v);
  return env;
}

// The environment of the program in a window on the display: nothing that would pick another
// video driver. In a sanitized build the libraries behind the window (D-Bus through SDL, the X
// and GL drivers) keep allocations to the end that LeakSanitizer would report as the program's;
// its own memory is leak-checked by every headless run, so only that check is left out here.
std::vector<std::string> windowEnvironment(const std::string& display) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (const std::string& s : environment()) {
    if (s.starts_with("ASAN_OPTIONS="))
      asan = s + ":";
    else if (!s.starts_with("DISPLAY=") && !s.starts_with("WAYLAND_DISPLAY=") &&
             !s.starts_with("SDL_VIDEODRIVER="))
      env.push_back(s);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back(asan + "detect_leaks=0");
  return env;
}

// A virtual X server on a display number of its own choosing; empty reason when it runs.
struct VirtualDisplay {
  Child server;
  std::string name;  // ":N"
  std::string reason;

  explicit VirtualDisplay(const std::filesystem::path& dir) {
    const std::string xvfb = onPath("Xvfb");
    if (xvfb.empty()) {
      reason = "Xvfb is not installed (tools/install-deps installs it)";
      return;
    }
    int ready[2];
    if (pipe(ready) != 0) {
      reason = "no pipe for Xvfb";
      return;
    }
    const std::string err = (dir / "xvfb.txt").string();
    const bool started = spawn(server,
                               {xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                "1280x1024x24", "-nolisten", "tcp"},
                               environment(), "", err, ready[0]);
    close(ready[1]);
    std::string number;
    if (started) {
      // Xvfb writes its display number when it accepts connections.
      pollfd p{ready[0], POLLIN, 0};
      char c = 0;
      while (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1 &&
             read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    }
    close(ready[0]);
    if (number.empty())
      reason = "Xvfb did not start: " + readAll(err);
    else
      name = ":" + number;
  }
  ~VirtualDisplay() {
    if (server.pid > 0 && !server.ended()) {
      kill(server.pid, SIGTERM);
      waitpid(server.pid, &server.status, 0);
    }
  }
};

TEST(WindowClose, OneCloseAsksASecondWithinFiveSecondsEnds) {
  namespace fs = std::filesystem;
  char dir_template[] = "/tmp/tavi-window-XXXXXX";
  const fs::path dir = mkdtemp(dir_template);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};

  VirtualDisplay display(dir);
  if (!display.reason.empty()) GTEST_SKIP() << display.reason;
  XClientPtr x = connectX(display.name);
  if (!x) GTEST_SKIP() << "cannot connect to Xvfb on " << display.name;

  // The program waits at its first screen; no key is sent. Its folder is the sandbox's.
  Child tavi;
  const std::string err = (dir / "tavi.txt").string();
  ASSERT_TRUE(spawn(tavi, {TAVI_BINARY}, windowEnvironment(display.name), dir.string(), err));
  // SDL may replace the first window it makes while it sets up drawing: the window that shows
  // the program's first screen is the one whose events the program reads.
  XWindowId w = 0;
  ASSERT_TRUE(waitUntil([&] {
                if (tavi.ended()) return true;
                w = windowOfProcess(*x, tavi.pid);
                return w != 0 && windowShowsPicture(*x, w);
              }) &&
              !tavi.ended())
      << "no window: " << readAll(err);

  sendCloseRequest(*x, w);
  ASSERT_TRUE(waitUntil([&] {
    return tavi.ended() || windowTitle(*x, w).starts_with("TAVI - close again");
  })) << "the first close was not taken in";
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(tavi.ended()) << "one close ended the program: " << readAll(err);
  EXPECT_TRUE(windowTitle(*x, w).starts_with("TAVI - close again within 5 seconds"))
      << windowTitle(*x, w);

  sendCloseRequest(*x, w);
  ASSERT_TRUE(waitUntil([&] { return tavi.ended(); })) << "a second close did not end the program";
  EXPECT_TRUE(WIFEXITED(tavi.status) && WEXITSTATUS(tavi.status) == 0)
      << "wait status " << tavi.status << ": " << readAll(err);
}

}  // namespace
}  // namespace tavi
