// libFuzzer target: any bytes as an HP-GL file, read as marks and fitted to the sheet. Every mark
// must be drawable: finite points, rings within their points, dash patterns cairo takes, pens of
// some width; and a mnemonic named as not drawn must have come at least once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "plotting/hpgl_render.h"

namespace {

void check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "hpgl_fuzz.cpp:%d: check failed\n", line);
  std::abort();
}
#define HPGL_CHECK(condition) check((condition), __LINE__)

void checkDrawing(const tavi::HpglDrawing& d) {
  for (const tavi::HpglMark& m : d.marks) {
    for (const tavi::HpglPoint& p : m.points) HPGL_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
    HPGL_CHECK(std::isfinite(m.width) && m.width > 0);
    if (m.kind == tavi::HpglMark::kFill) {
      size_t begin = 0;
      for (size_t end : m.ring_ends) {
        HPGL_CHECK(end >= begin + 3 && end <= m.points.size());
        begin = end;
      }
      HPGL_CHECK(begin == m.points.size());
    }
    if (m.kind == tavi::HpglMark::kLabel) HPGL_CHECK(m.points.size() == 1 && !m.text.empty());
    double pattern = 0;
    for (double dash : m.dashes) {
      HPGL_CHECK(std::isfinite(dash) && dash >= 0);
      pattern += dash;
    }
    HPGL_CHECK(m.dashes.empty() || pattern > 0);
  }
  for (const auto& [mnemonic, count] : d.skipped) HPGL_CHECK(!mnemonic.empty() && count >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavi::HpglDrawing d =
      tavi::interpretHpgl(std::string_view(reinterpret_cast<const char*>(data), size));
  checkDrawing(d);
  tavi::fitHpglDrawing(d);
  checkDrawing(d);
  return 0;
}
