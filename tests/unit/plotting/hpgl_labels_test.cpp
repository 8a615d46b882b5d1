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

TEST(HpglLabels, CharactersAreStrokesOfThePen) {
  // Hershey's plain Roman H (the stroke font's): two stems the body's height and a bar across
  // at 11/21 of it. A 1 x 1.5 cm character (400 x 600 units) at (2000, 3000): a row a quarter
  // up crosses only the two stems, each as wide as the pen (0.3 mm, 1.2 pixels), not the
  // broad stems of a type face; the bar's row is ink from stem to stem.
  for (const char* pen : {"", "PW1;"}) {
    const std::string stream = "IN;SP1;"s + pen + "SI1,1.5;PA2000,3000;LBH\x03";
    const PageImage image = renderPageImage(interpretHpgl(stream));
    const HpglPoint low = pagePosition(HpglSheet::kA, kPngDotsPerInch, {2000, 3150});
    const HpglPoint bar = pagePosition(HpglSheet::kA, kPngDotsPerInch, {2000, 3000 + 600 * 11.0 / 21});
    const HpglPoint right = pagePosition(HpglSheet::kA, kPngDotsPerInch, {2400, 3000});
    const int from = static_cast<int>(low.x) - 5, to = static_cast<int>(right.x) + 5;
    EXPECT_EQ(inkRuns(image, static_cast<int>(low.y), true, from, to), 2) << stream;
    int widest = 0, run = 0;
    for (int x = from; x <= to; ++x) {
      run = isInk(image.at(x, static_cast<int>(low.y))) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
    EXPECT_LE(widest, *pen ? 5 : 3) << stream << ": a stem is the pen's width";
    EXPECT_GE(widest, *pen ? 3 : 1) << stream;
    int bar_ink = 0;
    for (int x = static_cast<int>(low.x) + 2; x <= static_cast<int>(right.x) - 2; ++x)
      bar_ink += isInk(image.at(x, static_cast<int>(bar.y)));
    EXPECT_GE(bar_ink, static_cast<int>(right.x - low.x) - 6) << stream << ": the bar";
  }
}

TEST(HpglLabels, CharacterSetsChooseWhatEachByteIs) {
  // The sets' tables (HP's Roman-8, the ISO 646 national sets, Latin 1, the Symbol set) against
  // the characters the label's marks carry; SO and SI shift to the alternate set and back
  // within a label, SA and SS between labels.
  struct Case {
    const char* sets;
    std::string text;
    std::u32string expected;
  };
  const Case cases[] = {
      {"", "A\x80", U"AÇ"},  // ASCII, and the PC's characters above
      {"CS277;", "\xd3\xdc\xbb\xb3", U"ÆÉ£°"},
      {"CS7;", "S\\;", U"ÆÉ£"},  // the 7475A's Roman-8 extensions: 7-bit bytes for the upper half
      {"CS14;", "\xe9\xdf", U"éß"},
      {"CS33;", "[\\]{|}~@", U"ÄÖÜäöüß§"},
      {"CS34;", "#@{|}", U"£àéùè"},
      {"CS35;", "#$", U"£$"},
      {"CS37;", "[\\]", U"¡Ñ¿"},
      {"CS621;", "abgpwABGDW", U"αβγπωΑΒΓΔΩ"},
      {"CA277;", "a\x0e\xd3\x0f" "b", U"aÆb"},
      {"CA621;SA;", "p\x0fp", U"πp"},
      {"CA621;SA;SS;", "p", U"p"},
  };
  for (const Case& c : cases) {
    const std::string stream = "IN;SP1;"s + c.sets + "PA1000,1000;LB" + c.text + "\x03";
    const HpglDrawing d = interpretHpgl(stream);
    std::u32string drawn;
    for (const HpglMark& m : d.marks)
      if (m.kind == HpglMark::kLabel) drawn += m.characters;
    EXPECT_EQ(drawn, c.expected) << stream;
    EXPECT_TRUE(d.skipped.empty()) << stream;
  }
  // Every character of Roman-8's upper half has its strokes: none is left blank, and one is
  // not its ASCII byte's ink.
  for (int byte = 161; byte <= 254; ++byte) {
    const HpglDrawing d = interpretHpgl("IN;SP1;CS277;PA1000,1000;LB"s + static_cast<char>(byte) + "\x03");
    EXPECT_FALSE(d.skipped.count("characters without a glyph")) << "byte " << byte;
  }
  const PageImage ae = renderPageImage(interpretHpgl("IN;SP1;CS7;SI1,1.5;PA2000,3000;LBS\x03"));
  const PageImage s = renderPageImage(interpretHpgl("IN;SP1;SI1,1.5;PA2000,3000;LBS\x03"));
  EXPECT_NE(ae.pixels, s.pixels) << "CS7's S is Æ";
  // A set the renderer does not know is named, and its bytes drawn as ASCII.
  const HpglDrawing other = interpretHpgl("IN;SP1;CS173;PA1000,1000;LBa\x03");
  EXPECT_EQ(other.skipped.count("CS 173"), 1u);
  EXPECT_EQ(other.marks.at(0).characters, U"a");
}

TEST(HpglLabels, CommentsAndTextAreNeverRunAsInstructions) {
  // CO's quoted text, a label's text and the buffered label's hold letters of instructions:
  // none is drawn or named, and what follows them is read again as instructions.
  struct Case {
    const char* stream;
    size_t lines, labels;
  };
  const Case cases[] = {
      {"IN;SP1;CO \"ER2000,2000 CI500\";PA100,100;", 0, 0},
      {"IN;SP1;CO\"DR IN PD PR;DT ZZ\";PA100,100;PD200,200;", 1, 0},
      {"IN;SP1;CO;PA100,100;PD200,200;", 1, 0},
      {"IN;SP1;PA100,100;LBCI500 ER20,20 PD\x03PU;", 0, 1},
      {"IN;SP1;BLPD1000,1000\x03PA100,100;", 0, 0},
      {"IN;SP1;DT*;LBSP0 PA0,0 EA9,9*PA100,100;PD200,200;", 1, 1},
  };
  for (const Case& c : cases) {
    const HpglDrawing d = interpretHpgl(c.stream);
    EXPECT_EQ(marksOf(d, HpglMark::kLine).size(), c.lines) << c.stream;
    EXPECT_EQ(marksOf(d, HpglMark::kLabel).size(), c.labels) << c.stream;
    EXPECT_TRUE(d.skipped.empty()) << c.stream << ": " << d.skipped.begin()->first;
  }
  // A comment whose closing quote never comes runs to the end of the file.
  EXPECT_TRUE(interpretHpgl("IN;SP1;CO \"PD1000,1000;").marks.empty());
}

TEST(HpglLabels, TheTerminatorPrintedOrNot) {
  // DT t,0 draws the terminator as the label's last character; DT t and DT t,1 do not.
  struct Case {
    const char* terminator;
    const char* text;
  };
  for (const Case& c : {Case{"DT#,0;", "Term#"}, Case{"DT#,1;", "Term"}, Case{"DT#;", "Term"},
                        Case{"DT#", "Term"}}) {
    const std::string stream = "IN;SP1;"s + c.terminator + "PA1000,1000;LBTerm#PA2000,2000;";
    const HpglDrawing d = interpretHpgl(stream);
    const auto labels = marksOf(d, HpglMark::kLabel);
    ASSERT_EQ(labels.size(), 1u) << stream;
    EXPECT_EQ(labels[0]->text, c.text) << stream;
  }
}

TEST(HpglLabels, CarriageReturnsAndVerticalText) {
  // The default cell: 0.75 % x 1.5 % of P1-P2 on the A sheet (10000 x 7200 units): characters
  // 75 x 108 units in cells 112.5 x 216. CP; is a carriage return and a line feed: back to where
  // the label began, one line down.
  const HpglDrawing d = interpretHpgl("IN;SP1;PA1000,5000;LBAB\x03" "CP;LBC\x03");
  const HpglMark* c = labelWithText(d, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->points[0].x, 1000, 1e-6);
  EXPECT_NEAR(c->points[0].y, 5000 - 216, 1e-6);
  // CR inside a label returns to the same place; a move sets a new one.
  const HpglDrawing cr = interpretHpgl("IN;SP1;PA1000,5000;LBAB\x03LB\rC\x03PA3000,3000;LBD\rE\x03");
  EXPECT_NEAR(labelWithText(cr, "C")->points[0].x, 1000, 1e-6);
  EXPECT_NEAR(labelWithText(cr, "E")->points[0].x, 3000, 1e-6);
  // DV 1: each character below the last by a cell's height (2 bodies), upright.
  const HpglDrawing down = interpretHpgl("IN;SP1;SI.5,.75;DV1;PA2000,5000;LBABC\x03");
  HpglWindow extent;
  ASSERT_TRUE(hpglExtent(down, extent));
  EXPECT_NEAR(extent.x0, 2000, 1e-6);
  EXPECT_NEAR(extent.x1, 2000 + 200, 1e-6);  // one body wide (0.5 cm)
  EXPECT_NEAR(extent.y1, 5000 + 300, 1e-6);  // the first body's top
  EXPECT_NEAR(extent.y0, 5000 - 2 * 600, 1e-6);  // two cells of 2 x 0.75 cm down
  expectBox(inkBox(renderPageImage(down)),
            pageBox(HpglSheet::kA, {{2000, 5000 - 1200}, {2200, 5300}}, kPenWidthUnits / 2),
            "DV1 column");
  // DV 3 goes up; DV; is along the line again.
  const HpglDrawing up = interpretHpgl("IN;SP1;SI.5,.75;DV3;PA2000,2000;LBAB\x03" "DV;LBCD\x03");
  ASSERT_TRUE(hpglExtent(up, extent));
  EXPECT_NEAR(extent.y1, 2000 + 1200 + 300, 1e-6);  // C's top: C goes on above B's cell
  EXPECT_NEAR(labelWithText(up, "CD")->advance_turn_deg, 0, 1e-9);
}

TEST(HpglLabels, NothingDrawnWithoutAPenIsSaid) {
  // By the book a stream that never selects a pen draws nothing; the drawing says so, so that
  // the tool can. A pen selected and put away is no such stream.
  EXPECT_TRUE(interpretHpgl("IN;PA1000,1000;PD2000,2000;LBText\x03").no_pen_selected);
  EXPECT_TRUE(interpretHpgl("IN;PA1000,1000;RA2000,2000;").no_pen_selected);
  EXPECT_FALSE(interpretHpgl("IN;SP1;SP0;PA1000,1000;PD2000,2000;").no_pen_selected);
  EXPECT_FALSE(interpretHpgl("IN;PA1000,1000;").no_pen_selected);  // nothing to draw
  EXPECT_FALSE(interpretHpgl("IN;SP1;PD2000,2000;").no_pen_selected);
}

}  // namespace
}  // namespace tavi
