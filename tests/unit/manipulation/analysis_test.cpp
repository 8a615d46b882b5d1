// Baseline correction, integration, the double integral, peaks and smoothing, computed directly
// and through their dialogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"
#include "manipulation/operations.h"
#include "platform/text/numbers.h"
#include "rigs/e2e_support.h"
#include "rigs/manipulation_fixture.h"

namespace tavi {
namespace {

void fillWith(Workspace& ws, int k, int16_t value) {
  for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(k, i) = value;
}

int countRows(const std::vector<std::string>& rows, const std::string& start) {
  return static_cast<int>(std::count_if(
      rows.begin(), rows.end(), [&](const std::string& r) { return r.starts_with(start); }));
}

// ---- Baseline ----

// A constant range: the first pass measures c at both ends and lowers every point by c, the
// second measures 0 and 0 and ends.
TEST(Baseline, ConstantRangeSettlesInTwoPasses) {
  ManipulationFixture f;
  fillWith(f.ws, 1, 300);
  f.cursors(100, 199);
  ignoreError(setTextWindow(f.t.screen, 1, 25));
  EXPECT_FALSE(correctBaseline(f.ws, f.p(), 1, 10));
  EXPECT_EQ(f.t.row(1), "Average from  100  to  110  is 300");
  EXPECT_EQ(f.t.row(2), "Average from  189  to  199  is  300");
  EXPECT_EQ(f.t.row(3), "Average from  100  to  110  is 0");
  EXPECT_EQ(f.t.row(4), "Average from  189  to  199  is  0");
  EXPECT_EQ(f.t.row(5), "");
  EXPECT_EQ(f.samples(1, 100, 199), std::vector<int16_t>(100, 0));
  EXPECT_EQ(f.ws.sample(1, 99), 300);
  EXPECT_EQ(f.ws.sample(1, 200), 300);
}

// The straight line through the end averages comes off: a sloping line goes to 0 at once.
TEST(Baseline, OnePassRemovesTheLineThroughTheEndAverages) {
  ManipulationFixture f;
  for (int i = 0; i <= 999; ++i) f.ws.sample(0, i) = static_cast<int16_t>(2 * i - 700);
  f.cursors(100, 300);
  const BaselineAverages a = baselinePass(f.ws, 0, 5);
  EXPECT_EQ(a.left, -496);   // points 100..104: -500 .. -492
  EXPECT_EQ(a.right, -104);  // points 296..300: -108 .. -100, the five that end at the cursor
  EXPECT_FALSE(a.clipped);
  // The line through (100, -496) and (300, -104) rises by 1.96 a point, the data by 2: what
  // remains goes from -4 to 4.
  EXPECT_EQ(f.ws.sample(0, 100), -4);
  EXPECT_EQ(f.ws.sample(0, 200), 0);
  EXPECT_EQ(f.ws.sample(0, 300), 4);
  EXPECT_EQ(f.ws.sample(0, 301), -98);
  EXPECT_FALSE(baselineSettled(a));
}

TEST(Baseline, EndPointQuestion) {
  const struct {
    int left, right;
    const char* keys;
    int16_t expected;
    const char* firstLine;  // the line after the title
  } cases[] = {
      {0, 99, "line 49\nline 48\n", 48,
       "Enter number of point at each end (< 48.5 )             ? 49"},
      // Below 1 is asked again: 0 would divide by zero.
      {0, 99, "line 0\nline -3\nline 1\n", 1,
       "Enter number of point at each end (< 48.5 )             ? 0"},
      // Beyond 16 bits: the overflow error, then asked again.
      {0, 99, "line 1E9\nkeys Enter\nline 7\n", 7,
       "Enter number of point at each end (< 48.5 )             ? 1E9"},
      {0, 4, "line 2\nline 1\n", 1, "Enter number of point at each end (< 1 )  ? 2"},
      // Too close for any count: said, and nothing asked.
      {0, 3, "", 0, "The cursors are too close together for a baseline: nothing is changed."},
      {500, 500, "", 0, "The cursors are too close together for a baseline: nothing is changed."},
  };
  for (const auto& c : cases) {
    ManipulationFixture f(c.keys);
    f.cursors(c.left, c.right);
    int16_t n = -1;
    f.run([&](Workspace& ws, Platform& p) { n = askEndPoints(ws, p); });
    EXPECT_EQ(n, c.expected) << c.keys;
    EXPECT_EQ(f.t.row(1), c.firstLine) << c.keys;
  }
  ManipulationFixture f;
  f.cursors(0, 99);
  EXPECT_EQ(endPointBound(f.ws), 48.5f);
}

// Seven points whose left end is pinned by the sample range: the left average stays at -.5, so
// every pass after the first fails to improve it, and after the fifth the operator is asked.
// The corrections also push a sample past -32768, which the store clips.
struct StubbornBaseline : ManipulationFixture {
  explicit StubbornBaseline(const std::string& keys) : ManipulationFixture(keys) {
    setSamples(0, {32767, -32768, 0, 0, 0, 32767, 32767});
    ws.ArrayHeaders[0].lastPoint = 6;
    cursors(0, 6);
  }
};

TEST(Baseline, NotConvergingAsksAndGoesOnUnlessN) {
  const struct {
    const char* answer;
    bool abandoned;
  } cases[] = {{"No", false}, {"", false}, {"nn", false}, {"N ", false}, {"N", true}, {"n", true}};
  for (const auto& c : cases) {
    StubbornBaseline f(std::string("line 0\nline 1\nline 2\ndump\nline ") + c.answer +
                       "\nkeys Enter\n");
    ignoreError(setTextWindow(f.t.screen, 1, 25));
    // The same passes straight from the computation: five before the question.
    Workspace fifth = f.ws;
    copyArray(fifth, 0, 1);
    for (int pass = 0; pass < 5; ++pass) baselinePass(fifth, 1, 2);
    std::vector<int16_t> afterFifth;
    for (int i = 0; i <= 6; ++i) afterFifth.push_back(fifth.sample(1, i));

    f.run([](Workspace& ws, Platform& p) {
      baselineAdjust(ws, p);
      PauseForEnter(ws, p);
    });
    const auto dumps = splitDumps(f.t.dumps.str());
    ASSERT_EQ(dumps.size(), 1u);
    const std::vector<std::string>& asked = dumps[0];
    EXPECT_EQ(countRows(asked, "Average from  0  to  2  is-.5"), 5) << c.answer;
    EXPECT_TRUE(screenShows(asked, "Average from  4  to  6  is  1.5")) << c.answer;
    EXPECT_TRUE(screenShows(asked, "Baseline offset apparently is not converging.")) << c.answer;
    EXPECT_TRUE(screenShows(asked, "Hit N to abort, any other key to continue.")) << c.answer;

    const std::vector<std::string> rows = f.rows();
    EXPECT_EQ(countRows(rows, "Average from  0  to  2  is"), c.abandoned ? 5 : 6) << c.answer;
    EXPECT_EQ(f.shows("Array  0  baseline adjust stored in Array  1 ."), !c.abandoned) << c.answer;
    EXPECT_TRUE(f.shows("Values beyond -32768 to 32767 were clipped to that range.")) << c.answer;
    if (c.abandoned) {
      EXPECT_EQ(f.samples(1, 0, 6), afterFifth) << c.answer;
    }
  }
}

TEST(Baseline, ClippedValuesStayInTheSampleRange) {
  StubbornBaseline f("");
  const BaselineAverages a = baselinePass(f.ws, 0, 2);
  EXPECT_TRUE(a.clipped);
  // Point 1 would be -32768 + .5 - 5461.25; point 0 would be 32767.5.
  EXPECT_EQ(f.ws.sample(0, 1), -32768);
  EXPECT_EQ(f.ws.sample(0, 0), 32767);
}

TEST(Baseline, TooShortARangeChangesNothing) {
  for (Attachment operation : {baselineAdjust, doubleIntegral}) {
    ManipulationFixture f("line 0\nline 1\n");
    fillWith(f.ws, 0, 50);
    fillWith(f.ws, 1, 7);
    f.cursors(10, 13);
    f.run(operation);
    EXPECT_EQ(f.t.row(4), "The cursors are too close together for a baseline: nothing is changed.");
    EXPECT_EQ(f.samples(1, 0, 999), std::vector<int16_t>(1000, 7));
  }
}

// ---- Integration ----

TEST(Integration, RunningSumScaledToTheFullRange) {
  const struct {
    int left;
    std::vector<int16_t> samples;  // from the left cursor to the right one
    std::vector<int16_t> result;
    float factor;
  } cases[] = {
      // Sums 1, 2, 3, 4: factor 3 / 32767; 10922.33 and 21844.67 round to the nearest.
      {0, {1, 1, 1, 1}, {0, 10922, 21845, 32767}, 3.0f / 32767},
      // Sums 5, 3, 10, 11 from 5: span 11 - 3 = 8; 0 at L, -2, 5 and 6 times 32767 / 8 after.
      {10, {5, -2, 7, 1}, {0, -8192, 20479, 24575}, 8.0f / 32767},
      // Nothing after L: factor 0, the destination as copied.
      {10, {5, 0, 0, 0}, {5, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    ManipulationFixture f;
    fillWith(f.ws, 0, 9);
    for (size_t j = 0; j < c.samples.size(); ++j)
      f.ws.sample(0, c.left + static_cast<int>(j)) = c.samples[j];
    const int right = c.left + static_cast<int>(c.samples.size()) - 1;
    f.cursors(c.left, right);
    copyArray(f.ws, 0, 1);
    EXPECT_EQ(integrateArray(f.ws, 0, 1), c.factor) << c.left;
    EXPECT_EQ(f.samples(1, c.left, right), c.result) << c.left;
    EXPECT_EQ(f.ws.sample(1, right + 1), 9);  // outside the cursors: as copied
    // In place, the same.
    EXPECT_EQ(integrateArray(f.ws, 0, 0), c.factor);
    EXPECT_EQ(f.samples(0, c.left, right), c.result) << c.left;
  }
}

TEST(Integration, DialogueLines) {
  ManipulationFixture f("line 0\nline 1\n");
  f.setSamples(0, {1, 1, 1, 1});
  f.cursors(0, 3);
  f.run(integrate);
  EXPECT_EQ(f.t.row(1), "Integrate an array.");
  EXPECT_EQ(f.t.row(4), "Array  0  integral stored in array  1 .");
  EXPECT_EQ(f.t.row(5), "Integral factor = " + formatSingle(3.0f / 32767) + ".");
  EXPECT_EQ(f.samples(1, 0, 3), (std::vector<int16_t>{0, 10922, 21845, 32767}));
  EXPECT_EQ(f.ws.Session.CurrentArray, 1);
}

// ---- Double integral ----

// A first-derivative line of known area: y(i) = g(i) - g(i - 1) for a Gaussian absorption g, so
// that its double integral is the area of g, in counts x points^2 and, with the sweep, G^2.
struct DerivativeLine : ManipulationFixture {
  static constexpr double kArea = 2.0e7;  // sum of g over the points
  static constexpr double kWidth = 40;    // points
  explicit DerivativeLine(const std::string& keys) : ManipulationFixture(keys, 1023) {
    const double height = kArea / (kWidth * std::sqrt(2 * std::numbers::pi));
    const auto g = [&](double i) {
      return height * std::exp(-(i - 512) * (i - 512) / (2 * kWidth * kWidth));
    };
    for (int i = 0; i <= 1023; ++i)
      ws.sample(0, i) = static_cast<int16_t>(std::lround(g(i) - g(i - 1)));
    cursors(0, 1023);
  }
};

TEST(DoubleIntegral, ValueOfTheProductAndInPhysicalUnits) {
  const struct {
    float sweep;  // gauss
    const char* units;
    double fieldStep;  // gauss a point
  } cases[] = {{102.3f, " (counts x G^2)", 0.1}, {0, " (counts x point^2)", 1}};
  for (const auto& c : cases) {
    DerivativeLine f("line 0\nline 1\nline 10\n");
    f.ws.ArrayHeaders[0].fieldSweep = c.sweep;
    f.run(doubleIntegral);
    const std::string value = f.t.row(1), physical = f.t.row(2);
    ASSERT_TRUE(value.starts_with("Value of double integral = ")) << f.screenText();
    ASSERT_TRUE(physical.starts_with("Double integral = ")) << f.screenText();
    ASSERT_TRUE(physical.ends_with(c.units)) << physical;
    const double product = numericValue(value.substr(27));
    const double integral = numericValue(physical.substr(18));
    // The integral is the product of the factors times the second integral at the right cursor.
    EXPECT_NEAR(integral, product * f.ws.sample(1, 1023) * c.fieldStep * c.fieldStep,
                integral * 1e-6);
    EXPECT_NEAR(integral, DerivativeLine::kArea * c.fieldStep * c.fieldStep,
                DerivativeLine::kArea * c.fieldStep * c.fieldStep * 0.01);
    // The second integral climbs from 0 at the left cursor over the full count range.
    EXPECT_EQ(f.ws.sample(1, 0), 0);
    EXPECT_EQ(*std::max_element(&f.ws.sample(1, 0), &f.ws.sample(1, 1023) + 1), 32767);
  }
}

// Abandoned at the first baseline: the operation ends there, nothing integrated.
TEST(DoubleIntegral, AbandonedAtTheBaselineEndsThere) {
  StubbornBaseline f("line 0\nline 1\nline 2\nline N\n");
  ignoreError(setTextWindow(f.t.screen, 1, 25));
  f.run(doubleIntegral);
  EXPECT_EQ(f.t.row(1), "Calculate a double integral.");
  EXPECT_EQ(f.t.row(4), "Enter number of point at each end (< 2 )  ? 2");
  EXPECT_EQ(f.t.row(5), "Adjust baseline of array  1");
  EXPECT_EQ(f.t.row(6), "Average from  0  to  2  is-.5");
  EXPECT_FALSE(f.shows("Calculate first integral value.")) << f.screenText();
  EXPECT_FALSE(f.shows("Value of double integral")) << f.screenText();
}

// Without a screen: the same passes on a copy of the row give the dialogue's result, at other
// ranges and end-point counts too, and leave the array as it was.
TEST(DoubleIntegral, OfARowIsTheDialoguesValue) {
  const struct {
    int left, right, endPoints;
    float sweep;
  } cases[] = {{0, 1023, 10, 102.3f}, {200, 900, 25, 102.3f}, {100, 1000, 3, 0}};
  for (const auto& c : cases) {
    DerivativeLine f("line 0\nline 1\nline " + std::to_string(c.endPoints) + "\n");
    f.ws.ArrayHeaders[0].fieldSweep = c.sweep;
    f.cursors(c.left, c.right);
    const std::vector<int16_t> row = f.samples(0, 0, f.ws.MaxPoint);
    const DoubleIntegral di =
        doubleIntegralOf(row, f.ws.ArrayHeaders[0], PointRange{c.left, c.right}, c.endPoints);
    f.run(doubleIntegral);
    ASSERT_TRUE(di.settled);
    const std::string units = c.sweep != 0 ? " (counts x G^2)" : " (counts x point^2)";
    EXPECT_EQ(di.integral.inGauss, c.sweep != 0);
    const std::string value = f.t.row(1), physical = f.t.row(2);
    ASSERT_TRUE(value.starts_with("Value of double integral = ")) << f.screenText();
    const auto trimmed = [](std::string t) {
      t.erase(0, t.find_first_not_of(' '));
      return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    EXPECT_TRUE(value.ends_with(" " + trimmed(formatSingle(di.f1 * di.f2)))) << value;
    EXPECT_TRUE(physical.ends_with(units)) << physical;
    EXPECT_NE(physical.find(" " + trimmed(formatSingle(di.integral.value)) + " "), std::string::npos)
        << physical;
    EXPECT_EQ(f.samples(0, 0, f.ws.MaxPoint), row);
  }
}

// A baseline that does not settle stops the computation where the dialogue would ask.
TEST(DoubleIntegral, OfARowStopsAtABaselineThatDoesNotSettle) {
  StubbornBaseline f("");
  const DoubleIntegral di = doubleIntegralOf(f.samples(0, 0, f.ws.MaxPoint), f.ws.ArrayHeaders[0],
                                             PointRange{0, 6}, 2);
  EXPECT_FALSE(di.settled);
}

// ---- Peaks ----

TEST(PeakHeights, FindsTheExtremesAndMovesTheCursors) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int16_t>> points;  // the rest 0
    const char* maximum;
    const char* minimum;
    int16_t top, bottom, left, right;
  } cases[] = {
      {"within the view",
       {{300, 1500}, {250, -900}},
       "Maximum =  1500  at cursor position  300",
       "Minimum = -900  at cursor position  250",
       1500,
       -900,
       250,
       300},
      {"above the top, below the bottom",
       {{300, 3000}, {400, -2500}},
       "Maximum =  3000  at cursor position  300",
       "Minimum = -2500  at cursor position  400",
       2048,
       -2048,
       300,
       400},
      // Ties keep the first position.
      {"ties",
       {{300, 700}, {350, 700}, {320, -5}, {360, -5}},
       "Maximum =  700  at cursor position  300",
       "Minimum = -5  at cursor position  320",
       700,
       -5,
       300,
       320},
      // A flat range: both peaks at the left cursor.
      {"flat",
       {},
       "Maximum =  0  at cursor position  200",
       "Minimum =  0  at cursor position  200",
       0,
       0,
       200,
       200},
  };
  for (const auto& c : cases) {
    ManipulationFixture f("line 4\n");
    for (const auto& [i, v] : c.points) f.ws.sample(4, i) = v;
    f.ws.sample(4, 100) = 30000;  // outside the cursors
    f.cursors(200, 700);
    f.ws.Session.CurrentArray = 2;
    f.run(peakHeights);
    EXPECT_EQ(f.t.row(1), "Calculate maximum and minimum between cursors.");
    EXPECT_EQ(f.t.row(3), c.maximum) << c.name;
    EXPECT_EQ(f.t.row(4), c.minimum) << c.name;
    EXPECT_EQ(f.ws.Display.TopCursor, c.top) << c.name;
    EXPECT_EQ(f.ws.Display.BottomCursor, c.bottom) << c.name;
    EXPECT_EQ(f.ws.Display.LeftCursor, c.left) << c.name;
    EXPECT_EQ(f.ws.Display.RightCursor, c.right) << c.name;
    EXPECT_EQ(f.ws.Session.CurrentArray, 2) << c.name;
  }
}

// ---- Smoothing ----

TEST(Smoothing, RowsFromTheClosedFormAreThePublishedOnes) {
  const struct {
    int n;
    std::vector<int32_t> weights;  // centre first
    int32_t normaliser;
  } published[] = {
      {3, {2, 1}, 4},
      {5, {17, 12, -3}, 35},
      {7, {7, 6, 3, -2}, 21},
      {13, {25, 24, 21, 16, 9, 0, -11}, 143},
      {17, {43, 42, 39, 34, 27, 18, 7, -6, -21}, 323},
      {23, {79, 78, 75, 70, 63, 54, 43, 30, 15, -2, -21, -42}, 805},
      {25, {467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253}, 5175},
  };
  for (const auto& row : published) {
    const SmoothingRow derived = smoothingRow((row.n - 1) / 2);
    EXPECT_EQ(
        std::vector<int32_t>(derived.weights.begin(), derived.weights.begin() + row.weights.size()),
        row.weights)
        << row.n;
    EXPECT_EQ(derived.normaliser, row.normaliser) << row.n;
  }
  // Every row's weights over the whole window sum to its normaliser.
  for (int h = 1; h <= kLongestHalfWidth; ++h) {
    const SmoothingRow row = smoothingRow(h);
    int32_t sum = row.weights[0];
    for (int j = 1; j <= h; ++j) sum += 2 * row.weights[j];
    EXPECT_EQ(sum, row.normaliser) << h;
  }
}

TEST(Smoothing, InPlaceFromLeftToRight) {
  const struct {
    int n;
    std::vector<int16_t> before, after;
  } cases[] = {
      // Point 1: (0 + 0 + 4) / 4 = 1; point 2: (1 + 8 + 0) / 4 = 2.25; point 3: 2 / 4 = .5 -> 0.
      {3, {0, 0, 4, 0, 0}, {0, 1, 2, 0, 0}},
      {4, {0, 0, 4, 0, 0}, {0, 1, 2, 0, 0}},  // four points use three
      // (17 * 35 + 12 * 0 - 3 * 0) / 35 = 17.
      {5, {0, 0, 35, 0, 0}, {0, 0, 17, 0, 0}},
      // 17 * 32767 + 12 * 65534 + 3 * 65536 over 35 is 44001.6: saturated.
      {5, {-32768, 32767, 32767, 32767, -32768}, {-32768, 32767, 32767, 32767, -32768}},
      {5, {32767, -32768, -32768, -32768, 32767}, {32767, -32768, -32768, -32768, 32767}},
  };
  for (const auto& c : cases) {
    ManipulationFixture f;
    for (size_t i = 0; i < c.before.size(); ++i) f.ws.sample(0, static_cast<int>(i)) = c.before[i];
    f.cursors(0, static_cast<int>(c.before.size()) - 1);
    smoothArray(f.ws, 0, smoothingWindow(static_cast<float>(c.n)));
    EXPECT_EQ(f.samples(0, 0, static_cast<int>(c.before.size()) - 1), c.after) << c.n;
  }
}

TEST(Smoothing, WidthsThatChangeNothing) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-2000, 2000);
  // A constant array under every width; a 21-point range under 25 points.
  for (int n = 3; n <= 25; ++n) {
    ManipulationFixture f;
    fillWith(f.ws, 0, -1234);
    smoothArray(f.ws, 0, smoothingWindow(static_cast<float>(n)));
    EXPECT_EQ(f.samples(0, 0, 999), std::vector<int16_t>(1000, -1234)) << n;
  }
  ManipulationFixture f;
  for (int i = 0; i <= 999; ++i) f.ws.sample(0, i) = static_cast<int16_t>(value(random));
  const std::vector<int16_t> before = f.samples(0, 0, 999);
  f.cursors(100, 120);
  smoothArray(f.ws, 0, 25);
  EXPECT_EQ(f.samples(0, 0, 999), before);
}

// The filter as the definition reads: the weighted sum over the normaliser in floating point at
// full precision, rounded (halves to even) and saturated, point after point in place.
void referenceSmooth(std::vector<int16_t>& d, int left, int right, int n) {
  const int h = (n - 1) / 2;
  const SmoothingRow row = smoothingRow(h);
  for (int k = left + h; k <= right - h; ++k) {
    int32_t sum = 0;
    for (int j = -h; j <= h; ++j) sum += row.weights[std::abs(j)] * d[k + j];
    d[k] = saturatingStore(
        static_cast<float>(std::nearbyint(static_cast<double>(sum) / row.normaliser)));
  }
}

TEST(Smoothing, SameAsTheDefinitionOverRandomAndExtremeData) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> extreme(0, 1);
  for (int n = 3; n <= 25; n += 2) {
    for (const bool extremes : {false, true}) {
      ManipulationFixture f;
      for (int i = 0; i <= 999; ++i)
        f.ws.sample(0, i) =
            static_cast<int16_t>(extremes ? (extreme(random) ? 32767 : -32768) : any(random));
      std::vector<int16_t> expected = f.samples(0, 0, 999);
      referenceSmooth(expected, 3, 990, n);
      f.cursors(3, 990);
      smoothArray(f.ws, 0, n);
      EXPECT_EQ(f.samples(0, 0, 999), expected) << n << (extremes ? " extremes" : "");
    }
  }
}

TEST(Smoothing, DialogueRoundsTheWidth) {
  const struct {
    const char* answer;
    int width;
    const char* shown;
  } cases[] = {{"3", 3, "3"},
               {"4", 3, "4"},
               {"4.5", 3, "4.5"},
               {"5.5", 5, "5.5"},
               {"24.5", 23, "24.5"},
               {"25", 25, "25"},
               {"2\nline 26\nline 7", 7, "7"}};
  for (const auto& c : cases) {
    ManipulationFixture f(std::string("line 1\nline 2\nline ") + c.answer + "\n");
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(-2000, 2000);
    for (int i = 0; i <= 999; ++i) f.ws.sample(1, i) = static_cast<int16_t>(value(random));
    std::vector<int16_t> expected = f.samples(1, 0, 999);
    referenceSmooth(expected, 0, 999, c.width);
    f.run(smooth);
    EXPECT_EQ(f.samples(2, 0, 999), expected) << c.answer;
    EXPECT_EQ(f.t.row(1), "Smooth data in an array.");
    EXPECT_EQ(f.t.row(4), std::string("Enter the number of points in smooth ? ") + c.shown);
  }
}

}  // namespace
}  // namespace tavi
