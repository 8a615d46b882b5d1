#include "manipulation/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "manipulation/arithmetic.h"

namespace tavi {
namespace {

float sampleValue(const Workspace& ws, int array, int point) {
  return static_cast<float>(ws.sample(array, point));
}

// ---- The smoothing kernel ----
// The filter runs in place, so each point waits for the one before it: the only work on that
// path is one product, one sum and the rounded division. With the row fixed at compile time the
// division by the normaliser becomes a multiplication, and the rounding stays exact.

// The largest |sum| a row can give over 16-bit samples.
constexpr int64_t largestSum(const SmoothingRow& row, int h) {
  const auto magnitude = [](int64_t w) { return w < 0 ? -w : w; };
  int64_t weight = magnitude(row.weights[0]);
  for (int j = 1; j <= h; ++j) weight += 2 * magnitude(row.weights[j]);
  return weight * 32768;
}

// sum / H rounded to the nearest integer, halves to even, then kept within the sample range;
// the same as the division in floating point at full precision (an odd H has no halves).
template <int h>
int32_t roundedSample(int32_t sum) {
  constexpr SmoothingRow row = smoothingRow(h);
  constexpr int32_t kH = row.normaliser;
  int32_t q;
  if constexpr (kH % 2 == 0) {
    // Floor division and remainder, then a half goes to the even neighbour.
    q = sum / kH;
    int32_t r = sum % kH;
    if (r < 0) {
      r += kH;
      --q;
    }
    q += (2 * r > kH) | ((2 * r == kH) & (q & 1));
  } else {
    // round(sum / H) = floor((2 sum + H) / 2H), made non-negative by a bias of whole H's so that
    // the division by the constant is an unsigned multiplication.
    constexpr int64_t kBias = (largestSum(row, h) / kH + 1) * kH;
    static_assert(2 * (largestSum(row, h) + kBias) + kH <= std::numeric_limits<uint32_t>::max());
    const uint32_t x = static_cast<uint32_t>(2 * (sum + static_cast<int32_t>(kBias)) + kH);
    q = static_cast<int32_t>(x / static_cast<uint32_t>(2 * kH)) - static_cast<int32_t>(kBias / kH);
  }
  return std::clamp(q, -32768, 32767);
}

template <int h>
void smoothWithRow(int16_t* d, int first, int last) {
  constexpr SmoothingRow row = smoothingRow(h);
  static_assert(largestSum(row, h) <= std::numeric_limits<int32_t>::max());
  int32_t previous = d[first - 1];  // the smoothed neighbour on the left, kept at hand
  for (int k = first; k <= last; ++k) {
    int32_t sum = row.weights[0] * d[k] + row.weights[1] * (previous + d[k + 1]);
    for (int j = 2; j <= h; ++j) sum += row.weights[j] * (d[k - j] + d[k + j]);
    previous = roundedSample<h>(sum);
    d[k] = static_cast<int16_t>(previous);
  }
}

using SmoothingKernel = void (*)(int16_t*, int, int);

template <int... h>
constexpr std::array<SmoothingKernel, sizeof...(h)> kernels(std::integer_sequence<int, h...>) {
  return {smoothWithRow<h + 1>...};
}
// By half-width, 1 to 12.
constexpr auto kKernels = kernels(std::make_integer_sequence<int, kLongestHalfWidth>{});

}  // namespace

// ---- Baseline correction ----

float endPointBound(const Workspace& ws) {
  const PointRange r = cursorRange(ws);
  return static_cast<float>(r.right - r.left) / 2 - 1;
}

BaselineAverages baselinePass(Workspace& ws, int d, int n) {
  const PointRange r = cursorRange(ws);
  float leftSum = 0, rightSum = 0;
  for (int i = r.left; i <= r.left + n - 1; ++i) leftSum += sampleValue(ws, d, i);
  for (int i = r.right - n + 1; i <= r.right; ++i) rightSum += sampleValue(ws, d, i);
  BaselineAverages a{leftSum / static_cast<float>(n), rightSum / static_cast<float>(n), false};
  const float slope = (a.right - a.left) / static_cast<float>(r.right - r.left);
  for (int f = r.left; f <= r.right; ++f) {
    const float corrected = sampleValue(ws, d, f) - a.left - static_cast<float>(f - r.left) * slope;
    if (corrected > 32767.0f || corrected < -32768.0f) a.clipped = true;
    ws.sample(d, f) = saturatingStore(corrected);
  }
  return a;
}

bool baselineSettled(const BaselineAverages& a) {
  return std::fabs(a.left) < 1 && std::fabs(a.right) < 1;
}

bool ConvergenceWatch::stalled(const BaselineAverages& a) {
  if (std::fabs(a.left) >= std::fabs(previousLeft) ||
      std::fabs(a.right) >= std::fabs(previousRight))
    ++count;
  previousLeft = a.left;
  previousRight = a.right;
  return count > 3;
}

// ---- Integration ----

float integrateArray(Workspace& ws, int s, int d) {
  const PointRange r = cursorRange(ws);
  const int length = r.right - r.left + 1;
  // The running sums, for this operation only.
  std::vector<float> sums(static_cast<size_t>(std::max(length, 0)));
  float sum = 0;
  float highest = sampleValue(ws, s, r.left), lowest = highest;
  for (int j = 0; j < length; ++j) {
    sum += sampleValue(ws, s, r.left + j);
    sums[j] = sum;
    highest = std::max(highest, sum);
    lowest = std::min(lowest, sum);
  }
  const float factor = (highest - lowest) / 32767;
  if (factor != 0)
    for (int j = 0; j < length; ++j)
      ws.sample(d, r.left + j) = saturatingStore((sums[j] - sums[0]) / factor);
  return factor;
}

// ---- Peaks ----

Peaks findPeaks(const Workspace& ws, int a) {
  const PointRange r = cursorRange(ws);
  Peaks peaks{ws.sample(a, r.left), r.left, ws.sample(a, r.left), r.left};
  for (int i = r.left; i <= r.right; ++i) {
    const int16_t v = ws.sample(a, i);
    if (v > peaks.maximum) {
      peaks.maximum = v;
      peaks.maximumAt = i;
    }
    if (v < peaks.minimum) {
      peaks.minimum = v;
      peaks.minimumAt = i;
    }
  }
  return peaks;
}

bool moveCursorsToPeaks(Workspace& ws, const Peaks& peaks) {
  DisplaySettings& view = ws.Display;
  const DisplaySettings before = view;
  // The view's edges are sample values or cursor positions: within 16 bits.
  view.TopCursor = peaks.maximum > view.ViewTop ? saturatingStore(view.ViewTop) : peaks.maximum;
  view.BottomCursor =
      peaks.minimum < view.ViewBottom ? saturatingStore(view.ViewBottom) : peaks.minimum;
  view.LeftCursor = static_cast<int16_t>(std::min(peaks.maximumAt, peaks.minimumAt));
  view.RightCursor = static_cast<int16_t>(std::max(peaks.maximumAt, peaks.minimumAt));
  return view.TopCursor != before.TopCursor || view.BottomCursor != before.BottomCursor ||
         view.LeftCursor != before.LeftCursor || view.RightCursor != before.RightCursor;
}

// ---- Smoothing ----

int smoothingWindow(float answer) {
  const int n = static_cast<int>(std::nearbyint(answer));
  return n % 2 == 0 ? n - 1 : n;
}

void smoothArray(Workspace& ws, int d, int n) {
  const int h = (n - 1) / 2;
  if (h < 1 || h > kLongestHalfWidth) return;
  const PointRange r = cursorRange(ws);
  const int first = r.left + h, last = r.right - h;
  if (first > last) return;
  kKernels[h - 1](&ws.sample(d, 0), first, last);
}

}  // namespace tavi
