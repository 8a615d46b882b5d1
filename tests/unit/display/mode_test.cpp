// The display mode: the DISPLAY MENU and its keys, on the scripted keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rigs/display_fixture.h"

namespace tavi {
namespace {

std::vector<int> displayed(const Workspace& ws) {
  std::vector<int> arrays;
  for (int k = 0; k <= ws.MaxArray; ++k)
    if (ws.ArrayOnDisplay[k] != 0) arrays.push_back(k);
  return arrays;
}

// Runs the display mode on the script; a script that runs out is a failure of the case.
void run(DisplayFixture& f, const std::string& what) {
  try {
    runDisplay(f.ws, f.p());
  } catch (const HarnessEnd& e) {
    ADD_FAILURE() << what << ": " << e.message << "\n" << f.t.row(1) << "\n" << f.t.row(5);
  }
}

TEST(DisplayMenu, TextsAtTheirLinesAndColumns) {
  DisplayFixture f;
  ArrayHeader& h = f.ws.ArrayHeaders[2];
  h.fieldCenter = 3350;
  h.fieldSweep = 100;
  h.frequency = 9.5f;
  const std::string comment = "Copper(II) in frozen water-glycerol, 77 K, second scan of the series .";
  ASSERT_EQ(comment.size(), 70u);
  h.comment = comment + "0123456789";  // 80 characters: the last ten are not shown
  f.ws.sample(2, 0) = -123;
  f.ws.sample(2, 999) = 456;
  f.ws.ArrayOnDisplay[2] = 1;
  f.ws.Display.WorkingArray = 2;
  f.ws.Display.CursorUnits = 2;
  showDisplayMenu(f.ws, f.p());
  EXPECT_EQ(f.t.row(1), "DISPLAY MENU   Cursor in Field values");
  EXPECT_EQ(f.t.row(2), "Left cursor   3300.00=   -123 Right cursor  3400.00=    456 Diff=   100.00");
  EXPECT_EQ(f.t.row(3), "Top cursor     2048           Bottom cursor -2048           Diff=  4096");
  EXPECT_EQ(f.t.row(4), "Step size is (%)     5.0000   WORKING array is  2");
  EXPECT_EQ(f.t.row(5), "Comments:" + comment);
  EXPECT_EQ(f.t.row(6), "Hit HOME to return to previous MENU    Active: Right cursor Top cursor");
  EXPECT_EQ(f.ws.Display.LeftReadout, 3300);
  EXPECT_EQ(f.ws.Display.RightReadout, 3400);

  f.ws.ArrayOnDisplay[2] = 0;
  showDisplayMenu(f.ws, f.p());
  const std::vector<std::string> empty = {"DISPLAY MENU", "", "",
                                          "NO arrays selected. Press INSERT to select working array", "",
                                          "Hit HOME to return to previous MENU"};
  for (int line = 1; line <= 6; ++line) EXPECT_EQ(f.t.row(line), empty[line - 1]) << line;
}

TEST(DisplayMenu, InsertAddsAnArrayOrAStack) {
  const std::string again = "wait Enter spectrum number to display-negative value to exit ?\n";
  const std::string imaging = "keys Ins\nline 99\nwait IMAGING - Enter starting spectrum number to display ?\n";
  struct Case {
    std::string script;
    int16_t sequentialArrays;
    std::vector<int> shown;
    int16_t working;
  };
  const Case cases[] = {
      {"keys Ins\nline 40\n" + again + "line 3\n", 0, {3}, 3},  // above MaxArray: asked again
      {"keys Ins\nline -1\n", 0, {}, 0},                         // negative: nothing
      {"keys Ins\nline 0.5\nkeys Ins\nline 1.5\n", 0, {0, 2}, 2},  // rounded, halves to even
      {imaging + "line -1\n", 0, {}, 0},                          // imaging start -1: nothing
      {imaging + "line 30\n", 3, {30, 31}, 0},                    // a stack, cut at MaxArray
      {imaging + "line 5\n", 0, {5}, 0},                          // no further arrays: one
      {imaging + "line 40\n" + again + "line 2\n", 2, {}, 0},     // start outside: nothing
      {imaging + "line -7\n", 2, {}, 0},                          // start outside: nothing
  };
  for (const Case& c : cases) {
    DisplayFixture f(c.script + "keys Home\n");
    f.ws.Acquisition.SequentialArrays = c.sequentialArrays;
    run(f, c.script);
    EXPECT_EQ(displayed(f.ws), c.shown) << c.script;
    EXPECT_EQ(f.ws.Display.WorkingArray, c.working) << c.script;
    EXPECT_TRUE(f.t.keys->finished()) << c.script;
  }
}

TEST(DisplayMenu, DeleteRemovesUntilNegative) {
  // 3 is not displayed: nothing changes and the question comes again; 40 is asked again.
  DisplayFixture f("keys Del\nline 3\nwait remove-negative\nline 40\nline 1\nline -1\nwait Cursor in\nkeys Home\n");
  for (int k : {1, 2, 5}) f.ws.ArrayOnDisplay[k] = 1;
  f.ws.Display.WorkingArray = 1;
  run(f, "delete");
  EXPECT_EQ(displayed(f.ws), (std::vector<int>{2, 5}));
  EXPECT_EQ(f.ws.Display.WorkingArray, 2);
  EXPECT_EQ(f.t.row(4).substr(30), "WORKING array is  2");
}

TEST(DisplayMenu, ClearedDisplayTakesOnlyInsertAndHome) {
  DisplayFixture f("keys F5 F4\nwait NO arrays selected\nkeys F5 End Up Right PgUp F1 Del Enter\n"
                   "keys Ins\nline 4\nwait Cursor in\nkeys Home\n");
  for (int k : {1, 2}) f.ws.ArrayOnDisplay[k] = 1;
  f.ws.Display.WorkingArray = 2;
  f.ws.Display.ViewLeft = f.ws.Display.LeftCursor = 100;
  f.ws.Display.StepPercent = 10;
  run(f, "F4");
  EXPECT_EQ(displayed(f.ws), std::vector<int>{4});
  EXPECT_EQ(f.ws.Display.CursorUnits, 1);  // the F5 before F4 only
  EXPECT_EQ(f.ws.Display.LeftCursorActive, 0);
  EXPECT_EQ(f.ws.Display.WorkingArray, 4);
  EXPECT_EQ(f.ws.Display.ViewLeft, 0);
  EXPECT_EQ(f.ws.Display.ViewTop, 4096);
  EXPECT_EQ(f.ws.Display.BottomCursor, -4096);
  EXPECT_EQ(f.ws.Display.TopCursor, 4096);
  EXPECT_EQ(f.ws.Display.StepPercent, 5);
}

TEST(DisplayMenu, ViewKeys) {
  struct Case {
    const char* keys;
    int16_t left, right, top, bottom;  // the view afterwards; the cursors are on its edges
  };
  const Case cases[] = {
      {"F1", 100, 300, 1000, -500},
      {"F1 F2", 0, 999, 4096, -4096},
      {"F3", 0, 999, 32767, -32767},
  };
  for (const Case& c : cases) {
    DisplayFixture f(std::string("keys ") + c.keys + " Home\n");
    f.ws.ArrayOnDisplay[0] = 1;
    f.ws.Display.LeftCursor = 100;
    f.ws.Display.RightCursor = 300;
    f.ws.Display.TopCursor = 1000;
    f.ws.Display.BottomCursor = -500;
    f.ws.Display.StepPercent = 1;
    run(f, c.keys);
    EXPECT_EQ(f.ws.Display.ViewLeft, c.left) << c.keys;
    EXPECT_EQ(f.ws.Display.ViewRight, c.right) << c.keys;
    EXPECT_EQ(f.ws.Display.ViewTop, c.top) << c.keys;
    EXPECT_EQ(f.ws.Display.ViewBottom, c.bottom) << c.keys;
    EXPECT_EQ(f.ws.Display.LeftCursor, c.left) << c.keys;
    EXPECT_EQ(f.ws.Display.RightCursor, c.right) << c.keys;
    EXPECT_EQ(f.ws.Display.TopCursor, c.top) << c.keys;
    EXPECT_EQ(f.ws.Display.BottomCursor, c.bottom) << c.keys;
    EXPECT_EQ(f.ws.Display.StepPercent, c.left == 0 ? 5 : 1) << c.keys;  // F2 and F3 reset the step
  }
}

TEST(DisplayMenu, NewStepSizeAndUnits) {
  DisplayFixture f("keys Enter\nwait INPUT step size (%)?\nline 2.5\nwait Cursor in\nkeys Left F5 F5 F5 F5\n"
                   "wait G values\nkeys Home\n");
  f.ws.ArrayOnDisplay[0] = 1;
  run(f, "step");
  EXPECT_EQ(f.ws.Display.StepPercent, 2.5f);
  EXPECT_EQ(f.ws.Display.RightCursor, 974);  // 999 - 24.975
  EXPECT_EQ(f.ws.Display.CursorUnits, 1);    // four presses: G, field, index, G
  EXPECT_EQ(f.t.row(4).substr(0, 27), "Step size is (%)     2.5000");
  EXPECT_EQ(f.t.row(1), "DISPLAY MENU   Cursor in G values");
}

TEST(DisplayMenu, NextWorkingArray) {
  struct Case {
    std::vector<int> shown;
    int16_t from, to;
  };
  const Case cases[] = {
      {{3, 7}, 3, 7}, {{3, 7}, 7, 3}, {{5}, 5, 5}, {{}, 4, 4}, {{0, 31}, 31, 0}, {{6}, 2, 6},
  };
  for (const Case& c : cases) {
    Workspace ws;
    initialiseWorkspace(ws, "Tester");
    for (int k : c.shown) ws.ArrayOnDisplay[k] = 1;
    ws.Display.WorkingArray = c.from;
    nextWorkingArray(ws);
    EXPECT_EQ(ws.Display.WorkingArray, c.to) << c.from;
  }
}

}  // namespace
}  // namespace tavi
