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
#include "rigs/virtual_display.h"
#include "rigs/x_client.h"

namespace tavi {
namespace {

using Event = CloseRequests::Event;
using Outcome = CloseRequests::Outcome;
// In the step tables below, W stands for a window's close event and Q for the quit event that may
// come with it or alone.
constexpr Event W = Event::kWindowClose;
constexpr Event Q = Event::kQuit;

// Each case replays timed events through one CloseRequests and checks the outcome after every
// event, so a wrong answer in the middle of a sequence shows up with its index.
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
  // The limit is inclusive: a second close 5000 ms after the first still confirms, while one at
  // 5001 ms counts as a new first request.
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
    // A fresh object for each case, since a pending request carried over would change the first
    // outcome of the next.
    CloseRequests closes;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // The sum is unsigned 32-bit and wraps. In the last case the first close is at 0xFFFFFFFF -
      // 1000 and the one 3000 ms later lands on 1999, so a plain comparison of the two times would
      // get the order wrong.
      EXPECT_EQ(closes.onEvent(s.event, c.start_ms + s.at_ms), s.expected)
          << c.name << ", event " << i;
    }
  }
}

TEST(CloseRequests, AFirstRequestLapsesAfterFiveSeconds) {
  CloseRequests closes;
  EXPECT_FALSE(closes.lapse(100));  // nothing to take back
  closes.onEvent(W, 1000);
  // This quit belongs to the close before it, so one request stays pending, counted from 1000: at
  // 6000 exactly 5000 ms have passed and it still stands, at 6001 it lapses.
  closes.onEvent(Q, 1000);
  EXPECT_FALSE(closes.lapse(6000));
  EXPECT_TRUE(closes.lapse(6001));
  EXPECT_FALSE(closes.lapse(6002));  // said once
  EXPECT_EQ(closes.onEvent(W, 6003), Outcome::kFirst);
}

// ---- The program in a window --------------------------------------------------------------

TEST(WindowClose, OneCloseAsksASecondWithinFiveSecondsEnds) {
  // Locals are destroyed in reverse order, so the child process object goes first and the sandbox
  // folder last.
  const SandboxDir sandbox("tavi-window");
  const std::filesystem::path& dir = sandbox.dir;
  VirtualDisplay display(dir);
  if (!display.reason.empty()) GTEST_SKIP() << display.reason;
  XClientPtr x = connectX(display.name);
  if (!x) GTEST_SKIP() << "cannot connect to Xvfb on " << display.name;

  // The program waits at its first screen; no key is sent. Its folder is the sandbox's.
  Child tavi;
  const std::string err = (dir / "tavi.txt").string();
  ASSERT_TRUE(spawn(tavi, {TAVI_BINARY}, windowEnvironment(display.name), dir.string(), err));
  const XWindowId w = shownWindow(*x, tavi);
  ASSERT_NE(w, 0u) << "no window: " << readAll(err);

  sendCloseRequest(*x, w);
  // An early exit of the program also ends this wait, so the check further down can report it with
  // the program's error text.
  ASSERT_TRUE(waitUntil([&] {
    return tavi.ended() || windowTitle(*x, w).starts_with("TAVI - close again");
  })) << "the first close was not taken in";
  // SDL follows the close of the last window with a quit event. The pause leaves time for a
  // wrongly counted quit to end the program, yet stays well inside the five seconds.
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(tavi.ended()) << "one close ended the program: " << readAll(err);
  EXPECT_TRUE(windowTitle(*x, w).starts_with("TAVI - close again within 5 seconds"))
      << windowTitle(*x, w);

  sendCloseRequest(*x, w);
  ASSERT_TRUE(waitUntil([&] { return tavi.ended(); })) << "a second close did not end the program";
  // The exit code means something only after a normal exit, so WIFEXITED is tested first; death by
  // a signal fails here too.
  EXPECT_TRUE(WIFEXITED(tavi.status) && WEXITSTATUS(tavi.status) == 0)
      << "wait status " << tavi.status << ": " << readAll(err);
}

}  // namespace
}  // namespace tavi
