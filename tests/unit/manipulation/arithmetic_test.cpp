// Array arithmetic: the saturating store, the copy step, offset, scale, subtraction, shift,
// expansion and keyboard substitution, computed directly and through their dialogues.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "manipulation/arithmetic.h"
#include "manipulation/operations.h"
#include "rigs/e2e_support.h"
#include "rigs/manipulation_fixture.h"

namespace tavi {
namespace {

void fillWith(Workspace& ws, int k, int16_t value) {
  for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(k, i) = value;
}

void ramp(Workspace& ws, int k, int slope, int offset) {
  for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(k, i) = static_cast<int16_t>(i * slope + offset);
}

// A header that differs from the start-up one in every kind of field.
void markHeader(ArrayHeader& h, const char* comment, const char* file) {
  h.comment = comment;
  h.fileName = file;
  h.cavity = "TE102";
  h.fieldCenter = 3400;
  h.fieldSweep = 100;
  h.scanTime = 200;
  h.frequency = 9.5f;
}

bool sameHeader(const ArrayHeader& a, const ArrayHeader& b) {
  return a.lastPoint == b.lastPoint && a.user.text() == b.user.text() &&
         a.comment.text() == b.comment.text() && a.fileName.text() == b.fileName.text() &&
         a.cavity.text() == b.cavity.text() && a.fieldCenter == b.fieldCenter &&
         a.fieldSweep == b.fieldSweep && a.scanTime == b.scanTime && a.frequency == b.frequency;
}

TEST(SaturatingStore, ClampsThenRoundsHalvesToEven) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int16_t stored;
  } cases[] = {
      {40000, 32767},      {-40000, -32768}, {2.5f, 2},         {3.5f, 4},
      {-2.5f, -2},         {0.5f, 0},        {32767.4f, 32767}, {32767.6f, 32767},
      {-32768.6f, -32768}, {inf, 32767},     {-inf, -32768},    {32766.5f, 32766},
      {-32767.5f, -32768}, {1.4999999f, 1},  {-0.5f, 0},        {7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(saturatingStore(c.value), c.stored) << c.value;
}

// s(i) + K of 40000, -40000, 2.5 and 3.5 at every point of the range.
TEST(VerticalOffset, StoresTheSumSaturated) {
  const struct {
    int16_t source;
    float constant;
    int16_t stored;
  } cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {2, 0.5f, 2}, {3, 0.5f, 4}};
  for (const auto& c : cases) {
    ManipulationFixture f;
    fillWith(f.ws, 0, c.source);
    EXPECT_EQ(addConstant(f.ws, 0, 1, c.constant), c.constant);
    EXPECT_EQ(f.samples(1, 0, 999), std::vector<int16_t>(1000, c.stored)) << c.source;
  }
}

// K = 0 puts the sample at the left cursor on the top cursor; d keeps the source outside.
TEST(VerticalOffset, ZeroTakesTheTopCursorAndTheDialogueSaysSo) {
  ManipulationFixture f("line 0\nline 1\nline 0\n");
  ramp(f.ws, 0, 1, -500);
  fillWith(f.ws, 1, 7);
  markHeader(f.ws.ArrayHeaders[0], "ramp", "RAMP");
  f.cursors(200, 300);
  f.ws.Display.TopCursor = 1000;
  f.run(verticalOffset);
  EXPECT_EQ(f.ws.sample(1, 200), 1000);
  EXPECT_EQ(f.ws.sample(1, 300), 1100);
  EXPECT_EQ(f.ws.sample(1, 199), -301);
  EXPECT_EQ(f.ws.sample(1, 301), -199);
  EXPECT_EQ(f.ws.Session.CurrentArray, 1);
  EXPECT_EQ(f.ws.ArrayHeaders[1].fileName.text(), "RAMP    ");
  EXPECT_EQ(f.t.row(1), "Add or subtract a constant from an array.");
  EXPECT_EQ(f.t.row(4), "Enter the constant, or enter 0 to add value of top cursor? 0");
  EXPECT_EQ(f.t.row(5), " 1300  added to array  0  and stored in array  1 .");
}

TEST(ScaleByConstant, TypedOrFromTheCursors) {
  const struct {
    const char* answer;
    bool flat;         // the source is flat between the cursors
    const char* line;  // the line after the constant's
    float factor;      // 0: array 1 keeps what it held
  } cases[] = {
      {"", false, "Array  0  multiplied by  20  and placed in array  1", 20},
      {"0", false, "Array  0  multiplied by  20  and placed in array  1", 20},
      {"-2", false, "Array  0  multiplied by -2  and placed in array  1", -2},
      {"", true, "Array  0  is flat between the cursors: no factor from the cursors.", 0},
  };
  for (const auto& c : cases) {
    ManipulationFixture f(std::string("line 0\nline 1\nline ") + c.answer + "\n");
    // Between the cursors 100..600 the source spans -50..50; outside it reaches 300.
    for (int i = 0; i <= 999; ++i)
      f.ws.sample(0, i) = static_cast<int16_t>(i < 100 || i > 600 ? 300
                                               : c.flat           ? 9
                                                                  : i % 101 - 50);
    fillWith(f.ws, 1, 7);
    markHeader(f.ws.ArrayHeaders[1], "kept", "KEPT");
    f.cursors(100, 600);
    f.ws.Display.TopCursor = 1000;
    f.ws.Display.BottomCursor = -1000;
    f.run(scaleByConstant);
    if (c.factor == 0) {
      // Two lines: the last line end scrolled the window by one.
      EXPECT_EQ(f.t.row(4), c.line);
      EXPECT_EQ(f.t.row(5), "Array  1  is unchanged.");
      EXPECT_EQ(f.samples(1, 0, 999), std::vector<int16_t>(1000, 7));
      EXPECT_EQ(f.ws.ArrayHeaders[1].comment.text().substr(0, 4), "kept");
      continue;
    }
    EXPECT_EQ(f.t.row(5), c.line) << c.answer;
    for (int i : {100, 150, 600}) EXPECT_EQ(f.ws.sample(1, i), f.ws.sample(0, i) * c.factor) << i;
    EXPECT_EQ(f.ws.sample(1, 99), 300);  // outside the cursors: the copied source
  }
}

TEST(CopyStep, BringsTheHeaderOnlyFromAnotherArray) {
  for (const int d : {1, 0}) {
    ManipulationFixture f;
    ramp(f.ws, 0, 2, -1000);
    markHeader(f.ws.ArrayHeaders[0], "source", "SRC");
    f.ws.ArrayHeaders[0].lastPoint = 499;
    markHeader(f.ws.ArrayHeaders[1], "destination", "DST");
    const ArrayHeader source = f.ws.ArrayHeaders[0];
    const std::vector<int16_t> samples = f.samples(0, 0, 999);
    copyArray(f.ws, 0, d);
    EXPECT_EQ(f.samples(d, 0, 999), samples);
    EXPECT_TRUE(sameHeader(f.ws.ArrayHeaders[d], source)) << d;
    EXPECT_TRUE(sameHeader(f.ws.ArrayHeaders[0], source)) << d;
  }
}

TEST(MoveData, CopiesAndSays) {
  ManipulationFixture f("line 2\nline 5\n");
  ramp(f.ws, 2, 1, 0);
  markHeader(f.ws.ArrayHeaders[2], "moved", "MOVED");
  f.run(moveData);
  EXPECT_EQ(f.samples(5, 0, 999), f.samples(2, 0, 999));
  EXPECT_EQ(f.ws.ArrayHeaders[5].fileName.text(), "MOVED   ");
  EXPECT_EQ(f.ws.Session.CurrentArray, 5);
  EXPECT_EQ(f.t.row(1), "Move an array");
  EXPECT_EQ(f.t.row(4), "Array  2  moved to Array  5 .");
}

TEST(SpectralSubtraction, DestinationTakesSourceMinusConstantTimesSecond) {
  const struct {
    int s, t, d;
    float constant;
    int16_t expected;  // at every point between the cursors
  } cases[] = {
      {1, 2, 3, 0.25f, 90},  // 100 - 0.25 * 40
      {1, 2, 2, 0.5f, 50},   // d = t: the copy comes first, so the second operand is 100 too
      {1, 2, 1, 2, 20},      // in place
      {1, 2, 3, -1e30f, 32767},
  };
  for (const auto& c : cases) {
    ManipulationFixture f;
    fillWith(f.ws, 1, 100);
    fillWith(f.ws, 2, 40);
    f.cursors(10, 20);
    subtractArrays(f.ws, c.s, c.t, c.d, c.constant);
    EXPECT_EQ(f.ws.sample(c.d, 10), c.expected) << c.constant;
    EXPECT_EQ(f.ws.sample(c.d, 20), c.expected) << c.constant;
    EXPECT_EQ(f.ws.sample(c.d, 21), c.d == 2 && c.s != 2 ? 100 : f.ws.sample(c.s, 21));
  }
}

// Any key other than Enter at the confirmation asks everything again from the first line.
TEST(SpectralSubtraction, DialogueRestartsOnAnotherKey) {
  ManipulationFixture f(
      "line 1\nline 2\nline 3\nline .5\nkeys Down\ndump\n"
      "line 1\nline 2\nline 3\nline .25\nkeys Enter\n");
  fillWith(f.ws, 1, 100);
  fillWith(f.ws, 2, 40);
  f.run(spectralSubtraction);
  const auto dumps = splitDumps(f.t.dumps.str());
  ASSERT_EQ(dumps.size(), 1u);
  // Asked again: the explanation and the source question after the refused confirmation.
  EXPECT_EQ(dumps[0][0], "Subtraction will occur as follows:");
  EXPECT_EQ(dumps[0][1], "Array ( 3 ) = Array( 1 ) - (Array( 2 ) *  .5 )");
  EXPECT_EQ(dumps[0][2], "Hit RETURN key for OK, any other key to abort");
  EXPECT_EQ(dumps[0][3], "Spectral subtraction occurs as follows:");
  EXPECT_EQ(dumps[0][4], "(SOURCE array) - ((SECOND array) * CONSTANT)");
  EXPECT_EQ(dumps[0][5], "Input the source array number (0 - 31 ) ?");
  EXPECT_EQ(f.ws.sample(3, 500), 90);
  EXPECT_EQ(f.ws.Session.CurrentArray, 3);
  EXPECT_EQ(f.t.row(2), "Array ( 3 ) = Array( 1 ) - (Array( 2 ) *  .25 )");
  EXPECT_EQ(f.t.row(4), " 25 % of Array  2  subtracted from Array  1");
  EXPECT_EQ(f.t.row(5), "and saved in Array  3 .");
}

// K x 100 beyond the single range is the overflow error: reported, its line left out, and the
// operation goes on to its last line.
TEST(SpectralSubtraction, PercentageOverflowIsReportedAndSkipped) {
  ManipulationFixture f("line 1\nline 2\nline 3\nline 1E37\nkeys Enter\nkeys Enter\n");
  fillWith(f.ws, 1, 100);
  fillWith(f.ws, 2, 40);
  f.run(spectralSubtraction);
  EXPECT_EQ(f.ws.sample(3, 0), -32768);
  EXPECT_TRUE(f.shows("Error  6")) << f.screenText();
  EXPECT_FALSE(f.shows("% of Array")) << f.screenText();
  EXPECT_EQ(f.t.row(4), " Hit ENTER to continue.");
  EXPECT_EQ(f.t.row(5), "and saved in Array  3 .");
}

TEST(Shift, MovesTowardsLowerIndicesAndRepeatsTheEnd) {
  // 1024 points; the cursors at 100 and 150, or the other way round; into another array or
  // into the source itself, which must give the same.
  const struct {
    int d, left, right;
  } cases[] = {{1, 100, 150}, {0, 100, 150}, {1, 150, 100}, {0, 150, 100}};
  for (const auto& c : cases) {
    ManipulationFixture f("", 1023);
    ramp(f.ws, 0, 3, -1500);
    const std::vector<int16_t> source = f.samples(0, 0, 1023);
    f.cursors(c.left, c.right);
    const int shift = shiftArray(f.ws, 0, c.d);
    EXPECT_EQ(shift, c.right - c.left);
    for (int k = 0; k <= 1023; ++k) {
      const int from = std::clamp(k + shift, 0, 1023);
      ASSERT_EQ(f.ws.sample(c.d, k), source[from])
          << "d " << c.d << " shift " << shift << " at " << k;
    }
  }
}

TEST(Shift, DialogueTitleAndCompletion) {
  ManipulationFixture f("line 0\nline 1\n", 1023);
  ramp(f.ws, 0, 3, -1500);
  f.cursors(100, 150);
  f.run(shiftSpectrum);
  EXPECT_EQ(f.ws.sample(1, 0), f.ws.sample(0, 50));
  EXPECT_EQ(f.ws.sample(1, 973), f.ws.sample(0, 1023));
  EXPECT_EQ(f.ws.sample(1, 974), f.ws.sample(0, 1023));
  EXPECT_EQ(f.t.row(1), "Shift spectrum from position  100  to  150");
  EXPECT_EQ(f.t.row(4), "Array  0  shifted  50  units and stored in Array  1 .");
}

TEST(Expand, StretchesTheRangeAndItsFieldAxis) {
  ManipulationFixture f("", 1023);
  ramp(f.ws, 0, 1, 0);
  markHeader(f.ws.ArrayHeaders[0], "wide", "WIDE");
  f.cursors(256, 767);
  const ExpandResult result = expandArray(f.ws, 0, 1);
  EXPECT_EQ(result.outcome, ExpandOutcome::kExpanded);
  EXPECT_EQ(result.error, kNoError);
  const float step = 511.0f / 1023.0f;
  const ArrayHeader& h = f.ws.ArrayHeaders[1];
  EXPECT_EQ(h.fieldCenter, 3400.0f);  // 3400 - 50 + 1023 * 100 / 2046
  EXPECT_EQ(h.fieldSweep, 100.0f * step);
  EXPECT_EQ(h.scanTime, 200.0f * step);
  EXPECT_EQ(h.frequency, 9.5f);
  EXPECT_EQ(h.comment.text().substr(0, 4), "wide");
  // Interpolated between neighbours: the ramp's values at the stretched positions, from the
  // sample at the left cursor to the one at the right.
  EXPECT_EQ(f.ws.sample(1, 0), 256);
  EXPECT_EQ(f.ws.sample(1, 1023), 767);
  for (int k = 0; k <= 1023; ++k)
    ASSERT_NEAR(f.ws.sample(1, k), 256 + k * 511.0 / 1023.0, 0.5) << k;
}

TEST(Expand, CursorsOverTheWholeArrayCopy) {
  ManipulationFixture f("", 1023);
  ramp(f.ws, 0, 7, -3000);
  markHeader(f.ws.ArrayHeaders[0], "whole", "WHOLE");
  f.cursors(0, 1023);
  EXPECT_EQ(expandArray(f.ws, 0, 1).outcome, ExpandOutcome::kCopied);
  EXPECT_EQ(f.samples(1, 0, 1023), f.samples(0, 0, 1023));
  EXPECT_TRUE(sameHeader(f.ws.ArrayHeaders[1], f.ws.ArrayHeaders[0]));
}

// An empty range (L = R, where the stretching loop would never advance, or L > R) and a
// one-point source are refused with a message; the destination keeps samples and header.
TEST(Expand, RefusesWhatCannotBeStretched) {
  const struct {
    int left, right, sourceLast;
    const char* message;
  } cases[] = {
      {500, 500, 1023, "Cannot expand: the left cursor must stand left of the right cursor."},
      {600, 500, 1023, "Cannot expand: the left cursor must stand left of the right cursor."},
      {0, 1023, 0, "Cannot expand array  0 : it holds one point only."},
      {10, 20, 0, "Cannot expand array  0 : it holds one point only."},
  };
  for (const auto& c : cases) {
    ManipulationFixture f("line 0\nline 1\n", 1023);
    ramp(f.ws, 0, 1, 0);
    f.ws.ArrayHeaders[0].lastPoint = static_cast<int16_t>(c.sourceLast);
    fillWith(f.ws, 1, 7);
    markHeader(f.ws.ArrayHeaders[1], "kept", "KEPT");
    const ArrayHeader before = f.ws.ArrayHeaders[1];
    f.cursors(c.left, c.right);
    f.run(expandSpectrum);
    EXPECT_EQ(f.t.row(4), c.message);
    EXPECT_EQ(f.t.row(5), "Array  1  is unchanged.");
    EXPECT_EQ(f.samples(1, 0, 1023), std::vector<int16_t>(1024, 7));
    EXPECT_TRUE(sameHeader(f.ws.ArrayHeaders[1], before));
  }
}

// Near the end of 8192 points a step of a few points over 8191 is about half a unit in the last
// place of a single-precision position, or less: positions added up step by step would drift
// off the interval (two points, three) or never move (two points, from 8189.5 on).
TEST(Expand, NarrowRangesAtTheEndOfALongArray) {
  for (const int left : {8189, 8190, 8181}) {
    ManipulationFixture f("", 8191);
    ramp(f.ws, 0, 1, 0);
    f.cursors(left, 8191);
    EXPECT_EQ(expandArray(f.ws, 0, 1).outcome, ExpandOutcome::kExpanded);
    const double step = (8191.0 - left) / 8191.0;
    // Within half a count, and the single-precision unit of the interpolated value.
    for (int k = 0; k <= 8191; ++k) ASSERT_NEAR(f.ws.sample(1, k), left + k * step, 0.501) << k;
    EXPECT_EQ(f.ws.sample(1, 8191), 8191);
  }
}

TEST(Expand, SameArrayAskedAgainThenCompletionLines) {
  ManipulationFixture f("line 0\nline 0\nline 0\nline 1\n", 1023);
  ramp(f.ws, 0, 1, 0);
  f.cursors(256, 767);
  f.run(expandSpectrum);
  // Seven lines in a window of six, and the line end after the last.
  EXPECT_EQ(f.t.row(1), "Cannot expand into same array");
  EXPECT_EQ(f.t.row(2), "Input the source array number (0 - 31 ) ? 0");
  EXPECT_EQ(f.t.row(3), "Input the destination array number (0 - 31 ) ? 1");
  EXPECT_EQ(f.t.row(4), "Array  0  expanded from  256  to  767");
  EXPECT_EQ(f.t.row(5), "and stored in array  1 .");
  EXPECT_EQ(f.ws.Session.CurrentArray, 1);
}

// The five points around the right cursor, fewer at either end of the array, then the new value
// at the right cursor; the current array stays.
TEST(InputFromKeyboard, ListsAroundTheRightCursorAndStores) {
  const struct {
    int right, last;
    std::vector<std::string> listed;
  } cases[] = {
      {0,
       999,
       {"Value of data at index  0  in Array  2  is  0", "Index  1      Value  10",
        "Index  2      Value  20"}},
      {999,
       999,
       {"Index  997    Value  9970", "Index  998    Value  9980",
        "Value of data at index  999  in Array  2  is  9990"}},
      {4,
       4,
       {"Index  2      Value  20", "Index  3      Value  30",
        "Value of data at index  4  in Array  2  is  40"}},
      {500,
       999,
       {"Index  498    Value  4980", "Index  499    Value  4990",
        "Value of data at index  500  in Array  2  is  5000", "Index  501    Value  5010",
        "Index  502    Value  5020"}},
  };
  for (const auto& c : cases) {
    ManipulationFixture f("line 2\ndump\nline -123.5\n");
    ramp(f.ws, 2, 10, 0);
    f.ws.ArrayHeaders[2].lastPoint = static_cast<int16_t>(c.last);
    f.cursors(0, c.right);
    f.ws.Session.CurrentArray = 5;
    f.run(inputFromKeyboard);
    // The screen as the operator answers.
    const auto dumps = splitDumps(f.t.dumps.str());
    ASSERT_EQ(dumps.size(), 1u);
    std::vector<std::string> listed;
    for (const std::string& r : dumps[0])
      if (r.starts_with("Index ") || r.starts_with("Value of data")) listed.push_back(r);
    EXPECT_EQ(listed, c.listed) << c.right;
    EXPECT_EQ(f.ws.sample(2, c.right), -124);  // rounded, halves to even
    EXPECT_EQ(f.ws.Session.CurrentArray, 5);
  }
}

}  // namespace
}  // namespace tavi
