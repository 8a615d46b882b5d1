#include "core/menu_bar.h"

#include <gtest/gtest.h>

#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "platform/input/keyboard.h"
#include "rigs/test_platform.h"

namespace tavi {
namespace {

struct MenuFixture {
  explicit MenuFixture(const std::string& script) : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    initialiseWorkspace(ws, "Tester");
  }
  TestPlatform t;
  Workspace ws;
};

TEST(SelectItem, MovesClampAndWrap) {
  struct Case {
    const char* keys;
    int start, last, expected;
  };
  const Case cases[] = {
      {"keys Left Enter", 3, 10, 10},   {"keys Right Enter", 10, 10, 3}, {"keys Up Enter", 4, 10, 3},
      {"keys Down Enter", 8, 10, 10},   {"keys Down Enter", 9, 10, 10},  {"keys Up Enter", 5, 10, 3},
      {"keys Down Down Down Down Enter", 3, 17, 15}, {"keys Right Right Left Enter", 3, 10, 4},
      {"keys Esc P Enter", 3, 10, 6},   // Escape then a capital P acts like Down
      {"keys Esc Down Enter", 3, 10, 3},  // Escape then an arrow is discarded
      {"keys Esc c", 5, 10, 5},          // Escape then c is Enter
      {"keys a b Z Enter", 4, 10, 4},    // plain letters do nothing
  };
  for (const Case& c : cases) {
    MenuFixture f(c.keys);
    int current = c.start;
    SelectItem(f.ws, f.t.p(), 3, c.last, current);
    EXPECT_EQ(current, c.expected) << c.keys << " from " << c.start;
  }
}

TEST(SelectItem, HighlightLeavesNoTrace) {
  MenuFixture f("keys Right Down Left Left Up Enter");
  ignoreError(locate(f.t.screen, 2, 1));
  printText(f.t.screen, " Collect data Menu");
  const std::vector<uint8_t> before = f.t.screen.pixels;
  int current = 3;
  SelectItem(f.ws, f.t.p(), 3, 10, current);
  ASSERT_EQ(current, 3);
  // The box is still drawn at item 3; removing it must give back the picture exactly.
  ignoreError(
      putImage(f.t.screen, 0, f.ws.DisplayMode.FontHeight - 1, f.ws.HighlightBox, PutMode::kXor));
  EXPECT_EQ(f.t.screen.pixels, before);
}

TEST(SelectItem, HomeWithoutDisplayActionChangesNothing) {
  MenuFixture f("keys Home Enter");
  int current = 4;
  SelectItem(f.ws, f.t.p(), 3, 8, current);
  EXPECT_EQ(current, 4);
}

void fakeDisplay(Workspace& ws, Platform& p) {
  ++ws.Display.LegendRow;
  clearScreen(p.screen);
  printText(p.screen, "DISPLAY MENU");
  ReadKey(p);
}

TEST(SelectItem, HomeRunsDisplayAndRestoresTheMenu) {
  MenuFixture f("keys Down Home Home Enter");
  f.ws.DisplayAction = fakeDisplay;
  ignoreError(setTextWindow(f.t.screen, 1, 6));
  ignoreError(locate(f.t.screen, 1, 1));
  printText(f.t.screen, " MAIN MENU ");
  int current = 3;
  SelectItem(f.ws, f.t.p(), 3, 10, current);
  EXPECT_EQ(current, 6);
  EXPECT_EQ(f.ws.Display.LegendRow, 1);
  EXPECT_EQ(f.t.row(1), " MAIN MENU");
}

TEST(ReadKey, CodesAndPause) {
  TestPlatform t("keys x Enter Esc P Up\ntype abc\nkeys Esc c");
  EXPECT_EQ(ReadKey(t.p()), kReadKeyEnter);  // x was discarded
  EXPECT_EQ(ReadKey(t.p()), 'P');            // Escape and the character after it
  EXPECT_EQ(ReadKey(t.p()), kScanUp);
  Workspace ws;
  PauseForEnter(ws, t.p());  // letters ignored, Escape c ends it
  EXPECT_TRUE(t.keys->finished());
  EXPECT_EQ(t.row(1), " Hit ENTER to continue.");
}

TEST(AskNumberInRange, RefusesAndRounds) {
  struct Case {
    const char* script;
    int16_t expected;
  };
  const Case cases[] = {
      {"line 40\nline 5", 5}, {"line 1.5", 2}, {"line 2.5", 2}, {"line word", 0},
      {"line\nline -1\nline 1e30\nline -1e30\nline 31", 31}, {"line 31.4\nline 30.6", 31},  // 31.4 is above the range
  };
  for (const Case& c : cases) {
    MenuFixture f(c.script);
    ignoreError(locate(f.t.screen, 1, 1));
    try {
      EXPECT_EQ(AskDestinationArray(f.ws, f.t.p()), c.expected) << c.script;
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << c.script << ": " << e.message << "\n" << f.t.row(1);
    }
    EXPECT_TRUE(f.t.keys->finished()) << c.script;
  }
}

TEST(AskNumberInRange, PromptAndAnswerField) {
  MenuFixture f("line 40\nline 7");
  ignoreError(setTextWindow(f.t.screen, 1, 6));
  ClearLine(f.t.p(), 1);
  AskDestinationArray(f.ws, f.t.p());
  // The refused 40 was blanked and the answer asked again at the same place.
  EXPECT_EQ(f.t.row(1), "Input the destination array number (0 - 31 ) ? 7");
}

TEST(AskSourceAndDestination, ConsecutiveLines) {
  MenuFixture f("line 2\nline 3");
  ignoreError(setTextWindow(f.t.screen, 1, 6));
  ignoreError(locate(f.t.screen, 1, 1));
  int16_t source = -1, destination = -1;
  AskSourceAndDestination(f.ws, f.t.p(), source, destination);
  EXPECT_EQ(source, 2);
  EXPECT_EQ(destination, 3);
  EXPECT_EQ(f.t.row(1), "Input the source array number (0 - 31 ) ? 2");
  EXPECT_EQ(f.t.row(2), "Input the destination array number (0 - 31 ) ? 3");
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

TEST(DrawMenu, TitleCutAtTheLineItemsWithValuesInTheirColumns) {
  MenuFixture f("");
  ignoreError(locate(f.t.screen, 4, 1));
  printText(f.t.screen, "left over from the last menu");
  const std::string title = std::string(79, 'T') + "XY";  // one column too long
  const MenuItem items[] = {{3, " EXIT"}, {4, " Scans =", " 5 "}, {8, " Gain=", "-1.5 "}};
  drawMenu(f.t.p(), title, items);
  EXPECT_EQ(f.t.row(1), std::string(79, 'T') + "X");
  EXPECT_EQ(f.t.row(2), " EXIT" + std::string(20, ' ') + " Scans = 5");
  EXPECT_EQ(f.t.row(3), std::string(50, ' ') + " Gain=-1.5");
  EXPECT_EQ(f.t.row(4), "");  // the text window was cleared
}

}  // namespace
}  // namespace tavi
