#include "manipulation/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "manipulation/arithmetic.h"

namespace tavi {
namespace {

// ---- The smoothing kernel ----
// The filter runs in place, so each point waits for the one before it. Everything that does not
// depend on that neighbour is summed first; what is left on the path from one point to the next
// is one product, one sum, the rounded division and the clamp. With the row fixed at compile
// time the division by the normaliser becomes a multiplication, and the rounding stays exact:
// the same as the division in floating point at full precision.

// The largest |sum| a row can give over 16-bit samples.
constexpr int64_t largestSum(const SmoothingRow& row, int h) {
  const auto magnitude = [](int64_t w) { return w < 0 ? -w : w; };
  int64_t weight = magnitude(row.weights[0]);
  for (int j = 1; j <= h; ++j) weight += 2 * magnitude(row.weights[j]);
  return weight * 32768;
}

// The weighted sum of a window but for its left neighbour's term.
template <int h>
int32_t sumBesideLeftNeighbour(const int16_t* d, int k) {
  constexpr SmoothingRow row = smoothingRow(h);
  int32_t sum = row.weights[0] * d[k] + row.weights[1] * d[k + 1];
  for (int j = 2; j <= h; ++j) sum += row.weights[j] * (d[k - j] + d[k + j]);
  return sum;
}

// Three points, normaliser 4: the sum's floor quarter, a remainder of a half going to the even
// neighbour, then the clamp.
void smoothOneTwoOne(int16_t* d, int first, int last) {
  static_assert(smoothingRow(1).normaliser == 4 && smoothingRow(1).weights[1] == 1);
  int32_t previous = d[first - 1];  // the smoothed neighbour on the left, kept at hand
  for (int k = first; k <= last; ++k) {
    const int32_t sum = sumBesideLeftNeighbour<1>(d, k) + previous;
    int32_t q = sum >> 2;  // floor
    const int32_t r = sum & 3;
    q += (r > 2) | ((r == 2) & (q & 1));
    previous = std::clamp(q, -32768, 32767);
    d[k] = static_cast<int16_t>(previous);
  }
}

// Five points and more: odd normalisers H, so no sum lies half-way and round(sum / H) is
// floor((2 sum + H) / 2H). A bias of Q whole H's keeps that numerator positive, so the division
// is an unsigned multiplication; the neighbour is carried with its bias (y + Q), which folds the
// bias of its term into the constant.
template <int h>
void smoothQuadratic(int16_t* d, int first, int last) {
  constexpr SmoothingRow row = smoothingRow(h);
  constexpr int64_t kH = row.normaliser, kW1 = row.weights[1];
  static_assert(kH % 2 == 1);
  static_assert(largestSum(row, h) <= std::numeric_limits<int32_t>::max());
  constexpr int64_t kQ = largestSum(row, h) / kH + 1;
  static_assert(2 * (largestSum(row, h) + kQ * kH) + kH <= std::numeric_limits<uint32_t>::max());
  constexpr int64_t kConstant = 2 * kQ * kH + kH - 2 * kW1 * kQ;
  static_assert(kConstant >= 0 && kConstant <= std::numeric_limits<uint32_t>::max());
  constexpr uint32_t kLowest = kQ - 32768, kHighest = kQ + 32767;  // the sample range, biased

  uint32_t previous = static_cast<uint32_t>(d[first - 1] + kQ);
  for (int k = first; k <= last; ++k) {
    // Unsigned arithmetic wraps, and the true numerator lies within 0..2^32 - 1.
    const uint32_t numerator = 2u * static_cast<uint32_t>(sumBesideLeftNeighbour<h>(d, k)) +
                               static_cast<uint32_t>(kConstant) +
                               static_cast<uint32_t>(2 * kW1) * previous;
    previous = std::clamp(numerator / static_cast<uint32_t>(2 * kH), kLowest, kHighest);
    d[k] = static_cast<int16_t>(static_cast<int32_t>(previous) - static_cast<int32_t>(kQ));
  }
}

using SmoothingKernel = void (*)(int16_t*, int, int);

template <int... h>
constexpr std::array<SmoothingKernel, sizeof...(h) + 1> kernels(std::integer_sequence<int, h...>) {
  return {smoothOneTwoOne, smoothQuadratic<h + 2>...};
}
// By half-width, 1 to 12.
constexpr auto kKernels = kernels(std::make_integer_sequence<int, kLongestHalfWidth - 1>{});

}  // namespace

// ---- Baseline correction ----

float endPointBound(const Workspace& ws) {
  const PointRange r = cursorRange(ws);
  return static_cast<float>(r.right - r.left) / 2 - 1;
}

BaselineAverages baselinePass(Workspace& ws, int d, int n) {
  return baselinePass(&ws.sample(d, 0), cursorRange(ws), n);
}

BaselineAverages baselinePass(int16_t* d, PointRange r, int n) {
  float leftSum = 0, rightSum = 0;
  for (int i = r.left; i <= r.left + n - 1; ++i) leftSum += static_cast<float>(d[i]);
  for (int i = r.right - n + 1; i <= r.right; ++i) rightSum += static_cast<float>(d[i]);
  BaselineAverages a{leftSum / static_cast<float>(n), rightSum / static_cast<float>(n), false};
  const float slope = (a.right - a.left) / static_cast<float>(r.right - r.left);
  for (int f = r.left; f <= r.right; ++f) {
    const float corrected = static_cast<float>(d[f]) - a.left - static_cast<float>(f - r.left) * slope;
    if (corrected > 32767.0f || corrected < -32768.0f) a.clipped = true;
    d[f] = saturatingStore(corrected);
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
  return integrateSamples(&ws.sample(s, 0), &ws.sample(d, 0), cursorRange(ws));
}

float integrateSamples(const int16_t* s, int16_t* d, PointRange r) {
  const int length = r.right - r.left + 1;
  // The running sums, for this operation only.
  std::vector<float> sums(static_cast<size_t>(std::max(length, 0)));
  float sum = 0;
  float highest = static_cast<float>(s[r.left]), lowest = highest;
  for (int j = 0; j < length; ++j) {
    sum += static_cast<float>(s[r.left + j]);
    sums[j] = sum;
    highest = std::max(highest, sum);
    lowest = std::min(lowest, sum);
  }
  const float factor = (highest - lowest) / 32767;
  if (factor != 0)
    for (int j = 0; j < length; ++j) d[r.left + j] = saturatingStore((sums[j] - sums[0]) / factor);
  return factor;
}

// ---- The double integral ----

DoubleIntegralValue doubleIntegralValue(const ArrayHeader& h, float f1, float f2,
                                        int16_t atRight) {
  const float integral = f1 * f2 * static_cast<float>(atRight);
  if (h.fieldSweep != 0 && h.lastPoint > 0) {
    const float fieldStep = h.fieldSweep / static_cast<float>(h.lastPoint);  // gauss a point
    return {integral * fieldStep * fieldStep, true};
  }
  return {integral, false};
}

namespace {

// The passes of the baseline correction until they settle; false where the operator would be
// asked whether to go on.
bool settleBaseline(int16_t* d, PointRange r, int n) {
  ConvergenceWatch watch;
  for (;;) {
    const BaselineAverages a = baselinePass(d, r, n);
    if (watch.stalled(a)) return false;
    if (baselineSettled(a)) return true;
  }
}

}  // namespace

DoubleIntegral doubleIntegralOf(std::vector<int16_t> samples, const ArrayHeader& h, PointRange r,
                                int n) {
  DoubleIntegral result;
  int16_t* d = samples.data();
  if (!settleBaseline(d, r, n)) return result;
  result.f1 = integrateSamples(d, d, r);
  if (!settleBaseline(d, r, n)) return result;
  result.f2 = integrateSamples(d, d, r);
  result.settled = true;
  result.integral = doubleIntegralValue(h, result.f1, result.f2, d[r.right]);
  return result;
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
