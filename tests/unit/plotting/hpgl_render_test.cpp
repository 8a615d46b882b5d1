// The HP-GL renderer: the reader's state (sheet, frame, scaling, window, pages), where marks
// land on the page's pixels, and the page pictures in their three formats.
#include "plotting/hpgl_render.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "rigs/hpgl_pictures.h"
#include "rigs/plot_stream_sample.h"

namespace tavi {
namespace {

using namespace std::string_literals;
using namespace hpgl_test;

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

// The pixels of a PNG file's bytes, 0xRRGGBB, and the kind of PNG it is (its IHDR's colour
// type: 0 grey, 2 RGB, 3 palette).
struct DecodedPng {
  int colour_type = -1;
  std::vector<uint32_t> pixels;
};
DecodedPng decodePng(const std::string& bytes) {
  DecodedPng out;
  if (bytes.size() < 26) return out;
  out.colour_type = static_cast<uint8_t>(bytes[25]);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return out;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    out.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  return out;
}

TEST(HpglRender, PngPagesInTheSmallestKindThatHoldsThemExactly) {
  // Black pens only: grey; a few pens in lines along the axes: a palette (antialiased slopes in
  // colour make more shades than a palette holds); many colours: RGB. Each decodes to the
  // page's pixels exactly.
  std::string many = "IN;PW1;";
  for (int pen = 1; pen <= 40; ++pen)
    many += "PC" + std::to_string(pen) + "," + std::to_string(pen * 6) + "," +
            std::to_string(255 - pen * 6) + "," + std::to_string((pen * 37) % 256) + ";SP" +
            std::to_string(pen) + ";PA" + std::to_string(200 * pen) + ",1000;PD" +
            std::to_string(200 * pen + 1500) + ",6000;";
  struct Case {
    std::string stream;
    int colour_type;
  };
  const Case cases[] = {
      {"IN;SP1;PA1000,1000;PD3000,2000;SR;LBTAVI\x03", 0},
      {"IN;SP1;PA1000,1000;PD3000,1000,3000,2000;SP2;PD5000,2000;SP4;PD5000,4000;", 3},
      {many, 2},
      {"IN;", 0},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl(c.stream);
    const DecodedPng png = decodePng(pagePicture(d, PictureFormat::kPng));
    EXPECT_EQ(png.colour_type, c.colour_type) << c.stream.substr(0, 40);
    EXPECT_TRUE(png.pixels == renderPageImage(d).pixels) << c.stream.substr(0, 40);
  }
}

TEST(HpglRender, ThePagesOfAStream) {
  // PG ends a page when something was drawn since the last; the marks after the last PG are the
  // last page. All on one sheet, as the 7475A (which feeds no paper) draws them.
  const std::string stream =
      "IN;SP1;PA1000,1000;PD2000,2000;PG;PU;PG;PA3000,3000;PD4000,4000;PG;PU;PA5000,5000;PD6000,6000;";
  const std::vector<HpglDrawing> pages = interpretHpglPages(stream);
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<std::vector<HpglPoint>> expected = {
      {{1000, 1000}, {2000, 2000}}, {{3000, 3000}, {4000, 4000}}, {{5000, 5000}, {6000, 6000}}};
  for (size_t k = 0; k < pages.size(); ++k) {
    const auto lines = linesOf(pages[k]);
    ASSERT_EQ(lines.size(), 1u) << "page " << k;
    EXPECT_TRUE(samePoints(lines[0], expected[k])) << "page " << k << describe(lines);
  }
  EXPECT_EQ(linesOf(interpretHpgl(stream)).size(), 3u);
  // A stream without PG, or one that ends in PG, is its pages and no empty one more; a stream
  // of nothing is one empty page.
  EXPECT_EQ(interpretHpglPages("IN;SP1;PD100,100;PG;").size(), 1u);
  EXPECT_EQ(interpretHpglPages("IN;SP1;PD100,100;").size(), 1u);
  ASSERT_EQ(interpretHpglPages("").size(), 1u);
  EXPECT_TRUE(interpretHpglPages("").front().marks.empty());
  // The stream's own state goes on across pages: the pen, the line type, the scaling.
  const std::vector<HpglDrawing> state =
      interpretHpglPages("IN;SP2;LT2,4;SC0,100,0,100;PD10,10;PG;PU0,0;PD20,20;");
  ASSERT_EQ(state.size(), 2u);
  EXPECT_EQ(state[1].marks.at(0).pen, 2);
  EXPECT_FALSE(state[1].marks.at(0).dashes.empty());
}

TEST(HpglRender, SheetsOfTheSizePsGives) {
  // PS length, width in plotter units: a sheet of that plotting area (an HP-GL/2 plotter's),
  // its paper that size and P1, P2 at its corners: the page picture is the size the file asks.
  const HpglDrawing d = interpretHpgl("IN;PS20000,12000;SP1;PA0,0;PD20000,12000;");
  EXPECT_EQ(d.sheet, HpglSheet::kCustom);
  EXPECT_DOUBLE_EQ(d.size.limit_x, 20000);
  EXPECT_DOUBLE_EQ(d.size.limit_y, 12000);
  const PageImage image = renderPageImage(d);
  EXPECT_EQ(image.width, 1969);  // 20000 / 1016 inches at 100 dots an inch
  EXPECT_EQ(image.height, 1181);
  expectBox(inkBox(image), {0.5, 0.5, 1968.5, 1180.5}, "corner to corner");
  const std::string svg = pagePicture(d, PictureFormat::kSvg);
  EXPECT_NE(svg.find("width=\"1417.322835pt\" height=\"850.393701pt\""), std::string::npos) << svg.substr(0, 300);
  // SR is in percent of the sheet's P1-P2.
  const HpglDrawing sized = interpretHpgl("IN;PS20000,12000;SP1;SR1,2;PA5000,5000;LBH\x03");
  EXPECT_DOUBLE_EQ(sized.marks.at(0).char_width, 200);
  EXPECT_DOUBLE_EQ(sized.marks.at(0).char_height, 240);
  // The 7475A's own sheets stay theirs; PS of one length takes the width of the sheet it fits.
  EXPECT_EQ(interpretHpgl("IN;PS4;").sheet, HpglSheet::kA);
  EXPECT_EQ(interpretHpgl("IN;PS0;").sheet, HpglSheet::kB);
  EXPECT_DOUBLE_EQ(interpretHpgl("IN;PS9000;").size.limit_y, 7962);
  EXPECT_DOUBLE_EQ(interpretHpgl("IN;PS30000;").size.limit_y, 10365);
  // A roll many metres long is drawn at fewer dots an inch, never past 64 million pixels.
  const std::string roll = pagePicture(interpretHpgl("IN;PS4000000,40000;SP1;PD4000000,40000;"),
                                       PictureFormat::kPng);
  const DecodedPng png = decodePng(roll);
  EXPECT_FALSE(png.pixels.empty());
  EXPECT_LE(png.pixels.size(), 64000000u);
}

TEST(HpglRender, AFittedDrawingKeepsWhatItsOwnWindowHolds) {
  // A file for a larger plotter with no PS: its window beyond the B sheet is its own, so once
  // fitted onto the sheet the whole line inside the window is drawn; beyond the window, clipped.
  HpglDrawing d =
      interpretHpgl("IN;IW0,0,30000,20000;SP1;PA1000,1000;PD28000,18000;PD32000,18000;");
  ASSERT_EQ(d.sheet, HpglSheet::kB);
  EXPECT_EQ(d.marks.at(0).window, (HpglWindow{0, 0, 30000, 20000}));
  fitHpglDrawing(d);
  const Box ink = inkBox(renderPageImage(d));
  HpglWindow extent;
  ASSERT_TRUE(hpglExtent(d, extent));
  // The window's right edge fitted onto the sheet: 30000 of 32000 - 1000 units of extent.
  const double k = (extent.x1 - extent.x0 - kPenWidthUnits) / 31000;
  const HpglPoint window_right =
      pagePosition(HpglSheet::kB, kPngDotsPerInch, {extent.x0 + kPenWidthUnits / 2 + k * 29000, 0});
  EXPECT_NEAR(ink.x1, window_right.x, 2);
  const Box start = pageBox(HpglSheet::kB, {{extent.x0 + kPenWidthUnits / 2, 0}});
  EXPECT_NEAR(ink.x0, start.x0, 2);
}

TEST(HpglRender, TheSystemsOwnPlotIsDrawnAsBeforeButForItsLettering) {
  // The system's plot (tests/fixtures/PLOT.PLT) against the picture the renderer made of it
  // before its labels were pen strokes (tests/fixtures/hpgl): every pixel is the same outside
  // the labels' character cells. (The tool's test holds its SVG to the byte.)
  auto read = [](const char* name) {
    std::ifstream in(std::string(TAVI_SOURCE_DIR) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string plot = read("/tests/fixtures/PLOT.PLT");
  ASSERT_FALSE(plot.empty());
  const HpglDrawing d = interpretHpgl(plot);
  const PageImage now = renderPageImage(d);
  const DecodedPng before = decodePng(read("/tests/fixtures/hpgl/PLOT-screen-font.png"));
  ASSERT_EQ(before.pixels.size(), now.pixels.size());
  std::vector<bool> lettering(now.pixels.size());
  int labels = 0;
  for (const HpglMark& m : d.marks) {
    if (m.kind != HpglMark::kLabel) continue;
    ++labels;
    HpglDrawing one;
    one.marks = {m};
    HpglWindow cells;
    ASSERT_TRUE(hpglExtent(one, cells));
    // The cells grown by the type's reach below the line and a pen's width.
    const double grow = m.char_height * 0.4 + kPenWidthUnits;
    const Box b = pageBox(d.sheet, {{cells.x0, cells.y0}, {cells.x1, cells.y1}}, grow);
    for (int y = std::max(0, static_cast<int>(b.y0) - 1); y <= std::min(now.height - 1, static_cast<int>(b.y1) + 1); ++y)
      for (int x = std::max(0, static_cast<int>(b.x0) - 1); x <= std::min(now.width - 1, static_cast<int>(b.x1) + 1); ++x)
        lettering[static_cast<size_t>(y) * now.width + x] = true;
  }
  EXPECT_EQ(labels, 14);
  size_t different = 0, lettered_ink = 0;
  for (size_t i = 0; i < now.pixels.size(); ++i) {
    if (lettering[i]) {
      lettered_ink += isInk(now.pixels[i]);
      continue;
    }
    different += now.pixels[i] != before.pixels[i];
  }
  EXPECT_EQ(different, 0u);
  EXPECT_GT(lettered_ink, 500u);  // the labels are drawn
}

}  // namespace
}  // namespace tavi
