// Speed of the plot pictures: an 8192-point plot of the system's shape (axes, tick labels,
// titles, parameter block, trace) read as marks, and drawn as SVG, PNG and PDF pages. The
// goal for a PNG page is under 50 ms. Then a drafting sheet as instruments and CAD programs
// write them: dashed grids, circles, arcs, hatched wedges, shaded rectangles, polygons with
// holes, centred labels.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// 1600 cells of a 40 x 40 grid, each with a figure of its own kind, under a dashed grid.
const std::string& draftingStream() {
  static const std::string stream = [] {
    std::string s = "IN;SP1;LT2,1;";
    char b[256];
    for (int k = 0; k <= 40; ++k) {
      std::snprintf(b, sizeof b, "PU%d,0;PD%d,7800;PU0,%d;PD10000,%d;", k * 250, k * 250, k * 195,
                    k * 195);
      s += b;
    }
    s += "LT;";
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j) {
        const int x = i * 250 + 125, y = j * 195 + 97;
        switch ((i + j) % 6) {
          case 0:
            std::snprintf(b, sizeof b, "SP2;PA%d,%d;CI80;", x, y);
            break;
          case 1:
            std::snprintf(b, sizeof b, "SP3;LT-4;PA%d,%d;PD;AA%d,%d,270;PU;LT;", x + 80, y, x, y);
            break;
          case 2:
            std::snprintf(b, sizeof b, "SP4;FT3,15,45;PA%d,%d;WG80,30,300;", x, y);
            break;
          case 3:
            std::snprintf(b, sizeof b, "SP5;FT10,40;PA%d,%d;RR100,80;", x - 50, y - 40);
            break;
          case 4:
            std::snprintf(b, sizeof b,
                          "SP6;FT4,20,0;PA%d,%d;PM0;PD%d,%d,%d,%d,%d,%d;PM1;PU%d,%d;PD%d,%d,%d,%d;"
                          "PM2;FP;EP;",
                          x - 90, y - 70, x + 90, y - 70, x + 90, y + 70, x - 90, y + 70, x - 40,
                          y - 30, x + 40, y - 30, x, y + 30);
            break;
          default:
            std::snprintf(b, sizeof b, "SP1;SI.1,.15;LO5;PA%d,%d;LBC%d\x03", x, y, i * 40 + j);
        }
        s += b;
      }
    return s;
  }();
  return stream;
}

void BM_HpglMarksOfADraftingSheet(benchmark::State& state) {
  size_t marks = 0;
  for (auto _ : state) {
    const HpglDrawing d = interpretHpgl(draftingStream());
    marks = d.marks.size();
    benchmark::DoNotOptimize(d.marks.data());
  }
  state.counters["marks"] = static_cast<double>(marks);
  state.counters["stream_bytes"] = static_cast<double>(draftingStream().size());
}
BENCHMARK(BM_HpglMarksOfADraftingSheet)->Unit(benchmark::kMillisecond);

// A page of a stream in a format, from the stream's marks.
void BM_HpglPage(benchmark::State& state, const std::string& (*stream)(), PictureFormat format) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = pagePicture(interpretHpgl(stream()), format);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_HpglPage, Svg8192Points, plotStream, PictureFormat::kSvg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, Png8192Points, plotStream, PictureFormat::kPng)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, Pdf8192Points, plotStream, PictureFormat::kPdf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, SvgDraftingSheet, draftingStream, PictureFormat::kSvg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, PngDraftingSheet, draftingStream, PictureFormat::kPng)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, PdfDraftingSheet, draftingStream, PictureFormat::kPdf)
    ->Unit(benchmark::kMillisecond);

// The fixed cost of a page: an empty one, and a small file of a few pens (a frame, a few lines
// and a label, as instruments write), where the page's pixels and their encoding are the work.
const std::string& emptyStream() {
  static const std::string s = "IN;SP1;";
  return s;
}
const std::string& smallStream() {
  static const std::string s =
      "IN;SP1;PA500,500;PD10000,500,10000,7500,500,7500,500,500;PU;SP2;PA1000,1000;"
      "PD9000,1000,9000,7000;PU;SP3;PA1000,2000;PD8000,2000;PU;SP1;SI.3,.45;PA1000,6500;"
      "LBSPECTRUM 1 OF 3\x03SP0;";
  return s;
}
BENCHMARK_CAPTURE(BM_HpglPage, PngEmpty, emptyStream, PictureFormat::kPng)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, SvgEmpty, emptyStream, PictureFormat::kSvg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, PngSmallFile, smallStream, PictureFormat::kPng)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HpglPage, SvgSmallFile, smallStream, PictureFormat::kSvg)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
