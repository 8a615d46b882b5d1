// The HP-GL renderer: what the pen draws for a stream (marks in plotter units), where those marks
// land on the page's pixels, and the page pictures in their three formats.
#include "plotting/hpgl_render.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "rigs/plot_stream_sample.h"

namespace tavi {
namespace {

using namespace std::string_literals;

// ---- Helpers ----------------------------------------------------------------------------------

int brightness(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }
bool isInk(uint32_t c) { return brightness(c) < 600; }  // darker than the paper by a fifth
bool isRed(uint32_t c) { return isInk(c) && ((c >> 16) & 0xFF) > (c & 0xFF) + 60; }

// Pixel centres of the ink that `accept` takes, as a box.
struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  bool empty() const { return x1 < x0; }
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

Box inkBox(const PageImage& image, const std::function<bool(uint32_t)>& accept = isInk) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (accept(image.at(x, y))) box.add(x + 0.5, y + 0.5);
  return box;
}

// The page box, in pixels, of plotter points grown by `grow` plotter units on every side.
Box pageBox(HpglSheet sheet, std::initializer_list<HpglPoint> points, double grow = 0) {
  Box box;
  for (const HpglPoint& p : points) {
    const HpglPoint a = pagePosition(sheet, kPngDotsPerInch, {p.x - grow, p.y - grow});
    const HpglPoint b = pagePosition(sheet, kPngDotsPerInch, {p.x + grow, p.y + grow});
    box.add(a.x, a.y);
    box.add(b.x, b.y);
  }
  return box;
}

// Ink edges fall within a pixel and a half of where the geometry puts them (antialiasing).
void expectBox(const Box& ink, const Box& expected, const std::string& what) {
  ASSERT_FALSE(ink.empty()) << what;
  EXPECT_NEAR(ink.x0, expected.x0, 1.5) << what;
  EXPECT_NEAR(ink.x1, expected.x1, 1.5) << what;
  EXPECT_NEAR(ink.y0, expected.y0, 1.5) << what;
  EXPECT_NEAR(ink.y1, expected.y1, 1.5) << what;
}

std::vector<std::vector<HpglPoint>> linesOf(const HpglDrawing& d) {
  std::vector<std::vector<HpglPoint>> lines;
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLine) lines.push_back(m.points);
  return lines;
}

bool samePoints(const std::vector<HpglPoint>& a, const std::vector<HpglPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::abs(a[k].x - b[k].x) > 1e-6 || std::abs(a[k].y - b[k].y) > 1e-6) return false;
  return true;
}

std::string describe(const std::vector<std::vector<HpglPoint>>& lines) {
  std::string s;
  for (const auto& line : lines) {
    s += "[";
    for (const HpglPoint& p : line)
      s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    s += " ]";
  }
  return s;
}

const HpglMark* labelWithText(const HpglDrawing& d, const std::string& text) {
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLabel && m.text == text) return &m;
  return nullptr;
}

// ---- What the pen draws -----------------------------------------------------------------------

TEST(HpglRender, PageGeometry) {
  // The A sheet's plotting area (10365 x 7962 units) sits in the middle of the 11 x 8.5 inch
  // paper: plotter (0, 0) is 405.5 units from the left edge and 337 from the bottom. At 100 dots
  // an inch a unit is 1 / 10.16 of a pixel.
  const HpglPoint a = pagePosition(HpglSheet::kA, 100, {0, 0});
  EXPECT_NEAR(a.x, 39.911, 1e-3);
  EXPECT_NEAR(a.y, 850 - 33.169, 1e-3);
  // B: 16640 x 10365 units on 17 x 11 inches.
  const HpglPoint b = pagePosition(HpglSheet::kB, 100, {16640, 10365});
  EXPECT_NEAR(b.x, 1700 - 31.102, 1e-3);
  EXPECT_NEAR(b.y, 39.911, 1e-3);
  const PageImage pageA = renderPageImage(interpretHpgl("IN;"));
  EXPECT_EQ(pageA.width, 1100);
  EXPECT_EQ(pageA.height, 850);
  EXPECT_TRUE(inkBox(pageA).empty());  // blank paper
  const PageImage pageB = renderPageImage(interpretHpgl("IN;PS1;"));
  EXPECT_EQ(pageB.width, 1700);
  EXPECT_EQ(pageB.height, 1100);
}

TEST(HpglRender, MovesParametersAndTicks) {
  struct Case {
    const char* stream;
    std::vector<std::vector<HpglPoint>> lines;
  };
  const Case cases[] = {
      {"IN;SP1;PU1000,1000;PD3000,1000,3000,2000;PU;",
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}}}},
      {"IN;SP1;PA1000,1000;PD;PR2000,0,0,1000;PU;", {{{1000, 1000}, {3000, 1000}, {3000, 2000}}}},
      // User units: SC maps 0..10 and 0..5 onto P1-P2; relative moves scale too.
      {"IN;SP1;IP1000,1000,3000,2000;SC0,10,0,5;PA0,0;PD;PA10,0;PR0,5;",
       {{{1000, 1000}, {3000, 1000}, {3000, 2000}}}},
      {"IN;SP1;IP0,0,100,100;SC0,1,0,1;SC;PA50,50;PD60,60;", {{{50, 50}, {60, 60}}}},
      // Mnemonics in any case, ended by the next letter; device control anywhere.
      {"\x1b.@;0:\x1b.H:\x1b.Ein;sp1;pa1000,1000pd\x1b.B3000,1000pu",
       {{{1000, 1000}, {3000, 1000}}}},
      // Fields of five without separators: a sign starts the next number.
      {"IN;SP1;PA10000-1234PD;PA   10  123;", {{{10000, -1234}, {10, 123}}}},
      {"IN;SP1;PA500,500;PD;PU;", {{{500, 500}}}},                                   // a dot
      {"IN;SP1;PD100,100,99999999,5,200,200;", {{{0, 0}, {100, 100}, {200, 200}}}},  // too far
      {"IN;PA0,0;PD100,100;", {}},                                                   // no pen yet
      {"IN;SP1;PD100,100;SP0;PD200,200;", {{{0, 0}, {100, 100}}}},                   // pen put away
      {"IN;SP1;PD100,100;SP2;PA200,200;PD300,300;",
       {{{0, 0}, {100, 100}}, {{200, 200}, {300, 300}}}},
      // Ticks: TL in percent of P1-P2 (8000 high for XT, 10000 wide for YT), whatever the pen.
      {"IN;IP0,0,10000,8000;TL1,2;SP1;PA5000,3000;XT;YT;",
       {{{5000, 3080}, {5000, 2840}}, {{5100, 3000}, {4800, 3000}}}},
      {"IN;IP0,0,10000,8000;TL1;SP1;PA5000,3000;XT;", {{{5000, 3080}, {5000, 3000}}}},
      {"IN;IP0,0,10000,8000;SP1;PA5000,3000;XT;", {{{5000, 3040}, {5000, 2960}}}},
      // The axis of a plot: the line goes on through its ticks.
      {"IN;IP0,0,10000,8000;TL1,1;SP1;PA0,4000PD YT;PA0,2000 YT;",
       {{{0, 4000}, {0, 2000}}, {{100, 4000}, {-100, 4000}}, {{100, 2000}, {-100, 2000}}}},
  };
  for (const Case& c : cases) {
    const auto lines = linesOf(interpretHpgl(c.stream));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.stream << " gave " << describe(lines);
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(samePoints(lines[k], c.lines[k])) << c.stream << " gave " << describe(lines);
  }
}

TEST(HpglRender, StrokesLandAtTheirPixels) {
  // The same two strokes written four ways: a black line from (1000, 1000) to (3000, 1000) and
  // a red one from (2000, 2000) up to (2000, 4000), in plotter units.
  const char* streams[] = {
      "IN;SP1;PU1000,1000;PD3000,1000;SP2;PU2000,2000;PD2000,4000;SP0;",
      "IN;SP1;PA1000,1000;PD;PR2000,0;SP2;PU;PA2000,2000;PD;PR0,2000;",
      "IN;IP1000,1000,3000,2000;SC0,2,0,1;SP1;PA0,0;PD2,0;SP2;PU1,1;PD1,3;",
      "IN;SP1;PA 1000 1000PD;PA 3000 1000;\r\nSP 2 ;PU;PA 2000 2000PD;PA 2000 4000;",
  };
  const Box black = pageBox(HpglSheet::kA, {{1000, 1000}, {3000, 1000}}, kPenWidthUnits / 2);
  const Box red = pageBox(HpglSheet::kA, {{2000, 2000}, {2000, 4000}}, kPenWidthUnits / 2);
  for (const char* stream : streams) {
    const PageImage image = renderPageImage(interpretHpgl(stream));
    expectBox(inkBox(image, isRed), red, stream);
    Box notRed = inkBox(image, [](uint32_t c) { return isInk(c) && !isRed(c); });
    expectBox(notRed, black, stream);
    // Black is grey: no channel stands out.
    const HpglPoint mid = pagePosition(HpglSheet::kA, kPngDotsPerInch, {2500, 1000});
    uint32_t darkest = 0xFFFFFF;
    for (int dy = -1; dy <= 1; ++dy) {
      const uint32_t c = image.at(static_cast<int>(mid.x), static_cast<int>(mid.y) + dy);
      if (brightness(c) < brightness(darkest)) darkest = c;
    }
    EXPECT_LT(brightness(darkest), 300) << stream;
    EXPECT_EQ((darkest >> 16) & 0xFF, darkest & 0xFF) << stream;
  }
}

TEST(HpglRender, LabelsTakeTheSizeAndDirectionInForce) {
  struct Case {
    const char* stream;
    const char* text;
    HpglPoint at;
    double width, height, angle_deg;
    HpglPoint after;  // where the pen is when the label is done
  };
  // P1-P2 is 10000 x 8000: SR 1,2 makes characters 100 wide and 160 high, in cells of 150 x 320.
  const Case cases[] = {
      {"SR1,2;PA1000,1000;LBAB\x03", "AB", {1000, 1000}, 100, 160, 0, {1300, 1000}},
      {"SR;PA1000,1000;LBAB\x03", "AB", {1000, 1000}, 75, 120, 0, {1225, 1000}},
      {"SI.2,.3;PA1000,1000;LBAB\x03", "AB", {1000, 1000}, 80, 120, 0, {1240, 1000}},
      // CR goes back to the start of the line, LF one line down (twice the height).
      {"SR1,2;PA1000,1000;LB\r\nX\r\n\x03", "X", {1000, 680}, 100, 160, 0, {1000, 360}},
      {"SR1,2;PA1000,1000;LBA\bB\x03", "B", {1000, 1000}, 100, 160, 0, {1150, 1000}},
      // Directions: DR relative to P1-P2 (0,1 is up), DI absolute.
      {"SR1,2;DR0,1;PA1000,1000;LBAB\x03", "AB", {1000, 1000}, 100, 160, 90, {1000, 1300}},
      {"SR1,2;DI1,1;PA1000,1000;LBA\x03",
       "A",
       {1000, 1000},
       100,
       160,
       45,
       {1000 + 150 / std::sqrt(2.0), 1000 + 150 / std::sqrt(2.0)}},
      {"SR1,2;DR1,1;DR;PA1000,1000;LBA\x03", "A", {1000, 1000}, 100, 160, 0, {1150, 1000}},
      // DT sets the terminator; other control bytes in the text draw nothing.
      {"SR1,2;DT#;PA1000,1000;LBA\x03"
       "B#",
       "AB",
       {1000, 1000},
       100,
       160,
       0,
       {1300, 1000}},
      // Device control inside a label is no text.
      {"SR1,2;PA1000,1000;LBA\x1b.E\x1b.@;0:B\x03", "AB", {1000, 1000}, 100, 160, 0, {1300, 1000}},
  };
  for (const Case& c : cases) {
    // The pen's place after the label shows as the start of the line drawn from it.
    const std::string stream = "IN;IP0,0,10000,8000;SP1;"s + c.stream + "PD;PR0,0;";
    const HpglDrawing d = interpretHpgl(stream);
    const HpglMark* m = labelWithText(d, c.text);
    ASSERT_NE(m, nullptr) << c.stream;
    EXPECT_NEAR(m->points[0].x, c.at.x, 1e-6) << c.stream;
    EXPECT_NEAR(m->points[0].y, c.at.y, 1e-6) << c.stream;
    EXPECT_NEAR(m->char_width, c.width, 1e-6) << c.stream;
    EXPECT_NEAR(m->char_height, c.height, 1e-6) << c.stream;
    EXPECT_NEAR(m->angle_rad * 180 / std::numbers::pi, c.angle_deg, 1e-6) << c.stream;
    const auto lines = linesOf(d);
    ASSERT_EQ(lines.size(), 1u) << c.stream;
    EXPECT_NEAR(lines[0][0].x, c.after.x, 1e-6) << c.stream;
    EXPECT_NEAR(lines[0][0].y, c.after.y, 1e-6) << c.stream;
  }
}

TEST(HpglRender, LabelInkFillsItsCharacterBodies) {
  // "HH" 200 wide and 280 high a character (SR 2,4 of 10000 x 7000): the H's ink fills its body,
  // the cells are 300 apart.
  struct Case {
    const char* direction;
    HpglPoint low, high;
  };
  const Case cases[] = {
      {"DR1,0;", {2000, 2000}, {2500, 2280}},
      {"DR0,1;", {1720, 2000}, {2000, 2500}},  // running up: the tops of the letters face left
  };
  for (const Case& c : cases) {
    const std::string stream =
        "IN;IP0,0,10000,7000;SR2,4;SP1;"s + c.direction + "PA2000,2000;LBHH\x03";
    const HpglDrawing d = interpretHpgl(stream);
    ASSERT_EQ(d.sheet, HpglSheet::kA);
    expectBox(inkBox(renderPageImage(d)), pageBox(d.sheet, {c.low, c.high}), c.direction);
  }
}

TEST(HpglRender, TheInputWindowClipsLinesAndLabels) {
  // A line from x 1000 to 5000 and a label from 1500, through a window from 2000 to 4000.
  const HpglDrawing d = interpretHpgl(
      "IN;SP1;IW2000,1000,4000,7000;PA1000,3000;PD;PA5000,3000;PU;"
      "SI.5,.5;PA1500,5000;LBHHHHHHHHHHHHHHHH\x03");
  const PageImage image = renderPageImage(d);
  const double half = kPenWidthUnits / 2;
  const Box line = pageBox(HpglSheet::kA, {{2000, 3000}, {4000, 3000}}, half);
  const Box label = pageBox(HpglSheet::kA, {{2000 - half, 5000}, {4000 + half, 5200}});
  Box line_ink, label_ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (isInk(image.at(x, y)))
        (y + 0.5 > (line.y0 + label.y1) / 2 ? line_ink : label_ink).add(x + 0.5, y + 0.5);
  expectBox(line_ink, line, "line");
  expectBox(label_ink, label, "label");

  // The window is the file's own, beyond the sheet too (the page's edge clips, and a drawing
  // fitted onto the sheet keeps what its window holds); IW; is the whole sheet again; IN resets
  // it too.
  struct Case {
    const char* stream;
    HpglWindow window;
  };
  const Case cases[] = {
      {"IN;IW-100,-100,20000,20000;SP1;PD1,1;", {-100, -100, 20000, 20000}},
      {"IN;IW4000,3000,2000,1000;SP1;PD1,1;", {2000, 1000, 4000, 3000}},
      {"IN;IW2000,1000,4000,3000;IW;SP1;PD1,1;", {0, 0, 10365, 7962}},
      {"IN;IW2000,1000,4000,3000;IN;SP1;PD1,1;", {0, 0, 10365, 7962}},
      {"IN;PS1;SP1;PD1,1;", {0, 0, 16640, 10365}},
  };
  for (const Case& c : cases) {
    const HpglDrawing w = interpretHpgl(c.stream);
    ASSERT_EQ(w.marks.size(), 1u) << c.stream;
    EXPECT_EQ(w.marks[0].window, c.window) << c.stream;
  }
}

TEST(HpglRender, TheSheetComesFromPsOrFromWhatTheStreamReaches) {
  struct Case {
    const char* stream;
    HpglSheet sheet;
  };
  const Case cases[] = {
      {"IN;SP1;PD100,100;", HpglSheet::kA},
      {"IN;PS4;IP1608,1173,9738,7271;", HpglSheet::kA},
      {"IN;PS1;IP2705,1608,14900,9738;", HpglSheet::kB},
      {"IN;PS0;", HpglSheet::kB},
      {"IN;IP2705,1608,14900,9738;", HpglSheet::kB},  // two pens send no PS
      {"IN;SP1;PA12000,100;", HpglSheet::kA},         // a pen-up move leaves no mark
      {"IN;SP1;PD12000,100;", HpglSheet::kB},
      {"IN;PS4;IP2705,1608,14900,9738;", HpglSheet::kA},  // PS holds
  };
  for (const Case& c : cases) EXPECT_EQ(interpretHpgl(c.stream).sheet, c.sheet) << c.stream;
  // On the B sheet IN's scaling points are B's: SR then sizes against them.
  const HpglDrawing d = interpretHpgl("IN;SP1;PD12000,100;PU;SR1,1;LBA\x03");
  ASSERT_NE(labelWithText(d, "A"), nullptr);
  EXPECT_NEAR(labelWithText(d, "A")->char_width, 152, 1e-9);   // 1 % of 15722 - 522
  EXPECT_NEAR(labelWithText(d, "A")->char_height, 100, 1e-9);  // 1 % of 10259 - 259
}

TEST(HpglRender, APlotOfTheSystemsShapeStaysInsideItsPage) {
  const HpglDrawing d = interpretHpgl(sample::partStream(512));
  ASSERT_EQ(d.sheet, HpglSheet::kA);
  const HpglWindow plot{1608, 1173, 9738, 7271};
  // The trace: the plot pen's longest line, inside the plot rectangle from end to end.
  const HpglMark* trace = nullptr;
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLine && m.pen == 2 &&
        (!trace || m.points.size() > trace->points.size()))
      trace = &m;
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->points.size(), 513u);  // the first position and the 512 points
  EXPECT_EQ(trace->window, plot);
  for (const HpglPoint& p : trace->points) {
    ASSERT_GE(p.x, plot.x0 - 1e-6);
    ASSERT_LE(p.x, plot.x1 + 1e-6);
    ASSERT_GE(p.y, plot.y0 - 1e-6);
    ASSERT_LE(p.y, plot.y1 + 1e-6);
  }
  EXPECT_NEAR(trace->points.front().x, plot.x0, 1e-6);
  EXPECT_NEAR(trace->points.back().x, plot.x1, 1e-6);
  // Tick labels at the default size (SR 0.75,1.5 of 8130 x 6098), left of the Y axis and under
  // the X axis; the titles at twice the size, the Y title running up.
  const HpglMark* top = labelWithText(d, " 2047");
  ASSERT_NE(top, nullptr);
  EXPECT_NEAR(top->char_height, 0.015 * 6098, 1e-6);
  EXPECT_NEAR(top->char_width, 0.0075 * 8130, 1e-6);
  EXPECT_LT(top->points[0].x + 5 * 1.5 * top->char_width, plot.x0);
  const HpglMark* left = labelWithText(d, " 3300");
  ASSERT_NE(left, nullptr);
  EXPECT_LT(left->points[0].y + left->char_height, plot.y0);
  const HpglMark* xTitle = labelWithText(d, "Magnetic field (G)");
  const HpglMark* yTitle = labelWithText(d, "Signal");
  ASSERT_TRUE(xTitle && yTitle);
  EXPECT_NEAR(xTitle->char_height, 0.03 * 6098, 1e-6);
  EXPECT_NEAR(yTitle->angle_rad, std::numbers::pi / 2, 1e-9);
  EXPECT_LT(yTitle->points[0].x, plot.x0);
  for (const HpglMark& m : d.marks)
    for (const HpglPoint& p : m.points) {
      EXPECT_GE(p.x, 0);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.x, 10365);
      EXPECT_LE(p.y, 7962);
    }

  // On the page: all ink within the plotting area, the trace's red within the plot rectangle
  // and across it.
  const PageImage image = renderPageImage(d);
  const Box area = pageBox(HpglSheet::kA, {{0, 0}, {10365, 7962}});
  const Box ink = inkBox(image);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.x0, area.x0);
  EXPECT_LE(ink.x1, area.x1);
  EXPECT_GE(ink.y0, area.y0);
  EXPECT_LE(ink.y1, area.y1);
  const Box red = inkBox(image, isRed);
  const Box window =
      pageBox(HpglSheet::kA, {{plot.x0, plot.y0}, {plot.x1, plot.y1}}, kPenWidthUnits / 2);
  ASSERT_FALSE(red.empty());
  EXPECT_NEAR(red.x0, window.x0, 1.5);
  EXPECT_NEAR(red.x1, window.x1, 1.5);
  EXPECT_GE(red.y0, window.y0 - 1);
  EXPECT_LE(red.y1, window.y1 + 1);
}

// ---- Real plotters' files: line types, arcs, fills, label origins, widths, rotation ----------

struct ExpectedLine {
  std::vector<HpglPoint> points;
  std::vector<double> dashes;
  double dash_offset = 0;
};

std::vector<const HpglMark*> marksOf(const HpglDrawing& d, HpglMark::Kind kind) {
  std::vector<const HpglMark*> marks;
  for (const HpglMark& m : d.marks)
    if (m.kind == kind) marks.push_back(&m);
  return marks;
}

bool sameLengths(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::abs(a[k] - b[k]) > 1e-6) return false;
  return true;
}

// The stream's lines against the expected ones: points, dash pattern and where it starts.
void expectLines(const std::string& stream, const std::vector<ExpectedLine>& expected) {
  const HpglDrawing d = interpretHpgl(stream);
  const auto lines = marksOf(d, HpglMark::kLine);
  std::vector<std::vector<HpglPoint>> points;
  for (const HpglMark* m : lines) points.push_back(m->points);
  ASSERT_EQ(lines.size(), expected.size()) << stream << " gave " << describe(points);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_TRUE(samePoints(lines[k]->points, expected[k].points))
        << stream << " line " << k << " gave " << describe(points);
    EXPECT_TRUE(sameLengths(lines[k]->dashes, expected[k].dashes)) << stream << " line " << k;
    EXPECT_NEAR(lines[k]->dash_offset, expected[k].dash_offset, 1e-6) << stream << " line " << k;
  }
}

// Separate stretches of ink along a row (or a column) of pixels.
int inkRuns(const PageImage& image, int fixed, bool row, int from, int to) {
  int runs = 0;
  bool inside = false;
  for (int k = from; k <= to; ++k) {
    const bool ink = isInk(row ? image.at(k, fixed) : image.at(fixed, k));
    if (ink && !inside) ++runs;
    inside = ink;
  }
  return runs;
}

TEST(HpglRender, LineTypesDashTheirLines) {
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

TEST(HpglRender, ArcsAndCirclesInChordsAndWhereThePenEnds) {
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

TEST(HpglRender, PolygonsRectanglesAndWedges) {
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

TEST(HpglRender, FillTypes) {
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

TEST(HpglRender, LabelOriginsPlaceEachLineAboutThePen) {
  // P1-P2 10000 x 8000, SR 1,2: characters 100 wide and 160 high, "AB" 250 long (two bodies and
  // the space between). The offset origins keep half a character clear of the pen.
  struct Case {
    const char* stream;
    const char* text;
    HpglPoint at;
    HpglPoint after;
  };
  const Case cases[] = {
      {"LO1;LBAB\x03", "AB", {1000, 1000}, {1300, 1000}},
      {"LO;LBAB\x03", "AB", {1000, 1000}, {1300, 1000}},
      {"LO2;LBAB\x03", "AB", {1000, 920}, {1300, 920}},
      {"LO3;LBAB\x03", "AB", {1000, 840}, {1300, 840}},
      {"LO4;LBAB\x03", "AB", {875, 1000}, {1175, 1000}},
      {"LO5;LBAB\x03", "AB", {875, 920}, {1175, 920}},
      {"LO7;LBAB\x03", "AB", {750, 1000}, {1050, 1000}},
      {"LO9;LBAB\x03", "AB", {750, 840}, {1050, 840}},
      {"LO11;LBAB\x03", "AB", {1050, 1080}, {1350, 1080}},
      {"LO14;LBAB\x03", "AB", {875, 1080}, {1175, 1080}},
      {"LO16;LBAB\x03", "AB", {875, 760}, {1175, 760}},
      {"LO19;LBAB\x03", "AB", {700, 760}, {1000, 760}},
      {"LO10;LBAB\x03", "AB", {1000, 1000}, {1300, 1000}},  // no such origin: LO 1 kept
      {"LO5;DF;SR1,2;LBAB\x03", "AB", {1000, 1000}, {1300, 1000}},
      // Running up, the label is centred along the text and across it.
      {"LO5;DR0,1;LBAB\x03", "AB", {1080, 875}, {1080, 1175}},
      // Each line on its own: after CR LF the next is centred below the first's origin.
      {"LO5;LBAB\r\nC\x03", "C", {950, 600}, {1100, 600}},
  };
  for (const Case& c : cases) {
    const std::string stream =
        "IN;IP0,0,10000,8000;SR1,2;SP1;PA1000,1000;"s + c.stream + "PD;PR0,0;";
    const HpglDrawing d = interpretHpgl(stream);
    const HpglMark* m = labelWithText(d, c.text);
    ASSERT_NE(m, nullptr) << c.stream;
    EXPECT_TRUE(samePoints(m->points, {c.at})) << c.stream << " gave " << describe({m->points});
    const auto lines = linesOf(d);
    ASSERT_EQ(lines.size(), 1u) << c.stream;
    EXPECT_TRUE(samePoints({lines[0][0]}, {c.after})) << c.stream << " gave " << describe(lines);
  }
}

TEST(HpglRender, CharacterPlotSymbolsAndSlant) {
  // Characters 100 x 160 in cells of 150 x 320, as above.
  const std::string setup = "IN;IP0,0,10000,8000;SR1,2;SP1;PA1000,1000;";
  struct Case {
    const char* stream;
    HpglPoint after;
  };
  const Case moves[] = {
      {"CP2,1;", {1300, 1320}},  // two cells on, a line up
      {"CP;", {1000, 680}},      // a line down
      {"DR0,1;CP1,1;", {680, 1150}},
      {"ES1;LBAB\x03", {1600, 1000}},     // a cell of extra space after each character
      {"ES0,1;LB\r\n\x03", {1000, 360}},  // a line of extra space
      {"UC1,2,99,3,-4;", {1150, 1000}},   // a character of its own strokes: not drawn, a cell on
  };
  for (const Case& c : moves) {
    const auto lines = linesOf(interpretHpgl(setup + c.stream + "PD;PU;"));
    ASSERT_EQ(lines.size(), 1u) << c.stream;
    EXPECT_TRUE(samePoints(lines[0], {c.after})) << c.stream << " gave " << describe(lines);
  }
  // SM: the symbol centred on every point moved to, until SM; ends it.
  const HpglDrawing d = interpretHpgl(setup + "SM*;PA2000,2000;PD3000,2000;PU;SM;PA4000,4000;");
  std::vector<std::vector<HpglPoint>> stars;
  for (const HpglMark* m : marksOf(d, HpglMark::kLabel))
    if (m->text == "*") stars.push_back(m->points);
  ASSERT_EQ(stars.size(), 2u) << describe(stars);
  EXPECT_TRUE(samePoints(stars[0], {{1950, 1920}})) << describe(stars);
  EXPECT_TRUE(samePoints(stars[1], {{2950, 1920}})) << describe(stars);
  const auto lines = linesOf(d);
  ASSERT_EQ(lines.size(), 1u) << describe(lines);
  EXPECT_TRUE(samePoints(lines[0], {{2000, 2000}, {3000, 2000}})) << describe(lines);
  // ES spaces the characters apart; BL keeps a label, PB draws it where the pen is.
  const HpglDrawing spaced = interpretHpgl(setup +
                                           "ES.5;LBAB\x03"
                                           "BLCD\x03PA2000,2000;PB;");
  ASSERT_NE(labelWithText(spaced, "AB"), nullptr);
  EXPECT_DOUBLE_EQ(labelWithText(spaced, "AB")->char_step, 225);
  ASSERT_NE(labelWithText(spaced, "CD"), nullptr);
  EXPECT_TRUE(samePoints(labelWithText(spaced, "CD")->points, {{2000, 2000}}));
  const HpglDrawing hh = interpretHpgl(setup + "ES1;LBHH\x03");
  expectBox(inkBox(renderPageImage(hh)), pageBox(hh.sheet, {{1000, 1000}, {1400, 1160}}), "ES 1");
  // SL: the tangent of the lean.
  const HpglDrawing slanted = interpretHpgl(setup + "SL.5;LBA\x03SL;LBB\x03");
  EXPECT_DOUBLE_EQ(labelWithText(slanted, "A")->slant, 0.5);
  EXPECT_DOUBLE_EQ(labelWithText(slanted, "B")->slant, 0);
}

TEST(HpglRender, LabelsBeyondTheSheetsLimitsAreKept) {
  // A header above the A sheet's plotting area (its top is y 7962), on the paper's margin: kept,
  // and the sheet stays A. A window the stream sets still clips labels.
  const HpglDrawing d = interpretHpgl("IN;SP1;SI.1,.1;PA2000,8050;LBHEADER\x03");
  EXPECT_EQ(d.sheet, HpglSheet::kA);
  const HpglMark* header = labelWithText(d, "HEADER");
  ASSERT_NE(header, nullptr);
  const Box ink = inkBox(renderPageImage(d));
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.y1, pagePosition(HpglSheet::kA, kPngDotsPerInch, {0, 7962}).y);
  const HpglDrawing clipped =
      interpretHpgl("IN;SP1;IW0,0,10000,7000;SI.1,.1;PA2000,8050;LBHEADER\x03");
  EXPECT_TRUE(inkBox(renderPageImage(clipped)).empty());
}

TEST(HpglRender, PenWidths) {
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

TEST(HpglRender, IsotropicAndFactorScaling) {
  // P1-P2 4000 x 2000: 0..10 on both axes is 200 units a unit, the spare 2000 across split by the
  // left percentage; type 2 gives the units' plotter units outright.
  struct Case {
    const char* scale;
    std::vector<HpglPoint> line;
  };
  const Case cases[] = {
      {"SC0,10,0,10,1;", {{1000, 0}, {3000, 2000}}},
      {"SC0,10,0,10,1,0,0;", {{0, 0}, {2000, 2000}}},
      {"SC0,10,0,10,1,100,100;", {{2000, 0}, {4000, 2000}}},
      {"SC0,10,10,0,1;", {{1000, 2000}, {3000, 0}}},  // Y running down
      {"SC0,25,0,40,2;", {{0, 0}, {250, 400}}},
      {"SC0,10,0,10,0;", {{0, 0}, {4000, 2000}}},
  };
  for (const Case& c : cases) {
    const auto lines =
        linesOf(interpretHpgl("IN;IP0,0,4000,2000;"s + c.scale + "SP1;PA0,0;PD;PR10,10;"));
    ASSERT_EQ(lines.size(), 1u) << c.scale;
    EXPECT_TRUE(samePoints(lines[0], c.line)) << c.scale << " gave " << describe(lines);
  }
}

TEST(HpglRender, RotationTurnsTheFrameOnTheSheet) {
  // The A sheet's limits are 10365 x 7962: RO 90 puts the frame's origin at the lower right, its
  // X running up. P1-P2 is the turned sheet's: 7200 wide, 10000 high.
  struct Case {
    const char* stream;
    std::vector<std::vector<HpglPoint>> lines;
  };
  const Case cases[] = {
      {"RO90;SP1;PA0,0;PD1000,0,1000,500;", {{{10365, 0}, {10365, 1000}, {9865, 1000}}}},
      {"RO180;SP1;PA0,0;PD1000,0;", {{{10365, 7962}, {9365, 7962}}}},
      {"RO270;SP1;PA0,0;PD1000,0;", {{{0, 7962}, {0, 6962}}}},
      {"RO90;DF;SP1;PA0,0;PD1000,0;", {{{10365, 0}, {10365, 1000}}}},  // DF keeps it
      {"RO90;IN;SP1;PA0,0;PD1000,0;", {{{0, 0}, {1000, 0}}}},
      {"RO45;SP1;PA0,0;PD1000,0;", {{{0, 0}, {1000, 0}}}},  // no such turn
  };
  for (const Case& c : cases) {
    const auto lines = linesOf(interpretHpgl("IN;"s + c.stream));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.stream << " gave " << describe(lines);
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(samePoints(lines[k], c.lines[k])) << c.stream << " gave " << describe(lines);
  }
  const HpglDrawing d = interpretHpgl("IN;RO90;SP1;SR1,1;PA0,0;LBA\x03IW0,0,1000,2000;PD1,1;");
  const HpglMark* a = labelWithText(d, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->char_width, 72, 1e-6);
  EXPECT_NEAR(a->char_height, 100, 1e-6);
  EXPECT_NEAR(a->angle_rad, std::numbers::pi / 2, 1e-9);
  EXPECT_TRUE(samePoints(a->points, {{10365, 0}}));
  EXPECT_EQ(d.marks.back().window, (HpglWindow{8365, 0, 10365, 1000}));
  // IR: P1 and P2 in percent of the frame's limits, turned or not.
  struct Relative {
    const char* stream;
    double char_width;  // SR 1: 1 % of P1-P2 across
  };
  const Relative relative[] = {{"IR0,0,50,50;", 51.825}, {"RO90;IR0,0,50,50;", 39.81}};
  for (const Relative& r : relative) {
    const HpglDrawing rd = interpretHpgl("IN;"s + r.stream + "SP1;SR1,1;LBA\x03");
    ASSERT_NE(labelWithText(rd, "A"), nullptr) << r.stream;
    EXPECT_NEAR(labelWithText(rd, "A")->char_width, r.char_width, 1e-6) << r.stream;
  }
}

TEST(HpglRender, EncodedPolylines) {
  // Numbers of base 64 (63 on, the last digit from 191) or 32 after "7" (the last from 95),
  // least significant first, sign in the low bit: 1000 is "O" 0xDE, 0 is 0xBF, -500 "h" 0xCE.
  struct Case {
    const char* stream;
    std::vector<std::vector<HpglPoint>> lines;
    int pen;
  };
  const Case cases[] = {
      {"PA1000,1000;PEO\xDE\xBF;", {{{1000, 1000}, {2000, 1000}}}, 1},
      {"PA1000,1000;PE<O\xDE\xBFh\xCE\xBF;", {{{2000, 1000}, {1500, 1000}}}, 1},
      {"PA500,500;PE=O\xDE\xBF;", {{{500, 500}, {1000, 0}}}, 1},
      {"PE7O]`_;", {{{0, 0}, {1000, 0}}}, 1},
      {"PE>\xC3O\xDE\xBF;", {{{0, 0}, {250, 0}}}, 1},   // two bits of fraction
      {"PE:\xC3O\xDE\xBF;", {{{0, 0}, {1000, 0}}}, 2},  // pen 2
      {"PEO\xDE\xBF;PU;PA0,500;PD100,500;", {{{0, 0}, {1000, 0}}, {{0, 500}, {100, 500}}}, 1},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl("IN;SP1;"s + c.stream);
    const auto lines = linesOf(d);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.stream << " gave " << describe(lines);
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(samePoints(lines[k], c.lines[k])) << c.stream << " gave " << describe(lines);
    EXPECT_EQ(d.marks[0].pen, c.pen) << c.stream;
    EXPECT_TRUE(d.skipped.empty()) << c.stream;
  }
}

TEST(HpglRender, ThePrinterLanguageAroundHpgl2IsPassedOver) {
  // A job for a large-format printer: the job language, a reset, PCL settings, the switch into
  // HP-GL/2 and out, a raster row of three bytes among the instructions (read as HP-GL, they
  // would draw a circle).
  const HpglDrawing d = interpretHpgl(
      "\x1b%-12345X@PJL JOB NAME=\"PLOT\"\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b"
      "E\x1b&l1O"
      "\x1b&u600D\x1b*r0F\x1b%1BIN;SP1;PA100,100;PD200,200;\x1b*b3WCI9PU;\x1b%0A"
      "\x1b"
      "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X");
  const auto lines = linesOf(d);
  ASSERT_EQ(lines.size(), 1u) << describe(lines);
  EXPECT_TRUE(samePoints(lines[0], {{100, 100}, {200, 200}})) << describe(lines);
  EXPECT_TRUE(d.skipped.empty()) << d.skipped.begin()->first;
}

TEST(HpglRender, WhatIsNotDrawnIsCounted) {
  const HpglDrawing d =
      interpretHpgl("IN;VS5;FS2;SP1;UC1,2;UC;ZZ;PA100,100;ZZ5,5;PD;PU;FT11;CS0;CS5;OI;");
  const std::map<std::string, int> expected{
      {"CS 5", 1}, {"FT 11 without its RF", 1}, {"UC", 2}, {"ZZ", 2}};
  EXPECT_EQ(d.skipped, expected);
  // Their parameters are read with them: the pen is where PA left it.
  const auto lines = linesOf(d);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(samePoints(lines[0], {{100, 100}})) << describe(lines);
  // The system's own plots use nothing the renderer leaves out.
  EXPECT_TRUE(interpretHpgl(sample::partStream(64)).skipped.empty());
}

TEST(HpglRender, FitScalesTheDrawingsExtentOntoItsSheet) {
  // Written for a larger plotter: beyond the B sheet, clipped there; fitted, the whole line
  // fills the B sheet's width, centred across.
  HpglDrawing d = interpretHpgl(
      "IN;SP1;PA20000,20000;PD40000,30000;PU;SI1,1;PA25000,29000;"
      "LBA\x03");
  ASSERT_EQ(d.sheet, HpglSheet::kB);
  fitHpglDrawing(d);
  HpglWindow extent;
  ASSERT_TRUE(hpglExtent(d, extent));
  EXPECT_NEAR(extent.x0, 0, 1e-6);
  EXPECT_NEAR(extent.x1, 16640, 1e-6);
  EXPECT_NEAR((extent.y0 + extent.y1) / 2, 10365 / 2.0, 1e-6);
  // The pen keeps its width: the line's ends fill the sheet less the ink beyond them.
  const double k = (16640 - kPenWidthUnits) / 20000;
  EXPECT_NEAR(labelWithText(d, "A")->char_width, 400 * k, 1e-6);
  EXPECT_NEAR(d.marks[0].width, kPenWidthUnits, 1e-9);
  const double half = k * 5000 + kPenWidthUnits / 2;
  const Box ink = inkBox(renderPageImage(d));
  expectBox(ink, pageBox(HpglSheet::kB, {{0, 10365 / 2.0 - half}, {16640, 10365 / 2.0 + half}}),
            "fitted");
  HpglDrawing empty = interpretHpgl("IN;");
  fitHpglDrawing(empty);
  EXPECT_FALSE(hpglExtent(empty, extent));
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST(HpglRender, PicturesInThreeFormats) {
  struct Case {
    const char* name;
    bool known;
    PictureFormat format;
  };
  const Case names[] = {{"a.svg", true, PictureFormat::kSvg},
                        {"dir.x/A.PNG", true, PictureFormat::kPng},
                        {"plot.Pdf", true, PictureFormat::kPdf},
                        {"plot.gif", false, {}},
                        {"svg", false, {}}};
  for (const Case& c : names) {
    PictureFormat f = PictureFormat::kSvg;
    EXPECT_EQ(pictureFormatOf(c.name, f), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.name;
    }
  }

  const HpglDrawing d = interpretHpgl("IN;SP1;PA1000,1000;PD3000,1000;PU;SR;LBTAVI\x03");
  const std::string svg = pagePicture(d, PictureFormat::kSvg);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"792pt\" height=\"612pt\""), std::string::npos);  // 11 x 8.5 in
  EXPECT_EQ(pagePicture(d, PictureFormat::kPdf).rfind("%PDF", 0), 0u);

  // The PNG file holds the page's pixels.
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "hpgl_render.png";
  ASSERT_EQ(writePagePicture(d, path.string()), kNoError);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr));
  const PageImage image = renderPageImage(d);
  ASSERT_EQ(png.width, static_cast<unsigned>(image.width));
  ASSERT_EQ(png.height, static_cast<unsigned>(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i)
    ASSERT_EQ(uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2],
              image.pixels[i])
        << i;
  std::filesystem::remove(path);

  EXPECT_EQ(writePagePicture(d, (std::filesystem::path(testing::TempDir()) / "x.gif").string()),
            kIllegalFunctionCall);
  EXPECT_EQ(writePagePicture(d, "/nonexistent-directory/x.svg"), kPathFileAccessError);
}

TEST(HpglRender, PenColours) {
  EXPECT_EQ(penColour(1), 0x000000u);
  EXPECT_EQ(penColour(9), penColour(1));  // eight colours, then again
  for (int a = 1; a <= 8; ++a)
    for (int b = a + 1; b <= 8; ++b) EXPECT_NE(penColour(a), penColour(b)) << a << " " << b;
}

}  // namespace
}  // namespace tavi
