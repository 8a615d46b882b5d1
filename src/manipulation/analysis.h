#pragma once
// The analytical computations between the display cursors: the straight-baseline correction,
// the scaled running integral, the peaks, and the smoothing filters. No screen and no keyboard
// here: the dialogues around them (manipulation/operations.h) ask and print.
//
// Sums, averages, slopes and factors are singles, each addition rounded to single precision;
// the smoothing sums are 32-bit integers.
#include <array>
#include <cstdint>
#include <vector>

#include "core/workspace.h"
#include "manipulation/arithmetic.h"

namespace tavi {

// ---- Baseline correction ---------------------------------------------------------------------

// The largest end-point count a baseline may take: (R - L) / 2 - 1, which may end in .5.
float endPointBound(const Workspace& ws);

// One pass of the baseline correction of array d with n end points (1 <= n <= endPointBound):
// the averages of the n points that start at the left cursor and of the n that end at the right
// cursor, then the straight line through (L, left) and (R, right) taken off every point from L
// to R, rounded (halves to even). A result beyond the sample range is clamped and noted.
struct BaselineAverages {
  float left;
  float right;
  bool clipped;  // some result lay beyond -32768..32767 and was clamped
};
BaselineAverages baselinePass(Workspace& ws, int d, int n);
// The same pass over a row of samples and a range of its own (left < right).
BaselineAverages baselinePass(int16_t* d, PointRange r, int n);

// The passes go on until both averages, measured before their pass's correction, are below 1
// in magnitude.
bool baselineSettled(const BaselineAverages& a);

// Counts the passes that fail to reduce one of the end averages; after the fourth the operator
// is asked whether to go on. A pass that improves does not reset the count; going on does.
struct ConvergenceWatch {
  float previousLeft = 1e10f;
  float previousRight = 1e10f;
  int count = 0;

  // Takes the averages of a pass; true when the operator must be asked.
  bool stalled(const BaselineAverages& a);
  void goOn() { count = 0; }
};

// ---- Integration -----------------------------------------------------------------------------

// The running sums of s from L to R, scaled so that their span (highest minus lowest, both
// starting at s(L)) maps onto 32767 counts, written into d from L to R and starting at 0 there.
// Returns the factor, the running-sum units of one count: (highest - lowest) / 32767. A factor
// of 0 (every sample after L is 0) leaves d as it was. s may equal d.
float integrateArray(Workspace& ws, int s, int d);
// The same over rows of samples and a range of their own (left <= right).
float integrateSamples(const int16_t* s, int16_t* d, PointRange r);

// ---- The double integral ---------------------------------------------------------------------

// One count of the second integral stands for f1 * f2 counts x points^2, so the integral is
// f1 * f2 * d(R), times the square of the field step (sweep / lastPoint) where the header has a
// sweep: the form that compares across spectra and with a standard.
struct DoubleIntegralValue {
  float value;
  bool inGauss;  // counts x G^2; otherwise counts x point^2
};
DoubleIntegralValue doubleIntegralValue(const ArrayHeader& h, float f1, float f2,
                                        int16_t atRight);

// The double integral of a row of samples over r with n end points, without a screen: on a
// copy of the row, the baseline correction, the first integral, the baseline correction again
// and the second integral, exactly as the operation runs them. Where the operation would ask
// whether to go on with a baseline that does not settle, this stops as if answered N.
struct DoubleIntegral {
  bool settled = false;  // false: a baseline did not settle, and nothing below holds
  float f1 = 0;
  float f2 = 0;
  DoubleIntegralValue integral{0, false};
};
DoubleIntegral doubleIntegralOf(std::vector<int16_t> samples, const ArrayHeader& h, PointRange r,
                                int n);

// ---- Peaks -----------------------------------------------------------------------------------

// The largest and smallest sample of a between the cursors and their first positions.
struct Peaks {
  int16_t maximum;
  int maximumAt;
  int16_t minimum;
  int minimumAt;
};
Peaks findPeaks(const Workspace& ws, int a);

// The cursors onto the peaks: the top one at the maximum (ViewTop when above it), the bottom one
// at the minimum (ViewBottom when below it), the left and right ones at the two positions in
// order. True when any cursor moved.
bool moveCursorsToPeaks(Workspace& ws, const Peaks& peaks);

// ---- Smoothing -------------------------------------------------------------------------------

inline constexpr int kLongestHalfWidth = 12;  // 25 points

// The integer weights of one smoothing window, w[0] at the centre out to w[h] at either end,
// and their sum over the whole window, the normaliser.
struct SmoothingRow {
  std::array<int32_t, kLongestHalfWidth + 1> weights{};
  int32_t normaliser = 0;
};

// The row for half-width h (1 to 12). Three points weigh 1-2-1. From five points on, the
// quadratic (equally cubic) least-squares smoothing integers of Savitzky and Golay, from their
// closed form for a window of 2h + 1 points: w(j) = 3h^2 + 3h - 1 - 5j^2 over the normaliser
// (2h - 1)(2h + 1)(2h + 3) / 3, both reduced by their common divisor as the published table has
// them (17, 12, -3 over 35 for five points).
constexpr SmoothingRow smoothingRow(int h);

// The window of a typed answer: rounded (halves to even), an even count one less.
int smoothingWindow(float answer);

// Smooths array d in place between the cursors with a window of n points (3, 5, ..., 25): for k
// from L + h to R - h in increasing order, d(k) becomes the weighted sum of d(k - h)..d(k + h)
// over the normaliser, rounded (halves to even) and saturated; the points left of k already
// hold their smoothed values. Points within h of either cursor and outside them keep theirs; a
// range shorter than the window changes nothing.
void smoothArray(Workspace& ws, int d, int n);

// ---- The weight rows, from their closed form -------------------------------------------------

constexpr int32_t greatestCommonDivisor(int32_t a, int32_t b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const int32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

constexpr SmoothingRow smoothingRow(int h) {
  SmoothingRow row;
  if (h == 1) {
    row.weights[0] = 2;
    row.weights[1] = 1;
    row.normaliser = 4;
    return row;
  }
  const int32_t centre = 3 * h * h + 3 * h - 1;
  int32_t divisor = (2 * h - 1) * (2 * h + 1) * (2 * h + 3) / 3;
  for (int j = 0; j <= h; ++j) {
    row.weights[j] = centre - 5 * j * j;
    divisor = greatestCommonDivisor(divisor, row.weights[j]);
  }
  row.normaliser = (2 * h - 1) * (2 * h + 1) * (2 * h + 3) / 3 / divisor;
  for (int j = 0; j <= h; ++j) row.weights[j] /= divisor;
  return row;
}

}  // namespace tavi
