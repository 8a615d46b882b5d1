// The cursors: exclusive-or lines, steps, limits and order, readouts.
#include "display/cursors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rigs/display_fixture.h"

namespace tavi {
namespace {

constexpr CursorId kAllCursors[] = {CursorId::kTop, CursorId::kBottom, CursorId::kLeft, CursorId::kRight};

void showSomething(DisplayFixture& f) {
  f.fill(0, [](int i) { return static_cast<int16_t>((i * 37) % 4001 - 2000); });
  f.ws.ArrayOnDisplay[0] = 1;
  f.ws.Display.LeftCursor = 250;
  f.ws.Display.RightCursor = 750;
  f.ws.Display.TopCursor = 1000;
  f.ws.Display.BottomCursor = -1000;
  redrawDisplay(f.ws, f.p());
}

TEST(DisplayCursor, DrawnTwiceRestoresThePixelsUnderIt) {
  for (Adapter adapter : {Adapter::kVga, Adapter::kEga, Adapter::kCga}) {
    for (CursorId cursor : kAllCursors) {
      DisplayFixture f("", 999, adapter);
      showSomething(f);
      const std::vector<uint8_t> before = f.t.screen.pixels;
      drawCursor(f.ws, f.p(), cursor);
      // One whole line changed: PlotHeight pixels of a column, or 512 of a row.
      size_t changed = 0;
      for (size_t i = 0; i < before.size(); ++i) changed += before[i] != f.t.screen.pixels[i];
      const bool vertical = cursor == CursorId::kLeft || cursor == CursorId::kRight;
      EXPECT_EQ(changed, vertical ? static_cast<size_t>(f.ws.DisplayMode.PlotHeight) : 512u)
          << "mode " << f.ws.DisplayMode.ScreenMode << " cursor " << static_cast<int>(cursor);
      drawCursor(f.ws, f.p(), cursor);
      EXPECT_EQ(f.t.screen.pixels, before)
          << "mode " << f.ws.DisplayMode.ScreenMode << " cursor " << static_cast<int>(cursor);
    }
  }
}

TEST(DisplayCursor, LinesSitOnTheCurvesColumnsAndRows) {
  DisplayFixture f;
  f.ws.Display.RightCursor = 500;
  f.ws.Display.TopCursor = 1024;
  const uint8_t before = f.pixel(f.columnOf(500), f.ws.DisplayMode.PlotTop + 10);
  drawCursor(f.ws, f.p(), CursorId::kRight);
  EXPECT_EQ(f.pixel(f.columnOf(500), f.ws.DisplayMode.PlotTop + 10),
            before ^ f.ws.DisplayMode.MaxColour);
  drawCursor(f.ws, f.p(), CursorId::kTop);
  EXPECT_EQ(f.pixel(kPlotLeft + 100, f.rowOf(1024)), f.ws.DisplayMode.MaxColour);
}

struct Start {
  int16_t left = 0, right = 999, top = 2048, bottom = -2048;
  float stepPercent = 5;
  bool leftActive = false, bottomActive = false;
};

void setUp(DisplayFixture& f, const Start& s) {
  f.ws.ArrayOnDisplay[0] = 1;
  f.ws.Display.LeftCursor = s.left;
  f.ws.Display.RightCursor = s.right;
  f.ws.Display.TopCursor = s.top;
  f.ws.Display.BottomCursor = s.bottom;
  f.ws.Display.StepPercent = s.stepPercent;
  f.ws.Display.LeftCursorActive = s.leftActive;
  f.ws.Display.BottomCursorActive = s.bottomActive;
  computeSteps(f.ws);
}

// One arrow key: '<' Left, '>' Right, '^' Up, 'v' Down. Returns where the moved cursor is now.
int16_t press(DisplayFixture& f, char key) {
  if (key == '<' || key == '>') {
    cursorRightLeft(f.ws, f.p(), key == '>' ? 1 : -1);
    return f.ws.Display.LeftCursorActive ? f.ws.Display.LeftCursor : f.ws.Display.RightCursor;
  }
  cursorUpDown(f.ws, f.p(), key == '^' ? 1 : -1);
  return f.ws.Display.BottomCursorActive ? f.ws.Display.BottomCursor : f.ws.Display.TopCursor;
}

TEST(DisplayCursor, StepsLimitsAndOrder) {
  struct Case {
    const char* what;
    Start start;
    const char* keys;
    std::vector<int16_t> positions;  // of the moved cursor after each key
  };
  const Case cases[] = {
      {"right cursor by 49.95", {}, "<<", {949, 899}},
      {"left cursor stops left of the right one", {.right = 30, .leftActive = true}, ">", {29}},
      {"right cursor cannot pass the left one", {.left = 29, .right = 30}, "<", {30}},
      {"right cursor stops at the view's edge", {.right = 990}, ">", {999}},
      {"top cursor at the top edge stays", {}, "^", {2048}},
      {"bottom cursor at the bottom edge stays", {.bottomActive = true}, "v", {-2048}},
      {"bottom cursor up by 204.8", {.bottomActive = true}, "^^", {-1843, -1638}},
      {"step 0 is one point", {.stepPercent = 0}, "<<", {998, 997}},
      {"negative step is one sample unit", {.top = 1000, .stepPercent = -5}, "^v", {1001, 1000}},
      {"top cursor stops above the bottom one", {.top = 100, .bottom = 0}, "vv", {1, 1}},
  };
  for (const Case& c : cases) {
    DisplayFixture f;
    setUp(f, c.start);
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(press(f, c.keys[i]), c.positions[i]) << c.what << ", key " << i;
  }
}

TEST(DisplayCursor, MoveRedrawsOnlyTheTwoLinesAndTheReadout) {
  DisplayFixture f;
  showSomething(f);
  showDisplayMenu(f.ws, f.p());
  computeSteps(f.ws);
  const std::vector<uint8_t> before = f.t.screen.pixels;
  const int oldColumn = f.columnOf(f.ws.Display.RightCursor);
  cursorRightLeft(f.ws, f.p(), -1);
  const int newColumn = f.columnOf(f.ws.Display.RightCursor);
  ASSERT_NE(oldColumn, newColumn);
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == f.t.screen.pixels[i]) continue;
    const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
    ASSERT_TRUE(y <= f.ws.DisplayMode.TextWindowBottom || x == oldColumn || x == newColumn)
        << x << "," << y;
  }
  EXPECT_EQ(f.t.row(2).substr(30, 13), "Right cursor ");
}

TEST(DisplayCursor, StepSizeShown) {
  struct Case {
    int16_t viewRight, viewTop;
    float stepPercent;
    const char* shown;
  };
  const Case cases[] = {
      {999, 2048, 5, "  5.0000"},
      {10, 2048, 5, "  5.0000"},   // XStep 0.5 raised to 1: the smaller of 100 / 10 and 5
      {4, 2048, 10, " 10.0000"},   // XStep raised: the smaller of 100 / 4 and 10
      {999, 10, 2, "  2.0000"},    // YStep raised: the smaller of 2 and 100 / 20
      {999, 2048, 0, "  0.0244"},  // both raised: 100 / 999 and 100 / 4096
  };
  for (const Case& c : cases) {
    DisplayFixture f;
    f.ws.ArrayOnDisplay[0] = 1;
    f.ws.Display.ViewRight = f.ws.Display.RightCursor = c.viewRight;
    f.ws.Display.ViewTop = f.ws.Display.TopCursor = c.viewTop;
    f.ws.Display.ViewBottom = f.ws.Display.BottomCursor = static_cast<int16_t>(-c.viewTop);
    f.ws.Display.StepPercent = c.stepPercent;
    showDisplayMenu(f.ws, f.p());
    EXPECT_EQ(f.t.row(4).substr(0, 27), std::string("Step size is (%)   ") + c.shown)
        << c.viewRight << " " << c.viewTop << " " << c.stepPercent;
  }
}

TEST(DisplayCursor, ReadoutsInEachUnit) {
  struct Case {
    float fieldCenter, frequency;
    int16_t units;
    const char* line2;
  };
  const Case cases[] = {
      {3350, 9.5f, 0, "Left cursor         0=   -123 Right cursor      999=    456 Diff=      999"},
      {3350, 9.5f, 1, "Left cursor   2.05683=   -123 Right cursor  1.99633=    456 Diff= -0.06050"},
      {3350, 9.5f, 2, "Left cursor   3300.00=   -123 Right cursor  3400.00=    456 Diff=   100.00"},
      {0, 9.5f, 1, "Left cursor   0.00000=   -123 Right cursor  0.00000=    456 Diff=  0.00000"},
      {3350, 0, 1, "Left cursor   0.00000=   -123 Right cursor  0.00000=    456 Diff=  0.00000"},
      {0, 9.5f, 2, "Left cursor      0.00=   -123 Right cursor     0.00=    456 Diff=     0.00"},
  };
  for (const Case& c : cases) {
    DisplayFixture f;
    ArrayHeader& h = f.ws.ArrayHeaders[0];
    h.fieldCenter = c.fieldCenter;
    h.fieldSweep = 100;
    h.frequency = c.frequency;
    f.ws.sample(0, 0) = -123;
    f.ws.sample(0, 999) = 456;
    f.ws.ArrayOnDisplay[0] = 1;
    f.ws.Display.CursorUnits = c.units;
    showDisplayMenu(f.ws, f.p());
    EXPECT_EQ(f.t.row(2), c.line2) << c.fieldCenter << " " << c.frequency << " " << c.units;
  }
}

TEST(DisplayCursor, SwitchingTheActiveCursors) {
  DisplayFixture f;
  f.ws.ArrayOnDisplay[0] = 1;
  showDisplayMenu(f.ws, f.p());
  EXPECT_EQ(f.t.row(6).substr(39), "Active: Right cursor Top cursor");
  switchVerticalCursor(f.ws, f.p());
  switchHorizontalCursor(f.ws, f.p());
  EXPECT_EQ(f.t.row(6).substr(39), "Active: Left cursor  Bottom cursor");
  switchVerticalCursor(f.ws, f.p());
  switchHorizontalCursor(f.ws, f.p());
  EXPECT_EQ(f.t.row(6).substr(39), "Active: Right cursor Top cursor");
  EXPECT_EQ(f.ws.Display.LeftCursorActive, 0);
  EXPECT_EQ(f.ws.Display.BottomCursorActive, 0);
}

}  // namespace
}  // namespace tavi
