// Arcs and circles in chords, and where the pen ends.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "plotting/hpgl_render.h"
#include "rigs/hpgl_pictures.h"

namespace tavi {
namespace {

using namespace std::string_literals;
using namespace hpgl_test;

TEST(HpglArcs, ArcsAndCirclesInChordsAndWhereThePenEnds) {
  const double r = 1000 * std::sqrt(0.5);
  struct Case {
    const char* stream;
    std::vector<std::vector<HpglPoint>> lines;
  };
  const Case cases[] = {
      // AA about a centre, 45-degree chords; the line goes on from the arc's end.
      {"PA1000,0;PD;AA0,0,90,45;PD0,2000;", {{{1000, 0}, {r, r}, {0, 1000}, {0, 2000}}}},
      {"PA1000,0;PD;AR-1000,0,-90,90;PU;", {{{1000, 0}, {0, -1000}}}},
      // With the pen up an arc only moves it: the dot comes at the arc's end.
      {"PA1000,0;AA0,0,180;PD;PU;", {{{-1000, 0}}}},
      // A circle about the pen, drawn with the pen up; the pen back at the centre.
      {"PA5000,5000;CI1000,90;PD;PU;",
       {{{6000, 5000}, {5000, 6000}, {4000, 5000}, {5000, 4000}, {6000, 5000}}, {{5000, 5000}}}},
      {"PA5000,5000;CI-1000,90;",
       {{{4000, 5000}, {5000, 4000}, {6000, 5000}, {5000, 6000}, {4000, 5000}}}},
      // CT 1: the tolerance strays at most 293 units from a circle of 1000, 90-degree chords.
      {"CT1;PA5000,5000;CI1000,293;",
       {{{6000, 5000}, {5000, 6000}, {4000, 5000}, {5000, 4000}, {6000, 5000}}}},
      // Scaled: the radius in X units (1 is 200 plotter units here).
      {"IP0,0,2000,2000;SC0,10,0,20;PA5,10;CI1,90;",
       {{{1200, 1000}, {1000, 1200}, {800, 1000}, {1000, 800}, {1200, 1000}}}},
      // Through a point to an end: the half circle above, or below, about (0, 0).
      {"PA1000,0;PD;AT0,1000,-1000,0,90;", {{{1000, 0}, {0, 1000}, {-1000, 0}}}},
      {"PA1000,0;PD;AT0,-1000,-1000,0,90;", {{{1000, 0}, {0, -1000}, {-1000, 0}}}},
      {"PA1000,0;PD;RT-1000,1000,-2000,0,90;", {{{1000, 0}, {0, 1000}, {-1000, 0}}}},
      {"PA1000,0;PD;AT2000,0,3000,0;", {{{1000, 0}, {3000, 0}}}},  // in a line: a line
      // Beyond a turn the circle again, and the end where the whole sweep ends.
      {"PA1000,0;PD;AA0,0,450,90;",
       {{{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}, {1000, 0}, {0, 1000}}}},
      // A drawing line is ended by the circle and goes on from the centre.
      {"PA0,0;PD100,0;CI50,180;PD200,0;",
       {{{0, 0}, {100, 0}}, {{150, 0}, {50, 0}, {150, 0}}, {{100, 0}, {200, 0}}}},
  };
  for (const Case& c : cases) {
    const auto lines = linesOf(interpretHpgl("IN;SP1;"s + c.stream));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.stream << " gave " << describe(lines);
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(samePoints(lines[k], c.lines[k])) << c.stream << " gave " << describe(lines);
  }
  // A Bezier curve ends on its last control point, its middle three quarters of the way from the
  // ends' midpoint to the inner points' (BR: from the curve's start).
  for (const char* curve : {"BZ0,1000,1000,1000,1000,0;", "BR0,1000,1000,1000,1000,0;"}) {
    const auto bezier = linesOf(interpretHpgl("IN;SP1;PA0,0;PD;"s + curve + "PD1000,-500;"));
    ASSERT_EQ(bezier.size(), 1u) << curve;
    ASSERT_GE(bezier[0].size(), 6u) << curve;
    EXPECT_TRUE(samePoints({bezier[0].back()}, {{1000, -500}})) << curve;
    const std::vector<HpglPoint>& b = bezier[0];
    EXPECT_TRUE(samePoints({b[b.size() - 2]}, {{1000, 0}})) << curve;
    const HpglPoint mid = b[(b.size() - 2) / 2];
    EXPECT_NEAR(mid.x, 500, 1e-6) << curve;
    EXPECT_NEAR(mid.y, 750, 1e-6) << curve;
  }
  // The default chord angle is 5 degrees, in either CT mode: a circle of 72 chords, on the
  // circle, closed.
  for (const char* ct : {"CT0;", "CT1;"}) {
    const auto circle = linesOf(interpretHpgl("IN;SP1;"s + ct + "PA5000,5000;CI1000;"));
    ASSERT_EQ(circle.size(), 1u) << ct;
    ASSERT_EQ(circle[0].size(), 73u) << ct;
    for (const HpglPoint& p : circle[0])
      EXPECT_NEAR(std::hypot(p.x - 5000, p.y - 5000), 1000, 1e-6) << ct;
    EXPECT_TRUE(samePoints({circle[0].back()}, {{6000, 5000}})) << ct;
  }
  // The ink of a circle on the page: its box.
  const PageImage image = renderPageImage(interpretHpgl("IN;SP1;PA5000,4000;CI2000;"));
  expectBox(inkBox(image), pageBox(HpglSheet::kA, {{3000, 2000}, {7000, 6000}}, kPenWidthUnits / 2),
            "circle");
}

}  // namespace
}  // namespace tavi
