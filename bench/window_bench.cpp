// What presenting costs the program: a key poll inside a scan (the slow scan polls once a point)
// while the screen changes at every point, in the window at its default size with the side
// panel, drawn by SDL's software renderer off screen. What the poll costs is what a point loses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/sdl/window.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

void BM_WindowPollWhileTheScreenChanges(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  Screen s = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(s, 12));
  StatusRecord status;
  auto window = openSdlWindow(s, std::filesystem::temp_directory_path(), &status);
  if (!window) {
    state.SkipWithError("no off-screen window");
    return;
  }
  KeySource& keys = sdlKeys(*window);
  int x = 0;
  // The polls that present (about 60 a second) are what delays a point: their mean and the worst.
  double worstUs = 0, presentingUs = 0;
  long presenting = 0;
  for (auto _ : state) {
    // A point of the live trace, and the scan's progress.
    ignoreError(drawPoint(s, x % 640, 240, 15));
    ++x;
    status.scan.point = x;
    ++status.version;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(keys.poll(KeyWait::kBackground));
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    worstUs = std::max(worstUs, us);
    if (us > 20) {
      presentingUs += us;
      ++presenting;
    }
  }
  state.counters["worst_poll_us"] = worstUs;
  state.counters["presenting_polls"] = static_cast<double>(presenting);
  state.counters["presenting_poll_us"] = presenting ? presentingUs / static_cast<double>(presenting) : 0;
}
BENCHMARK(BM_WindowPollWhileTheScreenChanges)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tavi
