#pragma once
// Array arithmetic between the display cursors: the pieces every manipulation shares (the
// saturating store, the copy step, the cursor range) and the computations of vertical offset,
// scaling, spectral subtraction, shift, expansion, keyboard substitution and moving. No screen
// and no keyboard here: the operations' dialogues (manipulation/operations.h) ask and print.
//
// Working precision is single: samples, constants and intermediate values are floats.
#include <cfloat>
#include <cstdint>
#include <optional>

#include "core/workspace.h"
#include "platform/errors.h"

namespace tavi {

// The points an operation covers: LeftCursor to RightCursor inclusive. The cursors always lie
// within the arrays; the range is kept inside 0..MaxPoint all the same, so that no operation
// can reach past an array whatever the cursors hold. Left may exceed right.
struct PointRange {
  int left;
  int right;
};
PointRange cursorRange(const Workspace& ws);

// A computed value as a sample: beyond 32767 it is 32767, below -32768 it is -32768 (infinite
// values too), then rounded to the nearest integer, halves to even.
inline int16_t saturatingStore(float value) {
  if (value > 32767.0f) return 32767;
  // Written so that a NaN, which finite operands never give, stores as a bound, not as garbage.
  if (!(value >= -32768.0f)) return -32768;
  // Adding and taking away 1.5 x 2^23 leaves a value of this size rounded to a whole number by
  // the default rounding, halves to even, without a call into the maths library. It needs
  // floats computed as floats.
  static_assert(FLT_EVAL_METHOD == 0);
  constexpr float kRounder = 12582912.0f;
  return static_cast<int16_t>((value + kRounder) - kRounder);
}

// Array s into array d, every point 0..MaxPoint, then the whole header of s over that of d.
// Nothing happens when s equals d.
void copyArray(Workspace& ws, int s, int d);

// d = s + K between the cursors, after copy(s, d). A constant of 0 becomes TopCursor - s(L), so
// that the sample at the left cursor lands on the top cursor. Returns the constant added.
float addConstant(Workspace& ws, int s, int d, float constant);

// d = s * K between the cursors, after copy(s, d). A constant of 0 becomes
// (TopCursor - BottomCursor) / (max - min) of s between the cursors; when s is flat there
// (max = min) there is no such factor: nothing is done and the result is empty. Returns the
// factor used.
std::optional<float> scaleArray(Workspace& ws, int s, int d, float constant);

// d = s - K * t between the cursors. The copy runs first, so with d equal to t (and s not) the
// second operand read at each point is the source's sample.
void subtractArrays(Workspace& ws, int s, int t, int d, float constant);

// copy(s, d), then d(k) = s(k + S) for every point of d, the index kept within 0..n(d), with
// S = RightCursor - LeftCursor. Returns S.
int shiftArray(Workspace& ws, int s, int d);

enum class ExpandOutcome {
  kExpanded,    // the cursor range stretched over the whole of d
  kCopied,      // the cursors span the whole array: d is a plain copy of s
  kSameArray,   // s equals d: refused, nothing changed
  kEmptyRange,  // the left cursor is not left of the right one: refused, nothing changed
  kOnePoint,    // s holds one point: refused, nothing changed
};
struct ExpandResult {
  ExpandOutcome outcome;
  ErrorNumber error = kNoError;  // overflow of a header field, which then keeps its copied value
};
// Stretches points L..R of s over points 0..n(d) of d by linear interpolation, and sets the
// field centre, sweep and scan time of d for the stretched interval.
ExpandResult expandArray(Workspace& ws, int s, int d);

// The sample at the right cursor of array a takes the value, rounded (halves to even).
void substituteSample(Workspace& ws, int a, float value);

}  // namespace tavi
