// Graphics: viewport, world window, points, lines, boxes, pixel images.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/screen/detail.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

using screen_detail::attributeAccepted;
using screen_detail::fillRect;
using screen_detail::storedAttribute;

struct PixelPoint {
  long long x, y;
};

// Far beyond any screen, small enough that products of two coordinates fit in 64 bits.
constexpr double kFarPixels = 1 << 24;

// A caller's point in absolute screen pixels (not rounded yet).
void toScreen(const Screen& s, double x, double y, double& px, double& py) {
  if (!s.world_active) {
    px = s.view_x1 + x;
    py = s.view_y1 + y;
    return;
  }
  const double view_w = s.view_x2 - s.view_x1;
  const double view_h = s.view_y2 - s.view_y1;
  px = s.view_x1 + (x - s.world_x1) * view_w / (s.world_x2 - s.world_x1);
  py = s.view_y1 + (s.world_y2 - y) * view_h / (s.world_y2 - s.world_y1);
}

long long roundPixel(double v) { return static_cast<long long>(std::nearbyint(v)); }

// Clips the segment to a box far outside the screen, so that coordinates far away (or world
// values mapped far off) become exact integers without overflow; the visible part is unchanged.
bool bringNear(double& x1, double& y1, double& x2, double& y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  // Liang-Barsky against [-kFarPixels, kFarPixels] on both axes.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 + kFarPixels, kFarPixels - x1, y1 + kFarPixels, kFarPixels - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  return true;
}

void plot(Screen& s, long long x, long long y, uint8_t attribute) {
  if (x < s.view_x1 || x > s.view_x2 || y < s.view_y1 || y > s.view_y2) return;
  s.pixels[static_cast<size_t>(y) * s.geometry.width + static_cast<size_t>(x)] = attribute;
}

// floor(a / b) for b > 0
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The Bresenham line between two pixels, both ends included, clipped to the viewport. Each
// pixel along the major axis is computed directly (the minor coordinate is the exact line's,
// rounded with halves up), so only the part inside the viewport is walked.
void pixelLine(Screen& s, PixelPoint a, PixelPoint b, uint8_t attribute) {
  const bool steep = std::llabs(b.y - a.y) > std::llabs(b.x - a.x);
  if (steep) {
    std::swap(a.x, a.y);
    std::swap(b.x, b.y);
  }
  // Now x is the major axis; clip limits follow the swap.
  const long long lo = steep ? s.view_y1 : s.view_x1;
  const long long hi = steep ? s.view_y2 : s.view_x2;
  const long long major = std::llabs(b.x - a.x);
  const long long step = b.x >= a.x ? 1 : -1;
  const long long minor_delta = b.y - a.y;
  // Range of t (0..major) whose major coordinate a.x + step * t lies in [lo, hi].
  long long t_first = step > 0 ? lo - a.x : a.x - hi;
  long long t_last = step > 0 ? hi - a.x : a.x - lo;
  t_first = std::max(t_first, 0LL);
  t_last = std::min(t_last, major);
  if (t_first > t_last) return;
  // v(t) = a.y + floor((2 t minor_delta + major) / (2 major)), kept as quotient and remainder so
  // that each pixel costs an addition, not a division (|minor_delta| <= major: one carry at most).
  const long long denominator = 2 * std::max(major, 1LL);
  const long long numerator = 2 * t_first * minor_delta + major;
  long long quotient = major == 0 ? 0 : floorDiv(numerator, denominator);
  long long remainder = major == 0 ? 0 : numerator - quotient * denominator;
  const long long increment = major == 0 ? 0 : 2 * minor_delta;
  for (long long t = t_first; t <= t_last; ++t) {
    const long long u = a.x + step * t;
    const long long v = a.y + quotient;
    if (steep)
      plot(s, v, u, attribute);
    else
      plot(s, u, v, attribute);
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++quotient;
    } else if (remainder < 0) {
      remainder += denominator;
      --quotient;
    }
  }
}

bool drawSegment(Screen& s, double x1, double y1, double x2, double y2, uint8_t attribute) {
  double px1, py1, px2, py2;
  toScreen(s, x1, y1, px1, py1);
  toScreen(s, x2, y2, px2, py2);
  if (!bringNear(px1, py1, px2, py2)) return false;
  pixelLine(s, {roundPixel(px1), roundPixel(py1)}, {roundPixel(px2), roundPixel(py2)}, attribute);
  return true;
}

}  // namespace

ErrorNumber setViewport(Screen& s, int x1, int y1, int x2, int y2, int frame) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= s.geometry.width || y2 >= s.geometry.height) return kIllegalFunctionCall;
  if (frame >= 0 && !attributeAccepted(s, frame)) return kIllegalFunctionCall;
  if (frame >= 0) {
    // The frame lies outside the new viewport: draw it with the whole screen as the clip.
    s.view_x1 = 0;
    s.view_y1 = 0;
    s.view_x2 = s.geometry.width - 1;
    s.view_y2 = s.geometry.height - 1;
    const uint8_t a = storedAttribute(s, frame);
    pixelLine(s, {x1 - 1, y1 - 1}, {x2 + 1, y1 - 1}, a);
    pixelLine(s, {x2 + 1, y1 - 1}, {x2 + 1, y2 + 1}, a);
    pixelLine(s, {x2 + 1, y2 + 1}, {x1 - 1, y2 + 1}, a);
    pixelLine(s, {x1 - 1, y2 + 1}, {x1 - 1, y1 - 1}, a);
  }
  s.view_x1 = x1;
  s.view_y1 = y1;
  s.view_x2 = x2;
  s.view_y2 = y2;
  ++s.version;
  return kNoError;
}

void resetViewport(Screen& s) {
  ignoreError(
      setViewport(s, 0, 0, s.geometry.width - 1, s.geometry.height - 1));  // the screen itself
}

ErrorNumber setWorldWindow(Screen& s, double x1, double y1, double x2, double y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!(x1 < x2) || !(y1 < y2)) return kIllegalFunctionCall;
  s.world_active = true;
  s.world_x1 = x1;
  s.world_y1 = y1;
  s.world_x2 = x2;
  s.world_y2 = y2;
  ++s.version;
  return kNoError;
}

void resetWorldWindow(Screen& s) {
  s.world_active = false;
  ++s.version;
}

void clearViewport(Screen& s) {
  fillRect(s, s.view_x1, s.view_y1, s.view_x2, s.view_y2, storedAttribute(s, s.background));
  const ModeGeometry& g = s.geometry;
  for (int line = 1; line <= g.text_rows; ++line) {
    const int centre_y = (line - 1) * g.font_height + g.font_height / 2;
    if (centre_y < s.view_y1 || centre_y > s.view_y2) continue;
    for (int column = 1; column <= g.text_columns; ++column) {
      const int centre_x = 8 * (column - 1) + 4;
      if (centre_x >= s.view_x1 && centre_x <= s.view_x2)
        s.text[static_cast<size_t>(line - 1) * g.text_columns + (column - 1)] = ' ';
    }
  }
  ++s.version;
}

ErrorNumber drawPoint(Screen& s, double x, double y, int attribute) {
  if (!attributeAccepted(s, attribute)) return kIllegalFunctionCall;
  double px, py;
  toScreen(s, x, y, px, py);
  if (std::isfinite(px) && std::isfinite(py) && std::abs(px) < kFarPixels && std::abs(py) < kFarPixels)
    plot(s, roundPixel(px), roundPixel(py), storedAttribute(s, attribute));
  s.last_x = x;
  s.last_y = y;
  ++s.version;
  return kNoError;
}

ErrorNumber drawLine(Screen& s, double x1, double y1, double x2, double y2, int attribute) {
  if (!attributeAccepted(s, attribute)) return kIllegalFunctionCall;
  drawSegment(s, x1, y1, x2, y2, storedAttribute(s, attribute));
  s.last_x = x2;
  s.last_y = y2;
  ++s.version;
  return kNoError;
}

ErrorNumber drawLineTo(Screen& s, double x, double y, int attribute) {
  return drawLine(s, s.last_x, s.last_y, x, y, attribute);
}

ErrorNumber drawBox(Screen& s, double x1, double y1, double x2, double y2, int attribute) {
  if (!attributeAccepted(s, attribute)) return kIllegalFunctionCall;
  const uint8_t a = storedAttribute(s, attribute);
  drawSegment(s, x1, y1, x2, y1, a);
  drawSegment(s, x2, y1, x2, y2, a);
  drawSegment(s, x2, y2, x1, y2, a);
  drawSegment(s, x1, y2, x1, y1, a);
  s.last_x = x2;
  s.last_y = y2;
  ++s.version;
  return kNoError;
}

ErrorNumber getImage(const Screen& s, int x1, int y1, int x2, int y2, PixelImage& out) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= s.geometry.width || y2 >= s.geometry.height) return kIllegalFunctionCall;
  out.width = x2 - x1 + 1;
  out.height = y2 - y1 + 1;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int row = 0; row < out.height; ++row) {
    const uint8_t* from = s.pixels.data() + static_cast<size_t>(y1 + row) * s.geometry.width + x1;
    std::copy(from, from + out.width, out.pixels.begin() + static_cast<size_t>(row) * out.width);
  }
  return kNoError;
}

ErrorNumber putImage(Screen& s, int x, int y, const PixelImage& image, PutMode mode) {
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return kIllegalFunctionCall;
  if (x < 0 || y < 0 || x + image.width > s.geometry.width || y + image.height > s.geometry.height)
    return kIllegalFunctionCall;
  for (int row = 0; row < image.height; ++row) {
    const uint8_t* from = image.pixels.data() + static_cast<size_t>(row) * image.width;
    uint8_t* to = s.pixels.data() + static_cast<size_t>(y + row) * s.geometry.width + x;
    if (mode == PutMode::kXor) {
      for (int i = 0; i < image.width; ++i) to[i] ^= from[i];
    } else {
      std::copy(from, from + image.width, to);
    }
  }
  ++s.version;
  return kNoError;
}

}  // namespace tavi
