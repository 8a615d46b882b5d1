// Speed of the spectrum display in mode 12: full redraws of the fullest workspaces, and one
// cursor move (two XOR lines and the readout).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "display/cursors.h"
#include "display/display.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/ports/ports.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace tavi {
namespace {

struct NoKeys : KeySource {
  KeyPress poll(KeyWait) override { return {}; }
};

CivilTime benchTime() {
  CivilTime t;
  parseCivilTime("06-15-2026 10:00:00", t);
  return t;
}

// A VGA platform with no keyboard, and a workspace whose displayed arrays hold noisy
// first-derivative lines filling most of the default vertical range.
struct DisplayBench {
  DisplayBench(int16_t maxPoint, int shown)
      : screen(makeScreen(Adapter::kVga)), clock(benchTime()),
        p{screen, keys, clock, ports, files, serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = maxPoint;
    ws.MaxArray = maxArrayFor(maxPoint);
    initialiseWorkspace(ws, "Bench");
    setDisplayGeometry(ws, p);
    uint32_t noise = 12345;
    for (int k = 0; k < shown; ++k) {
      for (int i = 0; i <= maxPoint; ++i) {
        const double x = (i - maxPoint * (0.3 + 0.04 * k)) / (maxPoint / 40.0);
        noise = noise * 1103515245u + 12345u;
        ws.sample(k, i) = static_cast<int16_t>(-3600 * x / (1 + x * x) + static_cast<int>((noise >> 16) % 201) - 100);
      }
      ws.ArrayOnDisplay[k] = 1;
    }
    ws.Display.WorkingArray = 0;
    redrawDisplay(ws, p);
    ignoreError(setTextWindow(screen, 1, 6));
  }
  Screen screen;
  VirtualClock clock;
  NoKeys keys;
  EmptyBus ports;
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  Workspace ws;
};

void BM_RedrawFourArraysOf8192(benchmark::State& state) {
  DisplayBench b(8191, 4);
  for (auto _ : state) {
    redrawDisplay(b.ws, b.p);
    benchmark::DoNotOptimize(b.screen.pixels.data());
  }
}
BENCHMARK(BM_RedrawFourArraysOf8192)->Unit(benchmark::kMicrosecond);

void BM_RedrawTenArraysOf1000(benchmark::State& state) {
  DisplayBench b(999, 10);
  for (auto _ : state) {
    redrawDisplay(b.ws, b.p);
    benchmark::DoNotOptimize(b.screen.pixels.data());
  }
}
BENCHMARK(BM_RedrawTenArraysOf1000)->Unit(benchmark::kMicrosecond);

// The Left key of the display mode on the right cursor, with the readout of line 2.
void BM_CursorMove(benchmark::State& state) {
  DisplayBench b(999, 10);
  showDisplayMenu(b.ws, b.p);
  int direction = -1;
  for (auto _ : state) {
    cursorRightLeft(b.ws, b.p, direction);
    if (b.ws.Display.RightCursor <= 100) direction = 1;
    if (b.ws.Display.RightCursor >= b.ws.Display.ViewRight) direction = -1;
    benchmark::DoNotOptimize(b.screen.pixels.data());
  }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavi
