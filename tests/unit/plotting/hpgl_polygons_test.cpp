// The polygon buffer, rectangles, wedges and their fills, raster fills.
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

TEST(HpglPolygons, PolygonsRectanglesAndWedges) {
  const double r = 1000 * std::sqrt(0.5);
  struct Case {
    const char* stream;
    std::vector<std::vector<HpglPoint>> rings;
    bool even_odd;
    std::vector<std::vector<HpglPoint>> lines;  // edges, and a dot where the pen is after
  };
  const Case cases[] = {
      {"PA1000,1000;RA3000,2000;PD;PU;",
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}}},
       true,
       {{{1000, 1000}}}},
      {"PA1000,1000;RR2000,1000;PD;PU;",
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}}},
       true,
       {{{1000, 1000}}}},
      {"PA1000,1000;EA3000,2000;PD;PU;",
       {},
       true,
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}, {1000, 1000}}, {{1000, 1000}}}},
      {"PA1000,1000;ER2000,1000;",
       {},
       true,
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}, {1000, 1000}}}},
      // The buffer: two rings, filled even-odd, or by non-zero winding with FP 1.
      {"PA1000,1000;PM0;PD3000,1000,3000,3000,1000,3000;PM1;PU1500,1500;"
       "PD2500,1500,2500,2500,1500,2500;PM2;FP;",
       {{{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}},
        {{1500, 1500}, {2500, 1500}, {2500, 2500}, {1500, 2500}}},
       true,
       {}},
      {"PA1000,1000;PM0;PD3000,1000,3000,3000;PM2;FP1;",
       {{{1000, 1000}, {3000, 1000}, {3000, 3000}}},
       false,
       {}},
      // EP draws the pen-down edges and closes the ring; the pen-up edge stays blank.
      {"PA1000,1000;PM0;PD3000,1000,3000,3000;PU1000,3000;PM2;EP;",
       {},
       true,
       {{{1000, 1000}, {3000, 1000}, {3000, 3000}}, {{1000, 3000}, {1000, 1000}}}},
      // A circle in the buffer is a ring of its own.
      {"PA5000,5000;PM0;CI1000,90;PM2;FP;",
       {{{6000, 5000}, {5000, 6000}, {4000, 5000}, {5000, 4000}}},
       true,
       {}},
      // Wedges: centre, radius out, the arc; a whole turn has no radii. The pen stays put.
      {"PA5000,5000;WG1000,0,90,45;PD;PU;",
       {{{5000, 5000}, {6000, 5000}, {5000 + r, 5000 + r}, {5000, 6000}}},
       true,
       {{{5000, 5000}}}},
      {"PA5000,5000;WG-1000,0,360,90;",
       {{{4000, 5000}, {5000, 4000}, {6000, 5000}, {5000, 6000}}},
       true,
       {}},
      {"PA5000,5000;EW1000,0,90,45;",
       {},
       true,
       {{{5000, 5000}, {6000, 5000}, {5000 + r, 5000 + r}, {5000, 6000}, {5000, 5000}}}},
      // A rectangle is left in the buffer: EP edges it again.
      {"PA1000,1000;RA3000,2000;EP;",
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}}},
       true,
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}, {1000, 1000}}}},
      // DF empties the buffer.
      {"PA1000,1000;PM0;PD2000,1000,2000,2000;PM2;DF;FP;EP;", {}, true, {}},
      // Nothing is drawn while the buffer fills.
      {"PA1000,1000;PM0;PD2000,1000;LBX\x03XT;PM2;", {}, true, {}},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl("IN;SP1;"s + c.stream);
    const auto fills = marksOf(d, HpglMark::kFill);
    ASSERT_EQ(fills.size(), c.rings.empty() ? 0u : 1u) << c.stream;
    if (!fills.empty()) {
      const HpglMark& f = *fills[0];
      ASSERT_EQ(f.ring_ends.size(), c.rings.size()) << c.stream << " gave " << describe({f.points});
      size_t begin = 0;
      for (size_t k = 0; k < c.rings.size(); ++k) {
        const std::vector<HpglPoint> ring(f.points.begin() + begin,
                                          f.points.begin() + f.ring_ends[k]);
        EXPECT_TRUE(samePoints(ring, c.rings[k]))
            << c.stream << " ring " << k << " gave " << describe({ring});
        begin = f.ring_ends[k];
      }
      EXPECT_EQ(f.fill.even_odd, c.even_odd) << c.stream;
    }
    const auto lines = linesOf(d);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.stream << " gave " << describe(lines);
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(samePoints(lines[k], c.lines[k])) << c.stream << " gave " << describe(lines);
    EXPECT_TRUE(labelWithText(d, "X") == nullptr) << c.stream;
  }
}

TEST(HpglPolygons, FillTypes) {
  struct Case {
    const char* stream;
    HpglFill::Type type;
    double spacing, angle, shade;
  };
  // The A sheet's P1-P2 diagonal is 12322.3 units: 1 % of it is the default spacing.
  const double diagonal = std::hypot(10000.0, 7200.0);
  const Case cases[] = {
      {"", HpglFill::kSolid, 0, 0, 100},
      {"FT3,100,30;", HpglFill::kHatch, 100, 30, 100},
      {"FT4;", HpglFill::kCrossHatch, diagonal / 100, 0, 100},
      {"FT3,100,30;FT4;", HpglFill::kCrossHatch, 100, 30, 100},  // the last spacing and angle
      {"IP0,0,6000,8000;SC0,60,0,80;FT3,1,45;", HpglFill::kHatch, 100, 45, 100},  // X units
      {"FT10,25;", HpglFill::kShade, 0, 0, 25},
      {"FT3,100;FT;", HpglFill::kSolid, 0, 0, 100},
      {"FT3,100;DF;", HpglFill::kSolid, 0, 0, 100},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl("IN;SP1;"s + c.stream + "PA0,0;RA1000,1000;");
    const auto fills = marksOf(d, HpglMark::kFill);
    ASSERT_EQ(fills.size(), 1u) << c.stream;
    EXPECT_EQ(fills[0]->fill.type, c.type) << c.stream;
    EXPECT_NEAR(fills[0]->fill.spacing, c.spacing, 1e-6) << c.stream;
    EXPECT_NEAR(fills[0]->fill.angle_deg, c.angle, 1e-9) << c.stream;
    EXPECT_NEAR(fills[0]->fill.shade_percent, c.shade, 1e-9) << c.stream;
  }

  // On the page, in a 4000-unit square from (1000, 1000): hatching every 400 units, horizontal
  // lines from y 1200 to 4800, ten in a column; cross-hatching ten more in a row.
  struct Pixels {
    const char* fill;
    int in_column, in_row;
  };
  const Pixels pixels[] = {{"FT3,400,0;", 10, 0}, {"FT4,400,0;", 10, 10}, {"FT3,400,90;", 0, 10}};
  const HpglPoint low = pagePosition(HpglSheet::kA, kPngDotsPerInch, {1000, 1000});
  const HpglPoint high = pagePosition(HpglSheet::kA, kPngDotsPerInch, {5000, 5000});
  const HpglPoint mid = pagePosition(HpglSheet::kA, kPngDotsPerInch, {3000, 3000});
  for (const Pixels& p : pixels) {
    const PageImage image =
        renderPageImage(interpretHpgl("IN;SP1;"s + p.fill + "PA1000,1000;RA5000,5000;"));
    EXPECT_EQ(inkRuns(image, static_cast<int>(mid.x), false, static_cast<int>(high.y) - 2,
                      static_cast<int>(low.y) + 2),
              p.in_column)
        << p.fill;
    EXPECT_EQ(inkRuns(image, static_cast<int>(mid.y), true, static_cast<int>(low.x) - 2,
                      static_cast<int>(high.x) + 2),
              p.in_row)
        << p.fill;
  }

  // Solid in the pen's colour; even-odd leaves the inner ring's hole, non-zero fills it; a
  // shade of 50 % is half way to the paper.
  const std::string rings =
      "PA1000,1000;PM0;PD5000,1000,5000,5000,1000,5000;PM1;PU2000,2000;"
      "PD4000,2000,4000,4000,2000,4000;PM2;";
  const HpglPoint between = pagePosition(HpglSheet::kA, kPngDotsPerInch, {1500, 3000});
  auto at = [](const PageImage& image, HpglPoint p) {
    return image.at(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const PageImage even = renderPageImage(interpretHpgl("IN;SP2;" + rings + "FP;"));
  EXPECT_TRUE(isRed(at(even, between)));
  EXPECT_EQ(at(even, mid), 0xFFFFFFu);
  const PageImage winding = renderPageImage(interpretHpgl("IN;SP2;" + rings + "FP1;"));
  EXPECT_TRUE(isRed(at(winding, mid)));
  const PageImage shade = renderPageImage(interpretHpgl("IN;SP1;FT10,50;PA1000,1000;RA5000,5000;"));
  EXPECT_NEAR(static_cast<int>(at(shade, mid) & 0xFF), 128, 2);
  EXPECT_EQ(at(shade, pagePosition(HpglSheet::kA, kPngDotsPerInch, {6000, 3000})), 0xFFFFFFu);
}

TEST(HpglPolygons, RasterFillsRepeatTheirPattern) {
  // RF 1: a 2 x 2 checkerboard of pen 1 and paper; FT 11,1 fills with it, a pattern pixel at
  // the 300 dots an inch of HP's HP-GL/2 devices. Drawn at 300 dots an inch the rectangle's
  // pixels alternate along rows and columns, and match their diagonal neighbours.
  const PageImage image = renderPageImage(
      interpretHpgl("IN;SP1;RF1,2,2,1,0,0,1;FT11,1;PA2000,2000;RA4000,4000;"), 300);
  const HpglPoint a = pagePosition(HpglSheet::kA, 300, {2100, 3900});
  const HpglPoint b = pagePosition(HpglSheet::kA, 300, {3900, 2100});
  int pixels = 0, alternating = 0, dark = 0;
  for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
      const bool ink = isInk(image.at(x, y));
      ++pixels;
      dark += ink;
      alternating += ink != isInk(image.at(x + 1, y)) && ink != isInk(image.at(x, y + 1)) &&
                     ink == isInk(image.at(x + 1, y + 1));
    }
  EXPECT_NEAR(static_cast<double>(dark) / pixels, 0.5, 0.02);
  EXPECT_GT(alternating, pixels * 95 / 100);
  // FT 11,1,1 draws the pattern's pixels in the pen's colour; an FT 11 without its RF is a solid
  // fill, and said.
  const HpglDrawing red = interpretHpgl("IN;SP2;RF1,2,2,1,0,0,1;FT11,1,1;PA2000,2000;RA4000,4000;");
  ASSERT_EQ(red.marks.size(), 1u);
  EXPECT_EQ(red.marks[0].fill.raster, (std::vector<uint32_t>{0xCC0000, kNoInk, kNoInk, 0xCC0000}));
  // The pattern as it is when the fill is drawn: RF after FT 11 gives it a new size, or none.
  const HpglDrawing resized =
      interpretHpgl("IN;SP1;RF1,2,2,1,0,0,1;FT11,1;RF1,3,1,1,0,1;PA2000,2000;RA4000,4000;");
  EXPECT_EQ(resized.marks.at(0).fill.raster_width, 3);
  EXPECT_EQ(resized.marks.at(0).fill.raster, (std::vector<uint32_t>{0, kNoInk, 0}));
  EXPECT_EQ(interpretHpgl("IN;SP1;RF1,2,2,1,0,0,1;FT11,1;RF1;RA4000,4000;").marks.at(0).fill.type,
            HpglFill::kSolid);
  const HpglDrawing none = interpretHpgl("IN;SP1;FT11,3;PA2000,2000;RA4000,4000;");
  EXPECT_EQ(none.marks.at(0).fill.type, HpglFill::kSolid);
  EXPECT_EQ(none.skipped.count("FT 11 without its RF"), 1u);
}

}  // namespace
}  // namespace tavi
