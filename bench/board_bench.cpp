// The board's time-critical paths against the simulated card on the real clock: fast scans at
// the shortest point period the system programs (100 us) with the edges they miss and the scans
// found late (left out of the totals), what one point costs, and how many samples one averaged
// conversion gets over a 1 ms point.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

struct NoKeys : KeySource {
  KeyPress poll(KeyWait) override { return {}; }
};

// The simulated card with its waits taken away: the converter is always done and the timer's
// clock line changes at every read, so a fast scan runs as fast as its own work allows. Every
// access still goes through the simulator.
struct NeverWaitingBus : PortBus {
  explicit NeverWaitingBus(SimulatedHardware& card) : card(card) {}
  void portWrite(uint16_t port, uint8_t value) override {
    if (port == 0xC2E2) select = value;
    card.portWrite(port, value);
  }
  uint8_t portRead(uint16_t port) override {
    const uint8_t value = card.portRead(port);
    if (port == 0x02E2) return 0;
    if (port == 0x22E2 && select == 8) {
      clock_level = !clock_level;
      return static_cast<uint8_t>((value & ~0x10) | (clock_level ? 0x10 : 0));
    }
    return value;
  }
  SimulatedHardware& card;
  uint8_t select = 0;
  bool clock_level = false;
};

struct Bench {
  explicit Bench(PortBus* bus = nullptr)
      : card(clock), p{screen, keys, clock, bus ? *bus : card, files, serial} {}
  RealClock clock;
  SimulatedHardware card;
  NoKeys keys;
  Screen screen = makeScreen(Adapter::kVga);
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  BoardState b;
};

// Argument: 1 asks for real-time scheduling during each scan (as the program does), 0 not.
void BM_FastScan1023PointsAt100us(benchmark::State& state) {
  Bench bench;
  bench.b.realTimeScans = state.range(0) != 0;
  resetConverter(bench.p, bench.b);
  programPointClock(bench.p, bench.b, 50, 2);
  int64_t missed = 0, points = 0, errors = 0, late = 0, kept_late = 0;
  const int64_t start = bench.clock.elapsedNs();
  for (auto _ : state) {
    const int64_t before = bench.card.missedEdges();
    errors += acquireFastScan(bench.p, bench.b, FastScanStart::kAtOnce, 1023) != 0;
    const int64_t scan_missed = bench.card.missedEdges() - before;
    missed += scan_missed;
    late += bench.b.lastScanLateGaps > 0;
    if (bench.b.lastScanAdded) kept_late += scan_missed;  // missed, yet not found late
    points += 1023;
  }
  const double elapsed_ns = static_cast<double>(bench.clock.elapsedNs() - start);
  state.counters["missed_edges"] = static_cast<double>(missed);
  state.counters["late_scans"] = static_cast<double>(late);
  state.counters["kept_late_points"] = static_cast<double>(kept_late);
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["ns_per_point"] = elapsed_ns / static_cast<double>(points);
  state.counters["real_time"] = bench.b.realTimeScans && !bench.b.realTime.refused ? 1 : 0;
}
BENCHMARK(BM_FastScan1023PointsAt100us)
    ->ArgName("real_time")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_FastScanPointCost(benchmark::State& state) {
  RealClock clock;
  SimulatedHardware card(clock);
  NeverWaitingBus bus(card);
  Bench bench(&bus);
  bench.b.realTimeScans = false;
  int64_t points = 0;
  const int64_t start = bench.clock.elapsedNs();
  for (auto _ : state) {
    acquireFastScan(bench.p, bench.b, FastScanStart::kAtOnce, 1023);
    points += 1023;
  }
  state.counters["ns_per_point"] =
      static_cast<double>(bench.clock.elapsedNs() - start) / static_cast<double>(points);
}
BENCHMARK(BM_FastScanPointCost)->Unit(benchmark::kMicrosecond);

void BM_AveragedConversionOver1msPoint(benchmark::State& state) {
  Bench bench;
  resetConverter(bench.p, bench.b);
  programPointClock(bench.p, bench.b, 500, 2);
  int16_t average = 0, g = 0, f = 0;
  int error = 0;
  int64_t samples = 0, calls = 0, lowest = 65535;
  averagedConversion(bench.p, bench.b, 0, 0, average, g, f, error);  // align to a rising edge
  for (auto _ : state) {
    averagedConversion(bench.p, bench.b, 0, 0, average, g, f, error);
    samples += bench.b.lastSampleCount;
    lowest = std::min<int64_t>(lowest, bench.b.lastSampleCount);
    ++calls;
  }
  state.counters["samples"] = static_cast<double>(samples) / static_cast<double>(calls);
  state.counters["fewest_samples"] = static_cast<double>(lowest);
  state.counters["conversions_allowed"] =
      1e6 / static_cast<double>(bench.card.cards[0].conversion_time_ns);
}
BENCHMARK(BM_AveragedConversionOver1msPoint)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
