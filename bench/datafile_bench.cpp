// Speed of the data files: an 8192-point spectrum written as NAME.FLS (header, values, the
// complete file replacing the old one) and read back (confirmation, scratch copy, summary), and
// its open alone (the file tests and the read); the disk listing of a directory of 1000 data
// files, summaries, pauses and the display around it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "display/display.h"
#include "files/data_file.h"
#include "datafile/data_file_format.h"
#include "files/list_menu.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/platform.h"
#include "platform/ports/ports.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace tavi {
namespace {

// An operator who answers every question with Enter at once.
struct EnterKeys : KeySource {
  KeyPress poll(KeyWait wait) override {
    return wait == KeyWait::kOperator ? KeyPress::character(kKeyEnter) : KeyPress{};
  }
};

struct BenchPlatform {
  explicit BenchPlatform(int16_t maxPoint = 8191) : screen(makeScreen(Adapter::kVga)), clock(CivilTime{}) {
    char name[] = "/tmp/tavi-bench-XXXXXX";
    dir = ::mkdtemp(name);
    ignoreError(mapDrive(files, 'B', dir));
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = maxPoint;
    ws.MaxArray = maxArrayFor(maxPoint);
    initialiseWorkspace(ws, "Bench");
    ws.Session.UserName = "Bench";
    for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(0, i) = static_cast<int16_t>((i * 37) % 8192 - 4096);
    ws.ArrayHeaders[0].fileName = "BENCH";
    ws.ArrayHeaders[1].fileName = "BENCH";
    ws.ArrayHeaders[0].fieldCenter = 3400;
    ws.ArrayHeaders[0].fieldSweep = 100;
  }
  ~BenchPlatform() {
    ignoreError(closeAllFiles(files));
    std::filesystem::remove_all(dir);
  }
  bool write(const std::string& name = "BENCH") {
    if (openForWriting(files, kDataFileNumber, "B:\\" + name + ".FLS") != 0) return false;
    const bool ok = writeDataHeader(ws, p, 0) && writePoints(ws, p, 0);
    return closeFile(files, kDataFileNumber) == 0 && ok;
  }

  Screen screen;
  VirtualClock clock;
  EnterKeys keys;
  EmptyBus ports;
  FileSystem files;
  NoSerialPort serial;
  Platform p{screen, keys, clock, ports, files, serial};
  Workspace ws;
  std::filesystem::path dir;
};

void BM_WriteDataFile8192(benchmark::State& state) {
  BenchPlatform b;
  for (auto _ : state) {
    if (!b.write()) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteDataFile8192)->Unit(benchmark::kMillisecond);

void BM_ReadDataFile8192(benchmark::State& state) {
  BenchPlatform b;
  if (!b.write()) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (readDataFile(b.ws, b.p, 1) != ReadOutcome::kLoaded) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_ReadDataFile8192)->Unit(benchmark::kMillisecond);

// The open alone: the tests that only a regular file within the bound is read, and the read.
void BM_OpenForReading8192(benchmark::State& state) {
  BenchPlatform b;
  if (!b.write()) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (openForReading(b.files, kDataFileNumber, "B:\\BENCH.FLS", kLargestDataFileBytes) != 0)
      state.SkipWithError("open failed");
    ignoreError(closeFile(b.files, kDataFileNumber));
  }
}
BENCHMARK(BM_OpenForReading8192)->Unit(benchmark::kMillisecond);

void BM_ListDiskFiles1000(benchmark::State& state) {
  BenchPlatform b(999);
  setDisplayGeometry(b.ws, b.p);
  b.ws.ArrayOnDisplay[0] = 1;
  for (int i = 0; i < 1000; ++i) {
    b.ws.ArrayHeaders[0].fileName = "S" + std::to_string(i);
    if (!b.write("S" + std::to_string(i))) state.SkipWithError("write failed");
  }
  for (auto _ : state) listDiskFiles(b.ws, b.p);
}
BENCHMARK(BM_ListDiskFiles1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
