// The PLOTTER MENU and the PLOT MENU: what they show for the settings, and what each item and
// question does to them.
#include "plotting/plot_menu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"

namespace tavi {
namespace {

struct PlotMenuFixture {
  explicit PlotMenuFixture(const std::string& script) : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    initialiseWorkspace(ws, "Tester");
  }
  // Runs the PLOT MENU on the script; true when the script ended with the menu's EXIT.
  bool runPlotMenu() {
    plotMenu(ws, t.p());
    return t.keys->finished();
  }
  std::vector<std::vector<std::string>> dumps() const { return splitDumps(t.dumps.str()); }
  TestPlatform t;
  Workspace ws;
};

// A menu line: the items' texts at columns 1, 26 and 51, trailing blanks removed.
std::string menuLine(std::initializer_list<std::string> items) {
  std::string line;
  size_t column = 0;
  for (const std::string& item : items) {
    if (line.size() < column) line.resize(column, ' ');
    line += item;
    column += 25;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The keys from the first action item (4) to item k and Enter; then back to EXIT and Enter.
std::string choose(int item) {
  std::string keys = "keys";
  for (int k = 4; k < item; ++k) keys += " Right";
  return keys + " Enter\n";
}
const char* kExit = "keys Up Up Up Up Enter\n";

TEST(PlotterMenu, ShowsItsThreeItemsAndOpensThePlotMenu) {
  PlotMenuFixture f(
      "dump\n"
      "keys Enter\n"  // " Plotter", the item it starts on
      "dump\n"
      "keys Up Enter\n"  // EXIT to PLOTTER MENU
      "dump\n"
      "keys Left Enter\n");  // still on " Plotter": left to EXIT
  plotterMenu(f.ws, f.t.p());
  EXPECT_TRUE(f.t.keys->finished());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0][0], "PLOTTER MENU");
  EXPECT_EQ(dumps[0][1], menuLine({" EXIT to MAIN MENU", " Plotter", " Spectrometer plotter"}));
  EXPECT_EQ(dumps[1][0], "PLOT MENU");
  EXPECT_EQ(dumps[2], dumps[0]);
}

TEST(PlotMenu, ShowsTheStartUpSettings) {
  PlotMenuFixture f(std::string("dump\n") + kExit);
  ASSERT_TRUE(f.runPlotMenu());
  const auto rows = f.dumps().at(0);
  EXPECT_EQ(rows[0], "PLOT MENU");
  EXPECT_EQ(rows[1], menuLine({" EXIT to PLOTTER MENU", " PLOT this array", " Array   0"}));
  EXPECT_EQ(rows[2], menuLine({" Plotter is H-P", " # of pens=  2", " Paper 8.5 X 11"}));
  EXPECT_EQ(rows[3],
            menuLine({" Length(in.)X= 8  Y=  6", " Draw axes", " Plot pen# 1  Axes pen# 1"}));
  EXPECT_EQ(rows[4],
            menuLine({" Y ticks= 3 X ticks= 5", " Enter axes titles", " Plot spec parms"}));
  EXPECT_EQ(rows[5], "");
}

TEST(PlotMenu, PaperToggleShrinksTheLengthsToTheSmallPaper) {
  PlotMenuFixture f(choose(kPaperItem) + "dump\nkeys Enter\ndump\n" + kExit);
  f.ws.Plotting.Paper = kPaperB;
  f.ws.Plotting.AxisLengthX = 12;
  f.ws.Plotting.AxisLengthY = 8;
  ASSERT_TRUE(f.runPlotMenu());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][2], menuLine({" Plotter is H-P", " # of pens=  2", " Paper 8.5 X 11"}));
  EXPECT_EQ(dumps[0][3].substr(0, 24), " Length(in.)X= 8  Y=  6 ");
  // Back to the big paper: the lengths stay 8 x 6.
  EXPECT_EQ(dumps[1][2], menuLine({" Plotter is H-P", " # of pens=  2", " Paper 11 X 17"}));
  EXPECT_EQ(f.ws.Plotting.Paper, kPaperB);
  EXPECT_EQ(f.ws.Plotting.AxisLengthX, 8);
  EXPECT_EQ(f.ws.Plotting.AxisLengthY, 6);
}

// With the axes off line 5 and the axes pen go, and the selection ends at item 11: Down from
// item 10 lands on the pen numbers, not on the titles below it.
TEST(PlotMenu, AxesOffHideLineFiveAndStopAtThePenItem) {
  PlotMenuFixture f(choose(kDrawAxesItem) +
                    "dump\n"
                    "keys Down Enter\n"
                    "wait Choose pen for axes (1- 2 )\n"
                    "line 2\n"
                    "wait Choose pen for plotting data (1 2 )\n"
                    "dump\n"
                    "line 2\n"
                    "keys Left Enter\n"  // item 10 again: the axes back on
                    "dump\n" +
                    kExit);
  ASSERT_TRUE(f.runPlotMenu());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0][3], menuLine({" Length(in.)X= 8  Y=  6", " Don't Draw axes", " Plot pen# 1"}));
  EXPECT_EQ(dumps[0][4], "");
  // The prompt moves to the next print zone before the answer marker.
  EXPECT_EQ(dumps[1][0], "Choose pen for plotting data (1 2 )       ?");
  EXPECT_EQ(f.ws.Plotting.DrawAxes, "Y");
  EXPECT_EQ(f.ws.Plotting.AxesPen, 2);
  EXPECT_EQ(f.ws.Plotting.DataPen, 2);
  EXPECT_EQ(dumps[2][3],
            menuLine({" Length(in.)X= 8  Y=  6", " Draw axes", " Plot pen# 2  Axes pen# 2"}));
  EXPECT_EQ(dumps[2][4],
            menuLine({" Y ticks= 3 X ticks= 5", " Enter axes titles", " Plot spec parms"}));
}

// The number of pens: 2 and 6 for H-P, any other count back to 2; with Other neither the count
// nor the pen numbers change, and the menu shows no numbers for them.
TEST(PlotMenu, PensChangeOnlyForTheHpPlotter) {
  struct Case {
    int16_t type, pensBefore, pensAfter;
  };
  const Case cases[] = {
      {kHpPlotter, 2, 6}, {kHpPlotter, 6, 2}, {kHpPlotter, 4, 2}, {kOtherPlotter, 6, 6}};
  for (const Case& c : cases) {
    PlotMenuFixture f(choose(kPenCountItem) + "dump\n" + kExit);
    f.ws.Plotting.PlotterType = c.type;
    f.ws.Plotting.PenCount = c.pensBefore;
    ASSERT_TRUE(f.runPlotMenu());
    EXPECT_EQ(f.ws.Plotting.PenCount, c.pensAfter) << c.type << " " << c.pensBefore;
    const auto rows = f.dumps().at(0);
    if (c.type == kHpPlotter) continue;
    EXPECT_EQ(rows[2], menuLine({" Plotter is Other", " # of pens=", " Paper 8.5 X 11"}));
    EXPECT_EQ(rows[3], menuLine({" Length(in.)X= 8  Y=  6", " Draw axes", " Plot pen# Axes pen#"}));
  }
  // Other: the pen-number item asks nothing (the script has no answers for it).
  PlotMenuFixture other(choose(kPenNumbersItem) + kExit);
  other.ws.Plotting.PlotterType = kOtherPlotter;
  ASSERT_TRUE(other.runPlotMenu());
  // The type item goes H-P, Other, H-P.
  PlotMenuFixture type(choose(kPlotterTypeItem) + "dump\nkeys Enter\ndump\n" + kExit);
  ASSERT_TRUE(type.runPlotMenu());
  EXPECT_EQ(type.dumps().at(0)[2].substr(0, 17), " Plotter is Other");
  EXPECT_EQ(type.dumps().at(1)[2].substr(0, 16), " Plotter is H-P ");
  EXPECT_EQ(type.ws.Plotting.PlotterType, kHpPlotter);
}

// 1 asks again and 0 keeps the count; numbers outside 0 to 10 ask again.
TEST(PlotMenu, TickCountsRefuseOneAndKeepOnZero) {
  PlotMenuFixture f(choose(kTickCountsItem) +
                    "wait How many axis ticks along the Y axis (2-10)  3 ?\n"
                    "dump\n"
                    "line 1\n"
                    "wait How many axis ticks along the Y axis (2-10)  3 ?\n"
                    "line 0\n"
                    "wait How many axis ticks along the X axis (2-10)  5 ?\n"
                    "line 11\n"
                    "line -1\n"
                    "line 7\n"
                    "dump\n" +
                    kExit);
  ASSERT_TRUE(f.runPlotMenu());
  EXPECT_EQ(f.ws.Plotting.YTicks, 3);
  EXPECT_EQ(f.ws.Plotting.XTicks, 7);
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][0], "How many axis ticks along the Y axis (2-10)  3 ?");
  EXPECT_EQ(dumps[1][4],
            menuLine({" Y ticks= 3 X ticks= 7", " Enter axes titles", " Plot spec parms"}));
}

// Out-of-range lengths are asked again; each non-zero answer is kept as it comes, so the last
// one, in range, stays. The limits follow the paper.
TEST(PlotMenu, AxisLengthsWithinThePaper) {
  struct Case {
    const char* paper;
    const char* xPrompt;
    const char* yPrompt;
  };
  const Case cases[] = {
      // After a prompt ending at column 41 the next print zone is column 43; after one ending at
      // column 42 it is column 57, since the step always moves on.
      {kPaperA, "Enter the X axis length (1 -  8  inches)  ?",
       "Enter the Y axis length (1 -  6  inches)"},
      {kPaperB, "Enter the X axis length (1 -  12  inches)               ?",
       "Enter the Y axis length (1 -  8  inches)"},
  };
  for (const Case& c : cases) {
    PlotMenuFixture f(choose(kAxisLengthsItem) +
                      "wait Enter the X axis length\n"
                      "dump\n"
                      "line 13\n"
                      "line 0\n"
                      "line 7.5\n"
                      "wait " +
                      std::string(c.yPrompt) +
                      "\n"
                      "line 0.5\n"
                      "line 5.25\n" +
                      kExit);
    f.ws.Plotting.Paper = c.paper;
    ASSERT_TRUE(f.runPlotMenu()) << c.paper;
    EXPECT_EQ(f.dumps().at(0)[0], c.xPrompt);
    EXPECT_EQ(f.ws.Plotting.AxisLengthX, 7.5f);
    EXPECT_EQ(f.ws.Plotting.AxisLengthY, 5.25f);
  }
}

TEST(PlotMenu, AxisTitlesKeepTheOldOneOnAnEmptyLine) {
  PlotMenuFixture f(choose(kAxisTitlesItem) +
                    "wait Enter NEW X axis label\n"
                    "dump\n"
                    "line Field (G)\n"
                    "wait Enter NEW Y axis label\n"
                    "dump\n"
                    "line\n" +
                    kExit);
  f.ws.Plotting.YAxisLabel = "Intensity";
  ASSERT_TRUE(f.runPlotMenu());
  EXPECT_EQ(f.ws.Plotting.XAxisLabel, "Field (G)");
  EXPECT_EQ(f.ws.Plotting.YAxisLabel, "Intensity");
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][0], "X axis label is now -");
  EXPECT_EQ(dumps[0][1], "Enter NEW X axis label ?");
  EXPECT_EQ(dumps[1][0], "Y axis label is now - Intensity");
}

TEST(PlotMenu, ArrayItemAndParameterFlag) {
  PlotMenuFixture f(choose(kPlotArrayChoiceItem) +
                    "wait Input the source array number (0 - 31 )\n"
                    "line 2\n"
                    "keys Down Down Down Enter\n"  // item 14
                    "dump\n"
                    "keys Enter\n"
                    "dump\n"
                    "keys Up Up Up Up Enter\n");
  ASSERT_TRUE(f.runPlotMenu());
  EXPECT_EQ(f.ws.Session.CurrentArray, 2);
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][1], menuLine({" EXIT to PLOTTER MENU", " PLOT this array", " Array   2"}));
  EXPECT_EQ(dumps[0][4],
            menuLine({" Y ticks= 3 X ticks= 5", " Enter axes titles", " No spec parms"}));
  EXPECT_EQ(dumps[1][4],
            menuLine({" Y ticks= 3 X ticks= 5", " Enter axes titles", " Plot spec parms"}));
  EXPECT_EQ(f.ws.Plotting.PlotParameters, "Y");
}

}  // namespace
}  // namespace tavi
