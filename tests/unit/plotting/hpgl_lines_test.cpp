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

}  // namespace
}  // namespace tavi
