// Speed of the software screen: text drawn into the framebuffer, scrolling, lines.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/screen/screen.h"

namespace tavi {
namespace {

// One full 80x30 screen of text in mode 12: 2400 glyphs of 8x16 pixels.
void BM_PrintFullScreenMode12(benchmark::State& state) {
  Screen s = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(s, 12));
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>(' ' + (i * 7) % 95);
  for (auto _ : state) {
    for (int row = 1; row <= 30; ++row) {
      ignoreError(locate(s, row, 1));
      printText(s, line);
    }
    benchmark::DoNotOptimize(s.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 2400);
}
BENCHMARK(BM_PrintFullScreenMode12)->Unit(benchmark::kMicrosecond);

// A menu's worth of lines printed through the 6-line text window, each one scrolling it.
void BM_ScrollTextWindowMode12(benchmark::State& state) {
  Screen s = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(s, 12));
  ignoreError(setTextWindow(s, 1, 6));
  ignoreError(locate(s, 6, 1));
  for (auto _ : state) {
    printText(s, "Scan");
    printInteger(s, 12);
    printLineEnd(s);
  }
}
BENCHMARK(BM_ScrollTextWindowMode12)->Unit(benchmark::kMicrosecond);

// A spectrum trace of 1000 points in a world window, as the display draws it.
void BM_TraceThousandPoints(benchmark::State& state) {
  Screen s = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(s, 12));
  ignoreError(setViewport(s, 0, 100, 639, 470));
  ignoreError(setWorldWindow(s, 0, -2048, 999, 2047));
  for (auto _ : state) {
    ignoreError(drawPoint(s, 0, 0, 15));
    for (int i = 0; i < 1000; ++i) ignoreError(drawLineTo(s, i, (i * 37) % 4096 - 2048, 15));
    benchmark::DoNotOptimize(s.pixels.data());
  }
}
BENCHMARK(BM_TraceThousandPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavi

