// What presenting costs the program: a key poll inside a scan (the slow scan polls once a point)
// while the screen changes at every point, in the window at its default size with the side
// panel, drawn by SDL's software renderer off screen (what the poll costs is what a point loses);
// and the late points of a slow scan in the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <vector>
#include <ctime>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "scan_rigs.h"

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
  ws.Board.restInPoints = true;  // as the window runs it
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

namespace tavi {
namespace {

// Threads that spin at normal priority, `per_cpu` for each CPU the process may use: the other
// work of a busy computer. In this process (beside the scan's thread in the program's own
// scheduling group: the worst case), or as another program: a process of its own in a session
// of its own, which the kernel's per-session groups (autogroup) weigh as they would a browser
// or a backup started elsewhere.
constexpr const char* kSpinnersVariable = "TAVI_BENCH_SPINNERS";

void spinForever(unsigned threads) {
  std::vector<std::thread> spinning;
  for (unsigned i = 0; i < threads; ++i)
    spinning.emplace_back([] {
      std::atomic<unsigned long> turns{0};
      for (;;) turns.fetch_add(1, std::memory_order_relaxed);
    });
  for (;;) pause();  // until the benchmark kills it
}

// The other program is this executable started again with the variable set.
const bool kIsSpinner = [] {
  if (const char* n = std::getenv(kSpinnersVariable)) {
    setsid();
    spinForever(static_cast<unsigned>(std::atoi(n)));
  }
  return false;
}();

struct SpinningLoad {
  SpinningLoad(int per_cpu, bool elsewhere) {
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = cpus * static_cast<unsigned>(per_cpu);
    if (count == 0) return;
    if (elsewhere) {
      const std::string setting = std::string(kSpinnersVariable) + "=" + std::to_string(count);
      std::vector<char*> env;
      for (char** e = environ; *e; ++e) env.push_back(*e);
      env.push_back(const_cast<char*>(setting.c_str()));
      env.push_back(nullptr);
      char self[] = "/proc/self/exe";
      char* argv[] = {self, nullptr};
      if (posix_spawn(&other, self, nullptr, nullptr, argv, env.data()) != 0) other = -1;
      return;
    }
    for (unsigned i = 0; i < count; ++i)
      threads.emplace_back([this] {
        while (!stop.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~SpinningLoad() {
    if (other > 0) {
      kill(other, SIGKILL);
      waitpid(other, nullptr, 0);
    }
    stop = true;
    for (std::thread& t : threads) t.join();
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  pid_t other = -1;
};

// Where the lines of a first-derivative spectrum cross zero, in points: each fall from a peak
// above a quarter of the largest excursion to a trough below minus that, at the crossing between.
std::vector<double> lineCrossings(const std::vector<int16_t>& v) {
  int largest = 1;
  for (int16_t x : v) largest = std::max(largest, std::abs(static_cast<int>(x)));
  const int threshold = largest / 4;
  std::vector<double> out;
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && v[i] < threshold) ++i;
    size_t j = i;
    while (j < v.size() && v[j] > -threshold) ++j;
    if (j >= v.size()) break;
    for (size_t k = i; k < j; ++k)
      if (v[k] > 0 && v[k + 1] <= 0) {
        out.push_back(static_cast<double>(k) + static_cast<double>(v[k]) / (v[k] - v[k + 1]));
        break;
      }
    i = j;
  }
  return out;
}

std::string crossingsText(const std::vector<double>& c) {
  std::string t;
  char one[16];
  for (double x : c) {
    std::snprintf(one, sizeof one, "%s%.1f", t.empty() ? "" : " ", x);
    t += one;
  }
  return t;
}

// The run of the issue: an IBM/Bruker slow run of 3 scans of 1,024 points at 20 ms on the
// simulated spectrometer, the running average drawn, in the window (on DISPLAY, Xvfb for
// instance) with its panel; on a quiet machine (0) or one loaded with four spinning threads a CPU
// at normal priority (4), in the program's own process (other_program 0) or as another program
// in a session of its own (1). Real time is asked for: run the benchmark as a user without
// CAP_SYS_NICE (or under `setpriv --bounding-set=-sys_nice,-ipc_lock`) to see it refused.
// Counters: the late points of each kept scan, the late tries measured again, the scans kept with
// late points, the CPU time per point of the program's thread, and whether real time was granted;
// the lines' zero crossings of the stored average and of the same run on the virtual clock (the
// headless run) are printed on stderr.
struct KeptRows {
  std::vector<int> late;               // the late points each kept scan names
  std::vector<std::vector<double>> lines;  // each kept scan's line crossings
};

std::vector<int16_t> brukerRun(Platform& p, Workspace& ws, KeptRows* kept) {
  classifyDisplayMode(ws, 12);
  enterDisplayMode(ws, p);
  ws.MaxPoint = 1023;
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  initialiseWorkspace(ws, "Bench");
  ignoreError(setTextWindow(p.screen, 1, 6));
  AcquisitionSettings& a = ws.Acquisition;
  a.SpectrometerFamily = kBruker;
  a.NumScans = 3;
  a.DisplayDuringScan = 2;
  boardStartup(p, ws.Board, kBruker);
  a.AcqState = 0;
  a.ResumeScan = 0;
  slowScanEngine(ws, p);
  if (kept) {
    // From the kept-scans rows: the late points each kept scan names, and its lines.
    *kept = {};
    for (const auto& e : std::filesystem::directory_iterator(p.files.kept_scans_directory)) {
      std::ifstream in(e.path(), std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("scan,", 0) == 0) continue;
        const std::string start = line.substr(line.find(',') + 1, line.find(',', line.find(',') + 1) - line.find(',') - 1);
        int late = 0;
        if (const size_t mark = start.find(" late "); mark != std::string::npos) {
          std::istringstream points(start.substr(mark + 6));
          for (int k; points >> k;) ++late;
        }
        kept->late.push_back(late);
        std::vector<int16_t> values;
        std::istringstream fields(line.substr(line.find(',', line.find(',') + 1) + 1));
        for (std::string v; std::getline(fields, v, ',');) values.push_back(static_cast<int16_t>(std::stoi(v)));
        kept->lines.push_back(lineCrossings(values));
      }
    }
  }
  std::vector<int16_t> out;
  for (int i = 0; i <= ws.MaxPoint; ++i) out.push_back(ws.sample(0, i));
  return out;
}

void BM_BrukerSlowRunInTheWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SpectrometerSettings settings;  // 1,024 points of 20 ms, seed 1
  // The same run on the virtual clock, as a headless run makes it.
  std::vector<double> headless;
  KeptRows headlessKept;
  {
    VirtualClock vclock(CivilTime{}, 1000, 1000);
    SimulatedHardware card(vclock, settings);
    Screen screen = makeScreen(Adapter::kVga);
    FileSystem files;
    NoSerialPort serial;
    NoKeys keys;
    Platform p{screen, keys, vclock, card, files, serial};
    char dir[] = "/tmp/tavi-bench-scans-XXXXXX";
    files.kept_scans_directory = ::mkdtemp(dir);
    Workspace ws;
    ws.Board.realTimeScans = false;
    headless = lineCrossings(brukerRun(p, ws, &headlessKept));
    std::filesystem::remove_all(files.kept_scans_directory);
  }

  RealClock clock;
  SimulatedHardware card(clock, settings);
  Screen screen = makeScreen(Adapter::kVga);
  StatusRecord status;
  auto window = openSdlWindow(screen, std::filesystem::temp_directory_path(), &status);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  clock.setPresenter(&sdlPresenter(*window));
  FileSystem files;
  char dir[] = "/tmp/tavi-bench-scans-XXXXXX";
  files.kept_scans_directory = ::mkdtemp(dir);
  NoSerialPort serial;
  WindowThenEnter keys(sdlKeys(*window));
  Platform p{screen, keys, clock, card, files, serial, &status};
  Workspace ws;
  ws.Board.restInPoints = true;
  std::vector<int16_t> stored;
  KeptRows kept;
  double cpuPerPointUs = 0;
  {
    SpinningLoad load(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
      timespec c0{}, c1{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
      stored = brukerRun(p, ws, &kept);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
      const double cpu_ns = (c1.tv_sec - c0.tv_sec) * 1e9 + static_cast<double>(c1.tv_nsec - c0.tv_nsec);
      // The points of every try, the repeats included.
      cpuPerPointUs = cpu_ns / 1e3 / (1024.0 * (3 + ws.Acquisition.LateTries - ws.Acquisition.KeptLateScans));
    }
  }
  clock.setPresenter(nullptr);
  std::filesystem::remove_all(files.kept_scans_directory);
  for (size_t k = 0; k < kept.late.size(); ++k)
    state.counters["late_points_scan" + std::to_string(k + 1)] = kept.late[k];
  state.counters["late_tries"] = ws.Acquisition.LateTries;
  state.counters["kept_late_scans"] = ws.Acquisition.KeptLateScans;
  state.counters["cpu_per_point_us"] = cpuPerPointUs;
  state.counters["real_time"] = ws.Board.realTime.refused ? 0 : 1;
  state.counters["cpus"] = std::thread::hardware_concurrency();
  double load1 = 0;
  if (getloadavg(&load1, 1) == 1) state.counters["load_1min"] = load1;
  std::fprintf(stderr, "lines at (points): window %s; headless %s\n",
               crossingsText(lineCrossings(stored)).c_str(), crossingsText(headless).c_str());
  for (size_t k = 0; k < kept.lines.size(); ++k)
    std::fprintf(stderr, "  kept scan %zu: %s; headless %s\n", k + 1,
                 crossingsText(kept.lines[k]).c_str(),
                 k < headlessKept.lines.size() ? crossingsText(headlessKept.lines[k]).c_str() : "-");
}
BENCHMARK(BM_BrukerSlowRunInTheWindow)
    ->ArgNames({"spinners_per_cpu", "other_program"})
    ->Args({0, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavi
