// The scan engines: what the slow scan adds to each point on top of the averaged conversion
// (key poll, stores, the live trace in mode 12), fast-scan runs at the shortest point period
// against the simulated card on the real clock with the clock edges they miss and the late scans
// measured again (anywhere, and on a CPU of their own, idle or kept busy), and a headless run
// of 32 Bruker scans of 1024 points on the virtual clock.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "acquisition/fast_scan_engine.h"
#include "acquisition/slow_scan_engine.h"
#include "board/board.h"
#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_keys.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "scan_rigs.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

// The simulated card, telling the edges missed in scans that went into the totals from those in
// tries the engine measured again: each try's count is settled when the next one starts (or at
// the end), once the board has decided on it (its lastScan fields change only after a scan's
// masked section).
struct WatchedCard : SimulatedHardware {
  explicit WatchedCard(Clock& clock) : SimulatedHardware(clock) {}
  void disableInterrupts() override {
    settle();
    SimulatedHardware::disableInterrupts();
    missed_at_start = missedEdges();
  }
  void enableInterrupts() override {
    SimulatedHardware::enableInterrupts();
    try_missed = missedEdges() - missed_at_start;
    pending = true;
  }
  void settle() {
    if (!pending || !board) return;
    pending = false;
    if (board->lastScanAdded) kept_late_points += try_missed;
    if (try_missed > 0 && board->lastScanLateGaps == 0) ++unseen_late_tries;
  }

  const BoardState* board = nullptr;
  int64_t kept_late_points = 0;   // missed edges in scans added to the totals
  int64_t unseen_late_tries = 0;  // tries with a missed edge the board did not find late

 private:
  int64_t missed_at_start = 0;
  int64_t try_missed = 0;
  bool pending = false;
};

// A VGA workspace in mode 12 of 32 arrays of 1024 points, on the given clock, bus and keys.
struct EngineBench {
  EngineBench(Clock& clock, PortBus& bus, KeySource& keys)
      : p{screen, keys, clock, bus, files, serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = 1023;
    ws.MaxArray = maxArrayFor(ws.MaxPoint);
    initialiseWorkspace(ws, "Bench");
    ignoreError(setTextWindow(screen, 1, 6));
  }
  Screen screen = makeScreen(Adapter::kVga);
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  Workspace ws;
};

double secondsOf(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Argument: DisplayDuringScan (0 off, 1 each scan, 2 the running average). One Varian external
// scan of 1024 points through the engine, then 1024 conversions alone with the same flags.
void BM_SlowScanOverheadPerPoint(benchmark::State& state) {
  RealClock clock;
  InstantCard card;
  NoKeys keys;
  EngineBench bench(clock, card, keys);
  bench.ws.Acquisition.DisplayDuringScan = static_cast<int16_t>(state.range(0));
  const int points = bench.ws.MaxPoint + 1;
  double engine_s = 0, conversions_s = 0;
  int64_t scans = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    slowScanEngine(bench.ws, bench.p);
    engine_s += secondsOf(std::chrono::steady_clock::now() - start);

    const int flags = bench.ws.Acquisition.AcqControlCode;
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < points; ++i)
      averagedConversion(bench.p, bench.ws.Board, flags, i * 4, average, g, f, error);
    conversions_s += secondsOf(std::chrono::steady_clock::now() - start);
    ++scans;
  }
  const double per_point = 1e6 / static_cast<double>(scans * points);
  state.counters["engine_us_per_point"] = engine_s * per_point;
  state.counters["conversion_us_per_point"] = conversions_s * per_point;
  state.counters["overhead_us_per_point"] = (engine_s - conversions_s) * per_point;
}
BENCHMARK(BM_SlowScanOverheadPerPoint)
    ->ArgName("display")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// One run of 100 scans of 1023 points at 100 microseconds a point per iteration, with real-time
// scheduling asked for or not and the timed section on `cpu` (kAnyCpu: wherever the system puts
// it): the edges the program missed, the tries it found late (each measured again or kept) and
// the missed edges that went into the totals all the same (only after four late tries in a row).
void runFastScanEngine(benchmark::State& state, bool real_time, int cpu) {
  RealClock clock;
  WatchedCard card(clock);
  NoKeys keys;
  EngineBench bench(clock, card, keys);
  card.board = &bench.ws.Board;
  AcquisitionSettings& a = bench.ws.Acquisition;
  a.ScanMode = 1;
  a.NumScans = 100;
  a.PointTimeCode = 2;
  bench.ws.ArrayHeaders[0].lastPoint = 1022;
  bench.ws.Board.realTimeScans = real_time;
  bench.ws.Board.fastScanCpu = cpu;
  int64_t missed = 0, runs = 0, late = 0, kept_late = 0;
  for (auto _ : state) {
    const int64_t before = card.missedEdges();
    fastScanEngine(bench.ws, bench.p);
    card.settle();
    missed += card.missedEdges() - before;
    late += a.LateTries;
    kept_late += a.KeptLateScans;
    ++runs;
  }
  state.counters["missed_edges"] = static_cast<double>(missed);
  state.counters["late_scans"] = static_cast<double>(late);
  state.counters["kept_late_points"] = static_cast<double>(card.kept_late_points);
  state.counters["kept_late_scans"] = static_cast<double>(kept_late);
  state.counters["unseen_late_tries"] = static_cast<double>(card.unseen_late_tries);
  state.counters["scans"] = static_cast<double>(runs * a.NumScans);
  state.counters["completed"] = a.AcqState == 0 ? 1 : 0;
  state.counters["real_time"] =
      bench.ws.Board.realTimeScans && !bench.ws.Board.realTime.refused ? 1 : 0;
}

// Argument: 1 asks for real-time scheduling during each scan (as the program does), 0 not.
void BM_FastScanEngine100ScansOf1023PointsAt100us(benchmark::State& state) {
  runFastScanEngine(state, state.range(0) != 0, kAnyCpu);
}
BENCHMARK(BM_FastScanEngine100ScansOf1023PointsAt100us)
    ->ArgName("real_time")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The CPUs this process may use, from the lowest.
std::vector<int> usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// Other work on one CPU: a thread pinned to it that spins at normal priority until it is
// destroyed. kAnyCpu: none.
struct Spinner {
  explicit Spinner(int cpu) {
    if (cpu == kAnyCpu) return;
    thread = std::thread([this, cpu] {
      cpu_set_t only;
      CPU_ZERO(&only);
      CPU_SET(cpu, &only);
      sched_setaffinity(0, sizeof only, &only);
      uint64_t spins = 0;
      while (!stop.load(std::memory_order_relaxed)) ++spins;
      benchmark::DoNotOptimize(spins);
    });
  }
  ~Spinner() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  std::atomic<bool> stop{false};
  std::thread thread;
};

// The CPU the benchmark gives the scans: the first core kept free with isolcpus, where there is
// one (as a lab would give it to the program), otherwise the highest CPU the process may use
// (the lowest ones take most of the machine's interrupts).
int benchmarkCpu(const std::vector<int>& usable) {
  std::ifstream isolated("/sys/devices/system/cpu/isolated");
  int cpu = -1;
  if (isolated >> cpu && cpu >= 0) return cpu;
  return usable.back();
}

// The load average over the last minute, as /proc/loadavg gives it; -1 when unreadable.
double loadLastMinute() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  in >> load;
  return load;
}

// The engine run above with --fast-scan-cpu on the benchmark's CPU. Arguments:
// real_time as above; own_cpu 1 gives the timed section that CPU, 0 leaves it anywhere; busy 1
// keeps that CPU busy meanwhile with other work (a spinning thread pinned to it). The machine's
// CPU count and its load when the run started come with the figures.
void BM_FastScanEngineOnTheBenchmarksCpu(benchmark::State& state) {
  const std::vector<int> cpus = usableCpus();
  const int cpu = benchmarkCpu(cpus);
  const double load = loadLastMinute();
  Spinner other_work(state.range(2) != 0 ? cpu : kAnyCpu);
  runFastScanEngine(state, state.range(0) != 0, state.range(1) != 0 ? cpu : kAnyCpu);
  state.counters["cpu"] = cpu;
  state.counters["cpus"] = static_cast<double>(cpus.size());
  state.counters["load_1min"] = load;
}
BENCHMARK(BM_FastScanEngineOnTheBenchmarksCpu)
    ->ArgNames({"real_time", "own_cpu", "busy"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// As a headless run has it: the virtual clock, the simulated spectrometer, the scripted keys
// (a wait pending, checked against the screen at every poll) and the live display in mode 12.
void BM_HeadlessBrukerRun32ScansOf1024Points(benchmark::State& state) {
  CivilTime start;
  parseCivilTime("06-15-2026 10:00:00", start);
  double virtual_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    VirtualClock clock(start);
    SimulatedHardware card(clock);
    std::vector<ScriptCommand> script;
    std::string error;
    parseKeyScript("wait DATA ACQUISITION MENU\n", script, error);
    std::ostringstream dumps;
    Screen screen = makeScreen(Adapter::kVga);
    ScriptedKeys keys(std::move(script), clock, screen, dumps);
    EngineBench bench(clock, card, keys);
    bench.ws.Acquisition.SpectrometerFamily = kBruker;
    bench.ws.Acquisition.NumScans = 32;
    bench.ws.Board.realTimeScans = false;
    boardStartup(bench.p, bench.ws.Board, kBruker);
    const int64_t from = clock.elapsedNs();
    state.ResumeTiming();
    slowScanEngine(bench.ws, bench.p);
    state.PauseTiming();
    virtual_s += static_cast<double>(clock.elapsedNs() - from) * 1e-9;
    if (bench.ws.Acquisition.AcqState != 0) state.SkipWithError("the run did not complete");
    state.ResumeTiming();
  }
  state.counters["virtual_s"] = virtual_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessBrukerRun32ScansOf1024Points)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavi
