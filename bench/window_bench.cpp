// What presenting costs the program: a key poll inside a scan (the slow scan polls once a point)
// while the screen changes at every point, in the window at its default size with the side
// panel, drawn by SDL's software renderer off screen (what the poll costs is what a point loses);
// and the late points of a slow scan in the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "acquisition/slow_scan_engine.h"
#include "board/board.h"
#include "board/families.h"
#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/sdl/window.h"
#include "platform/serial/serial.h"
#include "platform/status/status.h"
#include "simulator/simulated_hardware.h"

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

namespace tavi {
namespace {

// A slow scan in the window on the real clock: 3 Varian external scans of 1000 points at 1 ms
// on the simulated card, the running average drawn, the window (on DISPLAY, an Xvfb server for
// instance, or off screen) presenting as the program works. Argument: the side panel (1) or not
// (0). The late points are what presenting cost the run.
// The window's keys, and Enter whenever the operator is waited for (a run with late points
// ends waiting for it), so that the benchmark runs on by itself.
struct WindowThenEnter : KeySource {
  explicit WindowThenEnter(KeySource& w) : window(w) {}
  KeyPress poll(KeyWait wait) override {
    if (wait != KeyWait::kOperator) return window.poll(wait);
    window.poll(KeyWait::kBackground);
    return KeyPress::character(kKeyEnter);
  }
  KeySource& window;
};

void BM_SlowScanInTheWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  RealClock clock;
  SimulatedHardware card(clock);
  Screen screen = makeScreen(Adapter::kVga);
  StatusRecord status;
  auto window = openSdlWindow(screen, std::filesystem::temp_directory_path(),
                              state.range(0) ? &status : nullptr);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  clock.setPresenter(&sdlPresenter(*window));
  FileSystem files;
  NoSerialPort serial;
  WindowThenEnter keys(sdlKeys(*window));
  Platform p{screen, keys, clock, card, files, serial, state.range(0) ? &status : nullptr};
  Workspace ws;
  classifyDisplayMode(ws, 12);
  enterDisplayMode(ws, p);
  ws.MaxPoint = 999;
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  initialiseWorkspace(ws, "Bench");
  ignoreError(setTextWindow(screen, 1, 6));
  ws.Acquisition.SpectrometerFamily = kVarianExternal;
  ws.Acquisition.NumScans = 3;
  ws.Acquisition.ScanSeconds = 1;
  ws.Acquisition.DisplayDuringScan = 2;
  boardStartup(p, ws.Board, kVarianExternal);
  long late = 0, points = 0;
  for (auto _ : state) {
    ws.Acquisition.AcqState = 0;
    ws.Acquisition.ResumeScan = 0;
    slowScanEngine(ws, p);
    late += ws.Acquisition.LatePoints;
    points += 3 * 1000;
  }
  clock.setPresenter(nullptr);
  state.counters["late_points"] = static_cast<double>(late) / static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SlowScanInTheWindow)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tavi
