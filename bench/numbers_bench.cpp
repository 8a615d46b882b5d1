// Cost of the number texts: every printed reading, data-file value and plotter label goes
// through them, so one number should take well under a microsecond.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/text/numbers.h"

namespace {

// Floats of the magnitudes the system prints: samples, fields in gauss, g-values, gains.
std::vector<float> typicalSingles() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  std::uniform_int_distribution<int> power(-9, 9);
  std::vector<float> values(1024);
  for (float& v : values) {
    v = mantissa(random);
    for (int p = power(random); p > 0; --p) v *= 10.0f;
    for (int p = power(random); p < 0; ++p) v /= 10.0f;
  }
  return values;
}

void BM_FormatSingle(benchmark::State& state) {
  const std::vector<float> values = typicalSingles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavi::formatSingle(values[i++ % values.size()]));
  }
}
BENCHMARK(BM_FormatSingle);

void BM_FormatInteger(benchmark::State& state) {
  long long value = -32768;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavi::formatInteger(value));
    value = value == 32767 ? -32768 : value + 1;
  }
}
BENCHMARK(BM_FormatInteger);

void BM_FormatUsing(benchmark::State& state, const char* mask) {
  const std::vector<float> values = typicalSingles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavi::formatUsing(mask, values[i++ % values.size()] * 1e-3));
  }
}
BENCHMARK_CAPTURE(BM_FormatUsing, g_value, "##.#####");
BENCHMARK_CAPTURE(BM_FormatUsing, field, "#####.##");
BENCHMARK_CAPTURE(BM_FormatUsing, exponent, "#.##^^^^");

void BM_NumericValue(benchmark::State& state) {
  const char* texts[] = {"3350.125", "-1.5e3", "  12", "2.0023", "&H10", "abc"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavi::numericValue(texts[i++ % 6]));
  }
}
BENCHMARK(BM_NumericValue);

}  // namespace

