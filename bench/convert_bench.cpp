// Speed of the file converter: an 8192-point data file converted to CSV and to a BES3T pair,
// whole (read, convert, the output written beside its target, put on the disk and renamed into
// place) and in memory alone (the data file's text to the output's bytes).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "interchange/bes3t.h"
#include "interchange/conversion.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"

namespace tavi::interchange {
namespace {

// The constructor builds the 8192-point data file once, outside the timed loops. Its text stays in
// memory for the in-memory runs, and a copy goes into a fresh temporary directory for the whole
// conversions. The destructor removes that directory with the outputs in it, so copying is
// deleted: a copy's destructor would take the directory from the other object.
struct BenchFiles {
  BenchFiles() {
    // mkdtemp overwrites the six X's in place, so the name has to be a writable array.
    char name[] = "/tmp/tavi-convert-bench-XXXXXX";
    dir = ::mkdtemp(name);
    Spectra s;
    setPoints(s, 8192);
    // As 37 is odd, it shares no factor with 8192, so each value from -4096 to 4095 occurs exactly
    // once: i = 221 gives 8177 - 4096 = 4081, and i = 222 wraps to 22 - 4096 = -4074.
    for (int i = 0; i < 8192; ++i) s.values.push_back((i * 37) % 8192 - 4096);
    s.header.fieldCenter = 3400;
    s.header.fieldSweep = 100;
    s.header.frequency = 9.5f;
    s.header.comment = "Bench";
    std::string error;
    std::vector<std::string> notes;
    dataFileText("BENCH.FLS", s, {}, text, error, notes);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // conversion opens it.
    std::ofstream(dir / "BENCH.FLS", std::ios::binary) << text;
  }
  ~BenchFiles() { std::filesystem::remove_all(dir); }
  BenchFiles(const BenchFiles&) = delete;
  BenchFiles& operator=(const BenchFiles&) = delete;

  void convert(benchmark::State& state, const std::string& out) const {
    Conversion o;
    o.in = (dir / "BENCH.FLS").string();
    o.out = (dir / out).string();
    std::vector<std::string> notes;
    std::string error;
    for (auto _ : state)
      if (convertFile(o, notes, error) != kConverted) state.SkipWithError(error.c_str());
  }

  std::filesystem::path dir;
  std::string text;
};

// The temporary object lives until convert returns, which keeps its directory in place for the
// whole loop.
void BM_ConvertFls8192ToCsv(benchmark::State& state) { BenchFiles().convert(state, "bench.csv"); }
BENCHMARK(BM_ConvertFls8192ToCsv)->Unit(benchmark::kMillisecond);

void BM_ConvertFls8192ToBes3t(benchmark::State& state) { BenchFiles().convert(state, "bench.DSC"); }
BENCHMARK(BM_ConvertFls8192ToBes3t)->Unit(benchmark::kMillisecond);

void BM_Fls8192ToCsvInMemory(benchmark::State& state) {
  const BenchFiles b;
  std::string error;
  std::vector<std::string> notes;
  for (auto _ : state) {
    // A new object each time keeps one iteration's points out of the next; its construction is
    // timed too.
    Spectra s;
    if (!readDataFileText("BENCH.FLS", b.text, s, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(csvText(s, notes));
  }
}
BENCHMARK(BM_Fls8192ToCsvInMemory)->Unit(benchmark::kMillisecond);

void BM_Fls8192ToBes3tInMemory(benchmark::State& state) {
  const BenchFiles b;
  std::string error;
  std::vector<std::string> notes;
  for (auto _ : state) {
    Spectra s;
    Bes3tOutput out;
    // The output is built only if the read succeeded, so error comes from the step that failed.
    if (!readDataFileText("BENCH.FLS", b.text, s, error) ||
        !bes3tOutput(s, Axis::kDefault, out, error, notes))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Fls8192ToBes3tInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::interchange
