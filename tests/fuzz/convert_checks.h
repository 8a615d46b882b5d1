#pragma once
// What the converter's fuzz targets ask of spectra a reader accepted: the shape is whole, and
// every writer's output reads back with the same values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interchange/bes3t.h"
#include "interchange/blocks.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"

namespace tavi::interchange::fuzz {

// Says which check failed before stopping, so that a crash file tells what it broke.
inline void failed(const char* file, int line) {
  std::fprintf(stderr, "check failed: %s:%d\n", file, line);
  std::abort();
}
#define TAVI_FUZZ_CHECK(condition) \
  ((condition) ? void() : ::tavi::interchange::fuzz::failed(__FILE__, __LINE__))

inline bool finiteAxes(const Spectra& s) {
  for (int i = 0; i < s.points; ++i)
    if (!std::isfinite(s.fieldAt(i)) || !std::isfinite(s.gValueAt(i))) return false;
  return true;
}

inline void checkWriters(const Spectra& s) {
  TAVI_FUZZ_CHECK(s.points >= 1);
  TAVI_FUZZ_CHECK(s.blocks() >= 1);
  TAVI_FUZZ_CHECK(s.values.size() ==
                  static_cast<size_t>(s.blocks()) * static_cast<size_t>(s.points));
  for (double v : s.values) TAVI_FUZZ_CHECK(std::isfinite(v));
  std::string error;
  std::vector<std::string> notes;

  // CSV: the values, their grouping and the axes come back (an axis that overflows a float,
  // from a header no spectrometer gives, has no number for the reader).
  if (finiteAxes(s)) {
    Spectra back;
    const bool read = readCsvText("F.CSV", csvText(s, notes), back, error);
    TAVI_FUZZ_CHECK(read);
    // Single-precision values are written as the shortest text of the float.
    const auto same = [&](const std::vector<double>& a, const std::vector<double>& b) {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (s.singlePrecision ? static_cast<float>(a[i]) != static_cast<float>(b[i]) : a[i] != b[i])
          return false;
      return true;
    };
    TAVI_FUZZ_CHECK(same(back.values, s.values));
    TAVI_FUZZ_CHECK(same(back.imaginary, s.imaginary));
    TAVI_FUZZ_CHECK(back.x.values.size() == s.x.values.size() || s.hasFieldAxis());
    TAVI_FUZZ_CHECK(back.type == s.type || (s.blocks() == 1 && s.type == DataFileType::kImage));
    // A field column of zeros (a sweep that stands at 0 G) reads as no field axis.
    bool someField = false;
    for (int i = 0; i < s.points; ++i)
      someField = someField || (s.hasFieldAxis() && s.fieldAt(i) != 0);
    TAVI_FUZZ_CHECK(back.hasFieldAxis() == someField);
  }

  // BES3T with the default axis: values and the parameters come back as they were.
  Bes3tOutput pair;
  if (bes3tOutput(s, Axis::kDefault, pair, error, notes)) {
    Spectra back;
    const Bes3tTable ygf{"F.YGF", pair.ygf};
    TAVI_FUZZ_CHECK(readBes3t("F.DSC", pair.dsc, "F.DTA", pair.dta, back, error, &ygf));
    TAVI_FUZZ_CHECK(back.values == s.values);
    TAVI_FUZZ_CHECK(back.imaginary == s.imaginary);
    TAVI_FUZZ_CHECK(back.type == s.type || (s.blocks() > 1 && s.type == DataFileType::kPlain));
    TAVI_FUZZ_CHECK(back.points == s.points);
  }

  // A data file, scaled where the values ask for it, reads back with the system's reader.
  for (bool scale : {false, true}) {
    std::string text;
    if (!dataFileText("F.FLS", s, DataFileWriting{scale}, text, error, notes)) continue;
    Spectra back;
    TAVI_FUZZ_CHECK(readDataFileText("F.FLS", text, back, error));
    TAVI_FUZZ_CHECK(back.points == s.points && back.blocks() == s.blocks());
    if (!scale) TAVI_FUZZ_CHECK(back.values == s.values);
  }
}

}  // namespace tavi::interchange::fuzz
