// Lines: line types and their patterns (the plotters' own and UL's), dots, pen widths, line
// ends and joins.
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

TEST(HpglLines, LineTypesDashTheirLines) {
  // P1-P2 6000 x 8000: its diagonal is 10000 units, and the default pattern (4 %) 400.
  const std::string setup = "IN;IP0,0,6000,8000;SP1;";
  struct Case {
    const char* stream;
    std::vector<ExpectedLine> lines;
  };
  const Case cases[] = {
      // A fixed type carries the unused part of its pattern to the next line, pen up between.
      {"LT2;PA0,0;PD1000,0;PU0,500;PD1000,500;",
       {{{{0, 0}, {1000, 0}}, {200, 200}, 0}, {{{0, 500}, {1000, 500}}, {200, 200}, 200}}},
      {"LT3,10;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {700, 300}, 0}}},
      {"LT4,5,1;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {160, 20, 0, 20}, 0}}},  // 5 mm
      {"LT6;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {200, 40, 40, 40, 40, 40}, 0}}},
      {"LT1;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {0, 400}, 0}}},
      // The pattern follows P1-P2: a diagonal of 5000 halves it.
      {"LT2;IP0,0,3000,4000;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {100, 100}, 0}}},
      // Adaptive: each line holds whole patterns, 900 units two of 450.
      {"LT-2;PA0,0;PD900,0,900,900;",
       {{{{0, 0}, {900, 0}}, {225, 225}, 0}, {{{900, 0}, {900, 900}}, {225, 225}, 0}}},
      // SP starts the pattern afresh.
      {"LT2;PA0,0;PD100,0;SP1;PA0,500;PD100,500;",
       {{{{0, 0}, {100, 0}}, {200, 200}, 0}, {{{0, 500}, {100, 500}}, {200, 200}, 0}}},
      // LT; is solid, LT99 brings the type back; a pattern of no length is refused.
      {"LT2;LT;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {}, 0}}},
      {"LT2;LT;LT99;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {200, 200}, 0}}},
      {"LT2,0;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {}, 0}}},
      {"LT2;DF;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {}, 0}}},
      {"LT2;IN;SP1;PA0,0;PD100,0;", {{{{0, 0}, {100, 0}}, {}, 0}}},
      // Type 0: a dot at each point the pen goes to.
      {"LT0;PA0,0;PD100,0,200,0;", {{{{0, 0}}, {}, 0}, {{{100, 0}}, {}, 0}, {{{200, 0}}, {}, 0}}},
  };
  for (const Case& c : cases) expectLines(setup + c.stream, c.lines);

  // On the page: 2 % of the A sheet's P1-P2 (diagonal 12322 units) over 4000 units is 16.2
  // patterns, 17 dashes.
  const PageImage image = renderPageImage(interpretHpgl("IN;SP1;LT2,2;PA1000,3000;PD5000,3000;"));
  const HpglPoint a = pagePosition(HpglSheet::kA, kPngDotsPerInch, {1000, 3000});
  const HpglPoint b = pagePosition(HpglSheet::kA, kPngDotsPerInch, {5000, 3000});
  EXPECT_EQ(inkRuns(image, static_cast<int>(a.y), true, static_cast<int>(a.x) - 3,
                    static_cast<int>(b.x) + 3),
            17);
}

TEST(HpglLines, PenWidths) {
  struct Case {
    const char* stream;
    std::vector<double> widths;  // of the lines, in plotter units
  };
  const double diagonal = std::hypot(10000.0, 7200.0);
  const Case cases[] = {
      {"SP1;PD100,0;", {kPenWidthUnits}},
      {"PW1;SP1;PD100,0;", {40}},  // 1 mm
      {"PW0.5,2;SP1;PD100,0;SP2;PD200,0;", {kPenWidthUnits, 20}},
      {"WU1;PW1;SP1;PD100,0;", {diagonal / 100}},  // percent of the P1-P2 diagonal
      {"PW1;PW;SP1;PD100,0;", {kPenWidthUnits}},
      {"PW0;SP1;PD100,0;", {4}},      // the thinnest: 0.1 mm
      {"PW1;DF;SP1;PD100,0;", {40}},  // DF keeps the widths
      {"PW1;IN;SP1;PD100,0;", {kPenWidthUnits}},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl("IN;"s + c.stream);
    const auto lines = marksOf(d, HpglMark::kLine);
    ASSERT_EQ(lines.size(), c.widths.size()) << c.stream;
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_NEAR(lines[k]->width, c.widths[k], 1e-6) << c.stream;
  }
  const PageImage image = renderPageImage(interpretHpgl("IN;PW2;SP1;PA1000,3000;PD5000,3000;"));
  expectBox(inkBox(image), pageBox(HpglSheet::kA, {{1000, 3000}, {5000, 3000}}, 40), "2 mm");
  // NP: pens beyond the carousel's number come round again.
  struct Pens {
    const char* stream;
    int pen;
  };
  for (const Pens& p : {Pens{"SP6;", 6}, Pens{"NP4;SP6;", 2}, Pens{"NP4;SP4;", 4},
                        Pens{"NP4;IN;SP6;", 6}}) {
    const HpglDrawing d = interpretHpgl("IN;"s + p.stream + "PD100,0;");
    ASSERT_EQ(d.marks.size(), 1u) << p.stream;
    EXPECT_EQ(d.marks[0].pen, p.pen) << p.stream;
  }
}

// The pen's ink at a plotter point of the A sheet, at the page's 100 dots an inch.
uint32_t inkAt(const PageImage& image, HpglPoint p) {
  const HpglPoint q = pagePosition(HpglSheet::kA, kPngDotsPerInch, p);
  return image.at(static_cast<int>(q.x), static_cast<int>(q.y));
}

TEST(HpglLines, TheDotsOfDashDotTypesAreDrawn) {
  // The plotters' patterns, in percent of the pattern (the HP-GL manuals' LT table): type 4 a
  // dash of 80 and a dot after 90; 7 a dash of 70 and dots at 80 and 90; 8 a dash of 50, dots
  // at 60 and 90. Two patterns of 40 mm (1600 units) along y 4000 from x 1000: the adaptive
  // types fit exactly two there too.
  struct Case {
    int type;
    std::vector<double> dots;  // percent of the pattern
  };
  const Case cases[] = {{4, {90}}, {7, {80, 90}}, {8, {60, 90}},
                        {-4, {90}}, {-7, {80, 90}}, {-8, {60, 90}}};
  for (const Case& c : cases) {
    const std::string stream =
        "IN;SP1;LT" + std::to_string(c.type) + ",40,1;PA1000,4000;PD4200,4000;PU;";
    const PageImage image = renderPageImage(interpretHpgl(stream));
    for (int pattern = 0; pattern < 2; ++pattern)
      for (double dot : c.dots) {
        const double x = 1000 + (pattern + dot / 100) * 1600;
        EXPECT_TRUE(isInk(inkAt(image, {x, 4000}))) << stream << " dot at " << x;
        // 5 % of the pattern away on either side is a gap.
        EXPECT_FALSE(isInk(inkAt(image, {x - 80, 4000}))) << stream << " before " << x;
        EXPECT_FALSE(isInk(inkAt(image, {x + 80, 4000}))) << stream << " after " << x;
      }
  }
}

TEST(HpglLines, UserLineTypesReplaceThePlottersPatterns) {
  // UL 1: a dash of 10, a gap of 10, a dash of 30, a gap of 10 (parts of 60, made percent:
  // 16.7, 16.7, 50, 16.7); LT 1 then draws it in 40 mm patterns instead of dots.
  const PageImage image =
      renderPageImage(interpretHpgl("IN;SP1;UL1,10,10,30,10;LT1,40,1;PA1000,4000;PD4200,4000;"));
  for (int pattern = 0; pattern < 2; ++pattern) {
    const double x0 = 1000 + pattern * 1600;
    auto at = [&](double percent) { return isInk(inkAt(image, {x0 + percent / 100 * 1600, 4000})); };
    EXPECT_TRUE(at(8)) << "short dash";
    EXPECT_FALSE(at(25)) << "first gap";
    EXPECT_TRUE(at(45)) << "long dash";
    EXPECT_TRUE(at(80)) << "long dash";
    EXPECT_FALSE(at(92)) << "second gap";
  }
  // UL 1 alone is the plotter's own pattern again: dots, each at a pattern's start.
  const HpglDrawing dots = interpretHpgl("IN;SP1;UL1,10,10,30,10;UL1;LT1,40,1;PA1000,4000;PD4200,4000;");
  const auto lines = marksOf(dots, HpglMark::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(sameLengths(lines[0]->dashes, {0, 1600})) << "UL1; gives back the dots";
  // A pattern of no length, or with a negative part, is refused and the old one kept.
  for (const char* bad : {"UL1,0,0;", "UL1,10,-5;"}) {
    const HpglDrawing d = interpretHpgl("IN;SP1;UL1,50,50;"s + bad + "LT1,40,1;PD4000,0;");
    EXPECT_TRUE(sameLengths(marksOf(d, HpglMark::kLine)[0]->dashes, {800, 800})) << bad;
  }
}

TEST(HpglLines, LineEndsAndJoins) {
  // A 1 mm pen (40 units) from x 2000 to 6000: the plotter's round tip and LA's square end reach
  // half a width beyond each end, LA's butt end stops there.
  struct End {
    const char* attributes;
    double beyond;  // units past each end
  };
  for (const End& e : {End{"", 20}, End{"LA1,1;", 0}, End{"LA1,3;", 20}, End{"LA1,4;", 20}}) {
    const std::string stream = "IN;SP1;PW1;"s + e.attributes + "PA2000,4000;PD6000,4000;";
    const Box ink = inkBox(renderPageImage(interpretHpgl(stream)));
    const Box expected = pageBox(HpglSheet::kA, {{2000 - e.beyond, 4000}, {6000 + e.beyond, 4000}});
    EXPECT_NEAR(ink.x0, expected.x0, 1.5) << stream;
    EXPECT_NEAR(ink.x1, expected.x1, 1.5) << stream;
  }
  // A V of 2 mm pen (80 units) whose arms meet at 2 x 26.57 degrees at (4000, 6000): a mitred
  // corner reaches w / (2 sin 26.57) = 89 units above the point, a round one w/2 = 40, a
  // bevelled one w/2 sin 26.57 = 18 (LA 3 sets a miter limit high enough for the mitre).
  struct Join {
    const char* attributes;
    double above;
  };
  for (const Join& j : {Join{"", 40}, Join{"LA2,1,3,5;", 89.4}, Join{"LA2,5;", 17.9}}) {
    const std::string stream =
        "IN;SP1;PW2;"s + j.attributes + "PA3000,4000;PD4000,6000,5000,4000;";
    const Box ink = inkBox(renderPageImage(interpretHpgl(stream)));
    EXPECT_NEAR(ink.y0, pageBox(HpglSheet::kA, {{4000, 6000 + j.above}}).y0, 1.5) << stream;
  }
}

TEST(HpglLines, APenFinerThanAPixelDrawsAPixel) {
  // PW 0.01 mm is 0.04 pixels at 100 dots an inch: the frame is still drawn, a pixel wide and
  // dark, as the plotter draws its thinnest line.
  const PageImage image =
      renderPageImage(interpretHpgl("IN;SP1;PW0.01;PA1000,1000;PD5000,1000,5000,5000,1000,5000,1000,1000;"));
  int dark = 0;
  const HpglPoint a = pagePosition(HpglSheet::kA, kPngDotsPerInch, {2000, 5000});
  for (int dy = -2; dy <= 2; ++dy) dark += brightness(image.at(static_cast<int>(a.x), static_cast<int>(a.y) + dy)) < 400;
  EXPECT_GE(dark, 1) << "the top edge";
  const Box ink = inkBox(image);
  expectBox(ink, pageBox(HpglSheet::kA, {{1000, 1000}, {5000, 5000}}), "the frame");
}

TEST(HpglLines, PenColoursFromPcAndCr) {
  // PC pen, red, green, blue in CR's range (0 to 255 unless CR says other); PC pen alone, or
  // NP, gives the pens their own colours again.
  struct Case {
    const char* colours;
    uint32_t expected;
  };
  const Case cases[] = {
      {"PC2,0,128,255;", 0x0080FF},
      {"CR0,100,0,100,0,100;PC2,50,0,100;", 0x8000FF},
      {"PC2,300,-5,255;", 0xFF00FF},  // beyond the range: the range's ends
      {"PC2,0,128,255;PC2;", 0xCC0000},
      {"PC2,0,128,255;NP4;", 0xCC0000},
      {"PC2,0,128,255;PC;", 0xCC0000},
  };
  for (const Case& c : cases) {
    const std::string stream = "IN;"s + c.colours + "SP2;PW2;PA2000,4000;PD6000,4000;";
    const HpglDrawing d = interpretHpgl(stream);
    ASSERT_EQ(d.marks.size(), 1u) << stream;
    EXPECT_EQ(d.marks[0].colour, c.expected) << stream;
    EXPECT_EQ(inkAt(renderPageImage(d), {4000, 4000}), c.expected) << stream;
  }
}

}  // namespace
}  // namespace tavi
