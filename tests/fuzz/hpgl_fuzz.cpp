// libFuzzer target: any bytes as an HP-GL file, read as marks (on one sheet and page by page)
// and fitted to the sheet. Every mark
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
    if (m.kind == tavi::HpglMark::kLabel) {
      HPGL_CHECK(m.points.size() == 1 && !m.text.empty());
      HPGL_CHECK(m.characters.size() == m.text.size());
    }
    if (m.kind == tavi::HpglMark::kFill && m.fill.type == tavi::HpglFill::kRaster) {
      HPGL_CHECK(m.fill.raster_width >= 1 && m.fill.raster_width <= 64);
      HPGL_CHECK(m.fill.raster.size() ==
                 static_cast<size_t>(m.fill.raster_width) * m.fill.raster_height);
      HPGL_CHECK(m.fill.raster_cell > 0);
    }
    HPGL_CHECK(std::isfinite(m.miter_limit) && m.miter_limit >= 1);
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
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  tavi::HpglDrawing d = tavi::interpretHpgl(stream);
  checkDrawing(d);
  tavi::fitHpglDrawing(d);
  checkDrawing(d);
  for (tavi::HpglDrawing& page : tavi::interpretHpglPages(stream)) {
    HPGL_CHECK(std::isfinite(page.size.limit_x) && page.size.limit_x > 0);
    HPGL_CHECK(std::isfinite(page.size.limit_y) && page.size.limit_y > 0);
    checkDrawing(page);
  }
  return 0;
}
