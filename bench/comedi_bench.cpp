// The Comedi backend beside the old card, each on its simulated device: what the slow scan adds
// to a point on top of the averaged conversion, and the fast scan's points per second, both on
// the virtual clock (the host's own work, every wait jumped over) and, for the fast scan, on the
// real clock at the shortest point period (100 us) with the scans found late.
//
// Argument `board`: 0 the old card on the port bus, 1 the Comedi card timed by its own clock
// (timed commands), 2 the Comedi card timed by the host's clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "acquisition/slow_scan_engine.h"
#include "board/board.h"
#include "board/comedi_card.h"
#include "board/daq_wiring.h"
#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/ports/ports.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "simulator/simulated_daq.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

struct NoKeys : KeySource {
  KeyPress poll(KeyWait wait) override {
    return wait == KeyWait::kOperator ? KeyPress::character(kKeyEnter) : KeyPress{};
  }
};

CivilTime benchTime() {
  CivilTime t;
  parseCivilTime("06-15-2026 10:00:00", t);
  return t;
}

// One board of the given kind on the clock, with a VGA workspace in mode 12 of 1024 points.
struct BoardBench {
  BoardBench(Clock& clock, int board)
      : old_card(clock), daq(clock), p{screen, keys,
                                       clock,  board ? empty : static_cast<PortBus&>(old_card),
                                       files,  serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = 1023;
    ws.MaxArray = maxArrayFor(ws.MaxPoint);
    initialiseWorkspace(ws, "Bench");
    ignoreError(setTextWindow(screen, 1, 6));
    ws.Board.realTimeScans = false;
    if (!board) return;
    daq.commands = board == 1;
    DaqWiring wiring;
    std::string error;
    parseDaqWiring(simulatedDaqWiringText(), wiring, error);
    connectComediCard(
        card, wiring,
        [&](const std::string&, std::string&) { return static_cast<DaqDevice*>(&daq); }, error);
    ws.Board.comedi = &card;
  }
  SimulatedHardware old_card;
  SimulatedDaq daq;
  EmptyBus empty;
  ComediCard card;
  NoKeys keys;
  Screen screen = makeScreen(Adapter::kVga);
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  Workspace ws;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One Varian external scan of 1024 points through the engine, then 1024 conversions alone with
// the same flags, on the virtual clock: the difference is what the engine adds to a point.
void BM_SlowScanOverheadPerPointByBoard(benchmark::State& state) {
  VirtualClock clock(benchTime());
  BoardBench bench(clock, static_cast<int>(state.range(0)));
  bench.ws.Acquisition.DisplayDuringScan = 1;
  const int points = bench.ws.MaxPoint + 1;
  double engine_s = 0, conversions_s = 0;
  int64_t scans = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    slowScanEngine(bench.ws, bench.p);
    engine_s += secondsSince(start);
    const int flags = bench.ws.Acquisition.AcqControlCode;
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < points; ++i)
      averagedConversion(bench.p, bench.ws.Board, flags, i * 4, average, g, f, error);
    conversions_s += secondsSince(start);
    ++scans;
  }
  const double per_point = 1e6 / static_cast<double>(scans * points);
  state.counters["engine_us_per_point"] = engine_s * per_point;
  state.counters["conversion_us_per_point"] = conversions_s * per_point;
  state.counters["overhead_us_per_point"] = (engine_s - conversions_s) * per_point;
}
BENCHMARK(BM_SlowScanOverheadPerPointByBoard)
    ->ArgName("board")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// Fast scans of 1023 points at 100 us on the virtual clock: the host's work per point.
void BM_FastScanHostWorkByBoard(benchmark::State& state) {
  VirtualClock clock(benchTime());
  BoardBench bench(clock, static_cast<int>(state.range(0)));
  resetConverter(bench.p, bench.ws.Board);
  programPointClock(bench.p, bench.ws.Board, 50, 2);
  int64_t points = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    acquireFastScan(bench.p, bench.ws.Board, FastScanStart::kAtOnce, 1023);
    points += 1023;
  }
  state.counters["points_per_second"] = static_cast<double>(points) / secondsSince(start);
}
BENCHMARK(BM_FastScanHostWorkByBoard)
    ->ArgName("board")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

// The same on the real clock: the points per second the scans reached and how many were late.
void BM_FastScanAt100usByBoard(benchmark::State& state) {
  RealClock clock;
  BoardBench bench(clock, static_cast<int>(state.range(0)));
  resetConverter(bench.p, bench.ws.Board);
  programPointClock(bench.p, bench.ws.Board, 50, 2);
  int64_t points = 0, late = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    acquireFastScan(bench.p, bench.ws.Board, FastScanStart::kAtOnce, 1023);
    late += bench.ws.Board.lastScanLateGaps > 0;
    points += 1023;
  }
  state.counters["points_per_second"] = static_cast<double>(points) / secondsSince(start);
  state.counters["late_scans"] = static_cast<double>(late);
}
BENCHMARK(BM_FastScanAt100usByBoard)
    ->ArgName("board")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
