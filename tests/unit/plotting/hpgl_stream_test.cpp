// The HP-GL stream of a plot, computed from the workspace's values alone.
#include "plotting/hpgl_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavi {
namespace {

// A workspace of two 9-point arrays; array 0 holds the samples given.
Workspace smallWorkspace(std::vector<int16_t> samples = {}) {
  Workspace ws;
  ws.MaxPoint = 8;
  ws.MaxArray = 1;
  initialiseWorkspace(ws, "Tester");
  for (size_t i = 0; i < samples.size(); ++i) ws.sample(0, static_cast<int>(i)) = samples[i];
  return ws;
}

// The stream's lines without their CR LF.
std::vector<std::string> linesOf(const HpglStream& s) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < s.writeCount(); ++k) {
    const std::string_view w = s.write(k);
    EXPECT_EQ(w.substr(w.size() - 2), "\r\n");
    lines.emplace_back(w.substr(0, w.size() - 2));
  }
  return lines;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

bool holds(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The zone steps of a line of items: each item followed by blanks up to the next multiple of
// 14 characters.
std::string zoned(std::initializer_list<std::string> items) {
  std::string line;
  for (const std::string& item : items) {
    line += item;
    line.append((line.size() / 14 + 1) * 14 - line.size(), ' ');
  }
  return line;
}

TEST(HpglStream, PlotRectangleOnBothPapers) {
  struct Case {
    const char* paper;
    float x, y;
    PlotRectangle expected;
  };
  const Case cases[] = {
      // 8 x 1016.26 = 8130.08 and 6 x 1016.26 = 6097.56 round to 8130 and 6098.
      {kPaperA, 8, 6, {1608, 1173, 9738, 7271}},
      {kPaperB, 12, 8, {2705, 1608, 14900, 9738}},
      {kPaperA, 1, 1, {1608, 1173, 2624, 2189}},
  };
  for (const Case& c : cases) {
    PlotSettings s;
    s.Paper = c.paper;
    s.AxisLengthX = c.x;
    s.AxisLengthY = c.y;
    const PlotRectangle r = plotRectangle(s);
    EXPECT_EQ(r.p1x, c.expected.p1x) << c.paper;
    EXPECT_EQ(r.p1y, c.expected.p1y) << c.paper;
    EXPECT_EQ(r.p2x, c.expected.p2x) << c.paper << " " << c.x;
    EXPECT_EQ(r.p2y, c.expected.p2y) << c.paper << " " << c.y;
  }
}

// "IP", 12 blanks, then each number with its blanks and 8 blanks of zone step, then ";": 71
// characters. The input window (IW) is the same rectangle.
TEST(HpglStream, RowSixIsSeventyOneCharacters) {
  const auto lines = linesOf(hpglStream(smallWorkspace(), 0));
  const std::string ip = "IP" + std::string(12, ' ') + " 1608 " + std::string(8, ' ') + " 1173 " +
                         std::string(8, ' ') + " 9738 " + std::string(8, ' ') + " 7271 " +
                         std::string(8, ' ') + ";";
  EXPECT_EQ(ip.size(), 71u);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], ip);
  EXPECT_EQ(countOf(lines, "IW" + ip.substr(2)), 1u);
}

TEST(HpglStream, PenSelectOnlyForSixPens) {
  struct Case {
    int16_t pens;
    const char* paper;
    std::string thirdLine;  // its beginning
  };
  const Case cases[] = {
      {2, kPaperA, "IP"},
      {2, kPaperB, "IP"},
      {6, kPaperB, zoned({"PS", " 1 "}) + ";"},
      {6, kPaperA, zoned({"PS", " 4 "}) + ";"},
  };
  for (const Case& c : cases) {
    Workspace ws = smallWorkspace();
    ws.Plotting.PenCount = c.pens;
    ws.Plotting.Paper = c.paper;
    ws.Plotting.AxesPen = 3;
    ws.Plotting.DataPen = 5;
    const auto lines = linesOf(hpglStream(ws, 0));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\x1b.@:\x1b.H:\x1b.E");
    EXPECT_EQ(lines[1], "IN;");
    EXPECT_EQ(lines[2].substr(0, c.thirdLine.size()), c.thirdLine) << c.pens << c.paper;
    EXPECT_EQ(countOf(lines, zoned({"VS 7 TL 1,1 SP", " 3 "}) + ";"), 1u);
    EXPECT_EQ(countOf(lines, zoned({"SP", " 5 "}) + ";"), 1u);
    EXPECT_EQ(lines.back(), "SP0;");
  }
}

// Three Y ticks at the top, middle and bottom of the axis; five X ticks evenly spaced, the
// first at the origin.
TEST(HpglStream, TicksAlongBothAxes) {
  const auto lines = linesOf(hpglStream(smallWorkspace(), 0));
  EXPECT_EQ(countOf(lines, zoned({"PA", " 0 ", " 614.4 "}) + "PD YT;"), 1u);
  EXPECT_EQ(countOf(lines, zoned({"PA", " 0 ", " 0 "}) + " YT;"), 1u);
  EXPECT_EQ(countOf(lines, zoned({"PA", " 0 ", "-614.4 "}) + " YT;"), 1u);
  EXPECT_EQ(countOf(lines, "XT;"), 1u);
  for (const char* x : {" 2 ", " 4 ", " 6 ", " 8 "})
    EXPECT_EQ(countOf(lines, zoned({"PA", x, "-614.4 "}) + " XT;"), 1u) << x;
  size_t yTicks = 0, xTicks = 0;
  for (const std::string& l : lines) {
    yTicks += l.ends_with("YT;");
    xTicks += l.ends_with("XT;");
  }
  EXPECT_EQ(yTicks, 3u);
  EXPECT_EQ(xTicks, 5u);
}

// The X labels run in field from the left edge of the window, or with no field sweep in scan
// time from the start of the scan: u = scanTime / lastPoint.
TEST(HpglStream, XLabelsInFieldOrInTime) {
  struct Case {
    float sweep;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {100, {" 3350", " 3375", " 3400", " 3425", " 3450"}},
      {0, {" 0", " 50", " 100", " 150", " 200"}},
  };
  for (const Case& c : cases) {
    Workspace ws = smallWorkspace();
    ws.ArrayHeaders[0].fieldCenter = 3400;
    ws.ArrayHeaders[0].fieldSweep = c.sweep;
    ws.ArrayHeaders[0].scanTime = 200;
    const auto lines = linesOf(hpglStream(ws, 0));
    const auto xt = std::find(lines.begin(), lines.end(), "XT;");
    ASSERT_NE(xt, lines.end());
    std::vector<std::string> labels;  // the text after each "LB" line from the X axis on
    for (auto it = xt; it + 1 != lines.end() && *it != "PU;"; ++it)
      if (*it == "LB") labels.push_back(*(it + 1));
    EXPECT_EQ(labels, c.labels) << c.sweep;
  }
}

// With the axes off, rows 9 and 10 go, even with the parameters flag on.
TEST(HpglStream, AxesOffLeaveOnlyTheFrameAndTheTrace) {
  Workspace ws = smallWorkspace({0, 10, 20, 30, 40, 50, 60, 70, 80});
  ws.Plotting.DrawAxes = "N";
  ws.Plotting.PlotParameters = "Y";
  const auto lines = linesOf(hpglStream(ws, 0));
  ASSERT_EQ(lines.size(), 5u + 6 + 2 + 9 + 1);
  EXPECT_EQ(lines[4], zoned({"VS 7 TL 1,1 SP", " 1 "}) + ";");
  EXPECT_EQ(lines[5].substr(0, 2), "IW");
  EXPECT_FALSE(holds(lines, "LB"));
  EXPECT_FALSE(holds(lines, "YT;"));
  EXPECT_EQ(lines[11], "PA    0    0");
  EXPECT_EQ(lines[12], "PD;");
  EXPECT_EQ(lines[21], "PA    8   24;");
}

TEST(HpglStream, FileNameOnlyWhenNotBlank) {
  struct Case {
    const char* fileName;  // nullptr: never assigned (zero characters)
    bool shown;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"        ", false}, {"CUSO4", true}};
  for (const Case& c : cases) {
    Workspace ws = smallWorkspace();
    if (c.fileName) ws.ArrayHeaders[0].fileName = c.fileName;
    const auto lines = linesOf(hpglStream(ws, 0));
    EXPECT_EQ(holds(lines, "FILE: "), c.shown) << (c.fileName ? c.fileName : "(never)");
    EXPECT_TRUE(holds(lines, "CAV: "));
  }
  Workspace ws = smallWorkspace();
  ws.ArrayHeaders[0].fileName = "CUSO4";
  EXPECT_TRUE(holds(linesOf(hpglStream(ws, 0)),
                    zoned({"CAV: " + std::string(20, ' '), "FILE: CUSO4   "}) + "\x03"));
}

// Samples beyond the window are drawn at its edge; the first move goes where the sample is.
TEST(HpglStream, TraceClampedToTheWindow) {
  Workspace ws = smallWorkspace({3000, -100, 2100, -2100, 0, 1000, 0, 0, 0});
  ws.Display.ViewTop = 1000;
  ws.Display.ViewBottom = -1000;
  ws.Display.ViewRight = 5;
  const auto lines = linesOf(hpglStream(ws, 0));
  const auto first = std::find(lines.begin(), lines.end(), "PA    0  900");
  ASSERT_NE(first, lines.end());
  const std::vector<std::string> trace(first, first + 8);
  EXPECT_EQ(trace, (std::vector<std::string>{"PA    0  900", "PD;", "PA    0  300;",
                                             "PA    1  -30;", "PA    2  300;", "PA    3 -300;",
                                             "PA    4    0;", "PA    5  300;"}));
  EXPECT_EQ(*(first + 8), "SP0;");
}

// Real items never take an exponent: a field centre of 12345678 G is written with all its
// digits.
TEST(HpglStream, RealItemsInPlainDecimals) {
  Workspace ws = smallWorkspace();
  ws.ArrayHeaders[0].fieldCenter = 12345678;
  ws.ArrayHeaders[0].modAmp = 0.000125f;
  const auto lines = linesOf(hpglStream(ws, 0));
  EXPECT_TRUE(holds(lines, "FC =  12345680 "));
  EXPECT_TRUE(holds(lines, "MA =  .000125 "));
  // Label texts are texts, and the gain has its own exponent field.
  for (size_t k = 1; k < lines.size(); ++k) {
    if (lines[k - 1] == "LB" || lines[k].find("RG = ") != std::string::npos) continue;
    EXPECT_EQ(lines[k].find("E+"), std::string::npos) << lines[k];
    EXPECT_EQ(lines[k].find("E-"), std::string::npos) << lines[k];
  }
}

// The whole plot of points 1 to 7 of a 9-point array, byte for byte.
TEST(HpglStream, WholeStreamMatchesTheFixture) {
  Workspace ws = smallWorkspace({0, 100, 250, -100, 300, 2100, -2100, 40, -7});
  ArrayHeader& h = ws.ArrayHeaders[0];
  h.fieldCenter = 3400;
  h.fieldSweep = 100;
  h.frequency = 9.5f;
  h.recGain = 20000;
  h.modAmp = 1.25f;
  h.scanTime = 200;
  h.recPhase = 90;
  h.power = 2;
  h.cavity = "TE102";
  h.comment = "Copper sulphate standard";
  h.fileName = "CUSO4";
  ws.Plotting.XAxisLabel = "Field (G)";
  ws.Plotting.YAxisLabel = "Signal";
  ws.Display.ViewLeft = 1;
  ws.Display.ViewRight = 7;
  ws.Display.LeftCursor = 1;
  ws.Display.RightCursor = 7;

  std::ifstream in(TAVI_SOURCE_DIR "/tests/fixtures/PLOT.PLT", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string fixture{std::istreambuf_iterator<char>(in), {}};
  const HpglStream stream = hpglStream(ws, 0);
  EXPECT_EQ(stream.bytes, fixture);
  // One write per line; the first holds the query only.
  EXPECT_EQ(stream.write(0), "\x1b.@:\x1b.H:\x1b.E\r\n");
  EXPECT_EQ(stream.writeCount(),
            static_cast<size_t>(std::count(fixture.begin(), fixture.end(), '\n')));
}

}  // namespace
}  // namespace tavi
