// Speed of the plot pictures: an 8192-point plot of the system's shape (axes, tick labels,
// titles, parameter block, trace) read as marks, and drawn as SVG, PNG and PDF pages. The
// goal for a PNG page is under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "plotting/hpgl_render.h"
#include "rigs/plot_stream_sample.h"

namespace tavi {
namespace {

const std::string& plotStream() {
  static const std::string stream = sample::partStream(8192);
  return stream;
}

void BM_HpglMarksOf8192Points(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(interpretHpgl(plotStream()));
}
BENCHMARK(BM_HpglMarksOf8192Points)->Unit(benchmark::kMillisecond);

void BM_HpglPixelsOf8192Points(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderPageImage(interpretHpgl(plotStream())));
}
BENCHMARK(BM_HpglPixelsOf8192Points)->Unit(benchmark::kMillisecond);

void BM_HpglPage(benchmark::State& state, PictureFormat format) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = pagePicture(interpretHpgl(plotStream()), format);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_HpglPage, Svg8192Points, PictureFormat::kSvg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, Png8192Points, PictureFormat::kPng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, Pdf8192Points, PictureFormat::kPdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
