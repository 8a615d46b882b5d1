// Speed of the HP-GL stream: the plot of a whole 8192-point array with axes, ticks, labels,
// titles and the parameter block, as it is made before the first byte goes to the plotter.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/workspace.h"
#include "plotting/hpgl_stream.h"

namespace tavi {
namespace {

void BM_HpglStream8192Points(benchmark::State& state) {
  Workspace ws;
  ws.MaxPoint = 8191;
  ws.MaxArray = maxArrayFor(ws.MaxPoint);
  initialiseWorkspace(ws, "Bench");
  for (int i = 0; i <= ws.MaxPoint; ++i)
    ws.sample(0, i) = static_cast<int16_t>(1800 * std::sin(i / 300.0) + (i % 17) * 7);
  ArrayHeader& h = ws.ArrayHeaders[0];
  h.fieldCenter = 3350;
  h.fieldSweep = 200;
  h.frequency = 9.43f;
  h.recGain = 25000;
  h.scanTime = 100;
  h.fileName = "CUSO4";
  ws.Plotting.XAxisLabel = "Field (G)";
  ws.Plotting.YAxisLabel = "dX''/dH";
  size_t bytes = 0;
  for (auto _ : state) {
    const HpglStream s = hpglStream(ws, 0);
    bytes = s.bytes.size();
    benchmark::DoNotOptimize(s.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HpglStream8192Points)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
