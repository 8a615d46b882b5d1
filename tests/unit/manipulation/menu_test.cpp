// The DATA MANIPULATION MENU: its layout, its loop, and the frame each operation runs in (the
// display saved, the pause, the display restored or redrawn).
#include "manipulation/manipulation_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "manipulation/operations.h"
#include "rigs/e2e_support.h"
#include "rigs/manipulation_fixture.h"

namespace tavi {
namespace {

TEST(ManipulationMenu, LayoutFromTheMainMenu) {
  const HeadlessRun run = runHeadless(startupToMainMenu() +
                                      "keys Down Enter\n"
                                      "wait DATA MANIPULATION MENU\n"
                                      "dump\n"
                                      "keys Left Enter\n"
                                      "wait MAIN MENU\n"
                                      "keys Down Right Enter\n" +
                                      confirmExitAndEnd());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::vector<std::string> menu = run.dump(0);
  ASSERT_GE(menu.size(), 6u);
  EXPECT_EQ(menu[0], "DATA MANIPULATION MENU");
  EXPECT_EQ(menu[1], " EXIT to MAIN MENU        Vertical offset          Scale by constant");
  EXPECT_EQ(menu[2], " Spectral subtraction     Baseline adjust          Integrate");
  EXPECT_EQ(menu[3], " Shift                    Expand                   Smooth");
  EXPECT_EQ(menu[4], " Input from keyboard      Move data                Double integral");
  EXPECT_EQ(menu[5], " Peak heights");
}

// The highlight starts on Vertical offset and stays on the item last chosen: Enter twice runs
// it twice; Left from it is EXIT.
TEST(ManipulationMenu, HighlightStartsOnTheFirstOperationAndStays) {
  ManipulationFixture f(
      "keys Enter\nline 0\nline 1\nline 5\nkeys Enter\n"
      "keys Enter\nline 1\nline 2\nline 5\nkeys Enter\n"
      "keys Left Enter\n");
  BuildHighlightBox(f.ws, f.p());
  f.ws.sample(0, 10) = 3;
  f.run(manipulationMenu);
  EXPECT_EQ(f.ws.sample(2, 10), 13);
  EXPECT_EQ(f.ws.Session.CurrentArray, 2);
  EXPECT_EQ(f.t.row(1), "DATA MANIPULATION MENU");
}

struct FrameCase {
  const char* name;
  Attachment operation;
  const char* keys;
  std::vector<int> displayed;
  int16_t current;  // CurrentArray before
  bool redrawn;     // the picture changes
  void (*prepare)(Workspace&) = nullptr;
};

// Peaks of array 3 inside the cursors 200..700.
void peaksInArray3(Workspace& ws) {
  ws.sample(3, 300) = 1500;
  ws.sample(3, 450) = -800;
}

// After the frame the screen shows the display as it now stands: a displayed array that changed
// is drawn again, an array written that was not shown goes on the display, and an untouched
// display comes back as it was.
TEST(OperationFrame, RestoresOrRedrawsTheDisplay) {
  const FrameCase cases[] = {
      {"offset into a shown array",
       verticalOffset,
       "line 0\nline 1\nline 1000\nkeys Enter\n",
       {1},
       0,
       true},
      {"offset into an array not shown",
       verticalOffset,
       "line 0\nline 3\nline 1000\nkeys Enter\n",
       {1},
       0,
       true},
      // A flat source gives no factor from the cursors: nothing is written.
      {"scale that writes nothing",
       scaleByConstant,
       "line 3\nline 4\nline\nkeys Enter\n",
       {1},
       0,
       false},
      // The substituted array is redrawn when shown, even when it is not the current one.
      {"substitution in a shown array",
       inputFromKeyboard,
       "line 2\nline 1500\nkeys Enter\n",
       {1, 2},
       0,
       true},
      // The cursors moved onto the peaks of an array not shown: the lines move on the picture.
      {"peaks of an array not shown",
       peakHeights,
       "line 3\nkeys Enter\n",
       {1},
       0,
       true,
       peaksInArray3},
  };
  for (const FrameCase& c : cases) {
    ManipulationFixture f(c.keys);
    for (int k : c.displayed) f.ws.ArrayOnDisplay[k] = 1;
    f.ws.Session.CurrentArray = c.current;
    f.cursors(200, 700);
    if (c.prepare) c.prepare(f.ws);
    redrawDisplay(f.ws, f.p());
    const std::vector<uint8_t> before = f.t.screen.pixels;
    runOperation(f.ws, f.p(), c.operation);
    EXPECT_TRUE(f.t.keys->finished()) << c.name;
    const std::vector<uint8_t> restored = f.t.screen.pixels;
    EXPECT_EQ(restored != before, c.redrawn) << c.name;
    if (c.operation == verticalOffset) {
      EXPECT_EQ(f.ws.ArrayOnDisplay[f.ws.Session.CurrentArray], 1) << c.name;
    }
    // What a full redraw of the present state gives.
    redrawDisplay(f.ws, f.p());
    EXPECT_TRUE(restored == f.t.screen.pixels) << c.name;
    EXPECT_EQ(f.ws.Session.RedrawPending, 0) << c.name;
    EXPECT_EQ(f.t.screen.window_top, 1) << c.name;
    EXPECT_EQ(f.t.screen.window_bottom, 6) << c.name;
  }
}

// The pause follows the completion line.
TEST(OperationFrame, PausesAfterTheCompletionLine) {
  ManipulationFixture f("line 0\nline 1\nline 5\ndump\nkeys Enter\n");
  runOperation(f.ws, f.p(), verticalOffset);
  const auto dumps = splitDumps(f.t.dumps.str());
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0][4], " 5  added to array  0  and stored in array  1 .");
  EXPECT_EQ(dumps[0][5], " Hit ENTER to continue.");
}

}  // namespace
}  // namespace tavi
