// Labels: sizes, directions, origins, the stroke font, character sets, the terminator, and
// what is never read as an instruction.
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

TEST(HpglLabels, LabelsTakeTheSizeAndDirectionInForce) {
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

TEST(HpglLabels, LabelInkFillsItsCharacterBodies) {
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

TEST(HpglLabels, LabelOriginsPlaceEachLineAboutThePen) {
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

TEST(HpglLabels, CharacterPlotSymbolsAndSlant) {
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

TEST(HpglLabels, LabelsBeyondTheSheetsLimitsAreKept) {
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

}  // namespace
}  // namespace tavi
