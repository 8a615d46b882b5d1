// libFuzzer target: any bytes as a CSV file read into a workspace's arrays, as " Read data"
// reads NAME.CSV. What the reader accepts becomes blocks of 16-bit samples cut to the array size,
// one block an array, scaled only when a value is no 16-bit sample.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert_checks.h"
#include "interchange/workspace_arrays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavi::interchange;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Spectra s;
  std::string error;
  if (!readCsvText("F.CSV", text, s, error)) return 0;
  // Two array sizes the array-size screen gives: 1000 points, and the Bruker family's 8192.
  for (const int16_t maxPoint : {int16_t{999}, int16_t{8191}}) {
    const int kept = std::min(s.points, maxPoint + 1);
    bool samples = true;
    for (int b = 0; b < s.blocks(); ++b)
      for (int i = 0; i < kept; ++i) {
        const double v = s.block(b)[i];
        samples = samples && v == std::floor(v) && v >= -32768 && v <= 32767;
      }
    ArraysRead arrays;
    // Refused only when the values ask for a factor beyond single precision.
    if (!arraysOfSpectra(s, maxPoint, arrays, error)) {
      TAVI_FUZZ_CHECK(!samples && error.rfind("F.CSV: ", 0) == 0);
      continue;
    }
    TAVI_FUZZ_CHECK(arrays.further + 1 == s.blocks());
    if (!arrays.fitsSomeWorkspace) {
      TAVI_FUZZ_CHECK(static_cast<long long>(s.blocks()) * kept > tavi::kSampleBudget);
      continue;
    }
    TAVI_FUZZ_CHECK(arrays.body.pointsKept == kept && arrays.body.header.lastPoint == kept - 1);
    TAVI_FUZZ_CHECK(arrays.body.values.size() == static_cast<size_t>(s.blocks()) * kept);
    TAVI_FUZZ_CHECK(arrays.scaleFactor.empty() == samples);
    for (int b = 0; b < s.blocks(); ++b)
      for (int i = 0; i < kept; ++i) {
        const int16_t got = arrays.body.values[static_cast<size_t>(b) * kept + i];
        if (samples) TAVI_FUZZ_CHECK(got == s.block(b)[i]);
      }
    if (!samples) {
      // The factor as printed (read as the single-precision value it is) times a sample gives
      // the value within half a step of the factor.
      double printed = 0;
      TAVI_FUZZ_CHECK(parseNumber(arrays.scaleFactor, printed) && printed > 0);
      const double factor = static_cast<float>(printed);
      for (int b = 0; b < s.blocks(); ++b)
        for (int i = 0; i < kept; ++i) {
          const double got = arrays.body.values[static_cast<size_t>(b) * kept + i] * factor;
          TAVI_FUZZ_CHECK(std::fabs(got - s.block(b)[i]) <= factor * 0.5000001);
        }
    }
  }
  return 0;
}
