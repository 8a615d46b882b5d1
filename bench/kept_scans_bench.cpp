// Keeping a scan: one completed slow scan appended to its run's kept-scans file, written and on
// the disk (fdatasync) when the call returns, as between two scans of a run. The argument is
// the scan's points: 8192, and 1023, the longest fast scan. The file lives in /tmp and starts
// afresh every 256 scans, outside the timing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "acquisition/kept_scans.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/ports/ports.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

struct NoKeys : KeySource {
  KeyPress poll(KeyWait) override { return {}; }
};

void BM_KeepOneScan(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  char name[] = "/tmp/tavi-kept-scans-bench-XXXXXX";
  const stdfs::path dir = ::mkdtemp(name);
  Screen screen = makeScreen(Adapter::kVga);
  NoKeys keys;
  RealClock clock;
  EmptyBus bus;
  FileSystem files;
  NoSerialPort serial;
  Platform p{screen, keys, clock, bus, files, serial};
  Workspace ws;
  ws.MaxPoint = static_cast<int16_t>(points - 1);
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  initialiseWorkspace(ws, "Bench");
  // Codes of a spectrum about the converter's middle, with every digit count a row can have.
  for (int i = 0; i < points; ++i) ws.ScanSamples[i] = static_cast<int16_t>(1000 + i * 7919 % 3000);
  files.kept_scans_directory = dir;

  int64_t scans = 0;
  for (auto _ : state) {
    if (scans % 256 == 0) {
      state.PauseTiming();
      stdfs::remove_all(dir);
      ws.Acquisition.KeptScans = {};
      keepSlowScan(ws, p, clock.elapsedNs());  // the file and its description
      state.ResumeTiming();
    }
    ws.Acquisition.ScanIndex = static_cast<int16_t>(scans % 256 + 1);
    keepSlowScan(ws, p, clock.elapsedNs());
    ++scans;
  }
  state.counters["kept"] = ws.Acquisition.KeptScans.failed ? 0 : 1;
  stdfs::remove_all(dir);
}
BENCHMARK(BM_KeepOneScan)->ArgName("points")->Arg(8192)->Arg(1023)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
