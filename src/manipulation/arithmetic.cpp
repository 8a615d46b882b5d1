#include "manipulation/arithmetic.h"

#include <algorithm>
#include <cmath>

namespace tavi {
namespace {

float sampleValue(const Workspace& ws, int array, int point) {
  return static_cast<float>(ws.sample(array, point));
}

// A header field takes a new value only when it is finite: single-precision overflow is the
// overflow error, and the field keeps what it held.
void assignFinite(float& field, float value, ErrorNumber& error) {
  if (std::isfinite(value))
    field = value;
  else
    error = kOverflow;
}

}  // namespace

PointRange cursorRange(const Workspace& ws) {
  const int last = ws.MaxPoint;
  return {std::clamp<int>(ws.Display.LeftCursor, 0, last),
          std::clamp<int>(ws.Display.RightCursor, 0, last)};
}

void copyArray(Workspace& ws, int s, int d) {
  if (s == d) return;
  std::copy_n(&ws.sample(s, 0), ws.MaxPoint + 1, &ws.sample(d, 0));
  ws.ArrayHeaders[d] = ws.ArrayHeaders[s];
}

float addConstant(Workspace& ws, int s, int d, float constant) {
  const PointRange r = cursorRange(ws);
  if (constant == 0)
    constant = static_cast<float>(ws.Display.TopCursor) - sampleValue(ws, s, r.left);
  copyArray(ws, s, d);
  for (int i = r.left; i <= r.right; ++i)
    ws.sample(d, i) = saturatingStore(sampleValue(ws, s, i) + constant);
  return constant;
}

std::optional<float> scaleArray(Workspace& ws, int s, int d, float constant) {
  const PointRange r = cursorRange(ws);
  if (constant == 0) {
    int highest = ws.sample(s, r.left), lowest = highest;
    for (int i = r.left; i <= r.right; ++i) {
      highest = std::max<int>(highest, ws.sample(s, i));
      lowest = std::min<int>(lowest, ws.sample(s, i));
    }
    if (highest == lowest) return std::nullopt;
    constant = static_cast<float>(ws.Display.TopCursor - ws.Display.BottomCursor) /
               static_cast<float>(highest - lowest);
  }
  copyArray(ws, s, d);
  for (int i = r.left; i <= r.right; ++i)
    ws.sample(d, i) = saturatingStore(sampleValue(ws, s, i) * constant);
  return constant;
}

void subtractArrays(Workspace& ws, int s, int t, int d, float constant) {
  const PointRange r = cursorRange(ws);
  copyArray(ws, s, d);
  for (int i = r.left; i <= r.right; ++i)
    ws.sample(d, i) = saturatingStore(sampleValue(ws, s, i) - constant * sampleValue(ws, t, i));
}

int shiftArray(Workspace& ws, int s, int d) {
  const PointRange r = cursorRange(ws);
  const int shift = r.right - r.left;
  copyArray(ws, s, d);
  const int last = ws.ArrayHeaders[d].lastPoint;
  const auto from = [&](int k) { return ws.sample(s, std::clamp(k + shift, 0, last)); };
  // In the direction that reads each source point before it is overwritten, so that shifting
  // an array into itself reads the source's samples whichever way it moves.
  if (shift >= 0)
    for (int k = 0; k <= last; ++k) ws.sample(d, k) = from(k);
  else
    for (int k = last; k >= 0; --k) ws.sample(d, k) = from(k);
  return shift;
}

ExpandResult expandArray(Workspace& ws, int s, int d) {
  const PointRange r = cursorRange(ws);
  if (s == d) return {ExpandOutcome::kSameArray};
  if (r.left >= r.right) return {ExpandOutcome::kEmptyRange};
  const int sourceLast = ws.ArrayHeaders[s].lastPoint;
  if (sourceLast < 1) return {ExpandOutcome::kOnePoint};

  const float x1 = static_cast<float>(r.left), x2 = static_cast<float>(r.right);
  copyArray(ws, s, d);
  const int last = ws.ArrayHeaders[d].lastPoint;
  if (r.left == 0 && r.right >= last) return {ExpandOutcome::kCopied};

  // The header of d is a copy of that of s: the field of the midpoint between the cursors,
  // the sweep and the scan time of the stretched interval.
  ExpandResult result{ExpandOutcome::kExpanded};
  const float n = static_cast<float>(sourceLast);
  const float step = (x2 - x1) / n;
  const ArrayHeader& from = ws.ArrayHeaders[s];
  ArrayHeader& to = ws.ArrayHeaders[d];
  assignFinite(to.fieldCenter,
               from.fieldCenter - from.fieldSweep / 2 + (x1 + x2) * from.fieldSweep / (2 * n),
               result.error);
  assignFinite(to.fieldSweep, from.fieldSweep * step, result.error);
  assignFinite(to.scanTime, from.scanTime * step, result.error);

  // Output point k reads position x1 + k (x2 - x1) / n, counted in double precision rather than
  // accumulated step by step in single: near the end of a long array a single-precision sum
  // would drift by up to half a unit in the last place each step (a fifth of the step for 10
  // points near 8000), or never move at all (2 points there). So d(0) is s(L) and d(n) is s(R).
  const double span = static_cast<double>(r.right - r.left);
  for (int k = 0; k <= last; ++k) {
    const double pos = r.left + k * span / sourceLast;
    const double whole = std::floor(pos);
    const int i = static_cast<int>(whole);
    const float fraction = static_cast<float>(pos - whole);
    // At a whole-numbered position no later sample is read.
    const float value = fraction == 0
                            ? sampleValue(ws, s, i)
                            : (sampleValue(ws, s, i + 1) - sampleValue(ws, s, i)) * fraction +
                                  sampleValue(ws, s, i);
    ws.sample(d, k) = saturatingStore(value);
  }
  return result;
}

void substituteSample(Workspace& ws, int a, float value) {
  ws.sample(a, cursorRange(ws).right) = saturatingStore(value);
}

}  // namespace tavi
