#include "core/set_spectrometer_type.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"

namespace tavi {
namespace {

// A VGA workspace of 32 arrays of 1000 points, set to the given family and scan mode.
struct SpectrometerFixture {
  SpectrometerFixture(const std::string& script, int16_t family, int16_t scanMode) : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    initialiseWorkspace(ws, "Tester");
    ws.Acquisition.SpectrometerFamily = family;
    ws.Acquisition.ScanMode = scanMode;
  }
  // The rows of each "dump" of the script.
  std::vector<std::vector<std::string>> dumps() const {
    return splitDumps(t.dumps.str());
  }
  TestPlatform t;
  Workspace ws;
};

// Dumps drop the trailing blanks of each row.
std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

const std::string kTitle = "SELECT SPECTROMETER - Currently set to ";
const std::string kBrukerItems = " EXIT to SPECROMETER MENU Bruker                   Sequential arrays";
const std::string kVarianItems = " EXIT to SPECROMETER MENU Varian                   Sequential arrays";
const std::string kBrukerScans = " Fast scan ext trigger    Bruker Scan Mode";
const std::string kVarianScans = " Fast scan ext trigger    Varian-external scan     Varian-internal scan";

TEST(SpectrometerTypeMenu, TitleAndItemsForEachSetUp) {
  struct Case {
    int16_t family, scanMode;
    std::string setUp;
    const std::string& items;
    const std::string& scans;
  };
  const Case cases[] = {
      {kVarianExternal, 0, "Varian - external scan", kVarianItems, kVarianScans},
      {kBruker, 0, "IBM/Bruker Scan Mode", kBrukerItems, kBrukerScans},
      {kVarianInternal, 0, "Varian - internal scan", kVarianItems, kVarianScans},
      {kVarianExternal, 1, "Fast scan ", kVarianItems, kVarianScans},
      {kBruker, 1, "Fast scan ", kBrukerItems, kBrukerScans},
      {kVarianInternal, 1, "Fast scan ", kVarianItems, kVarianScans},
  };
  for (const Case& c : cases) {
    SpectrometerFixture f("dump\nkeys Up Enter", c.family, c.scanMode);
    SpectrometerTypeMenu(f.ws, f.t.p());
    const auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 1u);
    const auto& rows = dumps[0];
    EXPECT_EQ(rows[0], trimmed(kTitle + c.setUp)) << c.family << " " << c.scanMode;
    EXPECT_EQ(rows[1], c.items) << c.family << " " << c.scanMode;
    EXPECT_EQ(rows[2], c.scans) << c.family << " " << c.scanMode;
    for (int line = 4; line <= 6; ++line) EXPECT_EQ(rows[line - 1], "");
  }
}

// Down twice from item 4 lands on the last item, so what it does shows whether the last item is 7
// (Bruker: the Bruker scan) or 8 (Varian: the internal scan). Up twice from either gets to EXIT.
TEST(SpectrometerTypeMenu, LastItemFollowsTheFamily) {
  struct Case {
    int16_t family, scanMode;
    int16_t familyAfter;
  };
  const Case cases[] = {
      {kBruker, 1, kBruker},                  // item 7: the Bruker scan, not item 8
      {kVarianExternal, 0, kVarianInternal},  // item 8
      {kVarianInternal, 1, kVarianInternal},  // item 8, not item 7 (external)
  };
  for (const Case& c : cases) {
    SpectrometerFixture f("keys Down Down Enter Up Up Enter", c.family, c.scanMode);
    SpectrometerTypeMenu(f.ws, f.t.p());
    EXPECT_EQ(f.ws.Acquisition.SpectrometerFamily, c.familyAfter) << c.family;
    EXPECT_EQ(f.ws.Acquisition.ScanMode, 0) << c.family;
    EXPECT_TRUE(f.t.keys->finished());
  }
}

TEST(SpectrometerTypeMenu, FamilyToggleKeepsTheScanMode) {
  struct Case {
    int16_t family, familyAfter;
  };
  const Case cases[] = {
      {kVarianExternal, kBruker},
      {kBruker, kVarianInternal},  // not back to the external scan
      {kVarianInternal, kBruker},
  };
  for (const Case& c : cases) {
    for (int16_t scanMode : {0, 1}) {
      SpectrometerFixture f("keys Enter Up Enter", c.family, scanMode);
      SpectrometerTypeMenu(f.ws, f.t.p());
      EXPECT_EQ(f.ws.Acquisition.SpectrometerFamily, c.familyAfter) << c.family;
      EXPECT_EQ(f.ws.Acquisition.ScanMode, scanMode) << c.family;
    }
  }
}

// From Varian external scan, item 4 gives Bruker: the title changes and item 8 is gone, so
// Down twice stops at item 7.
TEST(SpectrometerTypeMenu, VarianToBrukerThenOnlyItemsThreeToSeven) {
  SpectrometerFixture f("keys Enter\ndump\nkeys Down Down Enter Up Up Enter", kVarianExternal, 0);
  SpectrometerTypeMenu(f.ws, f.t.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0][0], kTitle + "IBM/Bruker Scan Mode");
  EXPECT_EQ(dumps[0][2], kBrukerScans);
  EXPECT_EQ(f.ws.Acquisition.SpectrometerFamily, kBruker);
  EXPECT_EQ(f.ws.Acquisition.ScanMode, 0);
}

// Item 6 shows "Fast scan " whatever the family; item 7 or 8 goes back to a normal scan.
TEST(SpectrometerTypeMenu, FastScanUntilANormalScanIsChosen) {
  struct Case {
    int16_t family;
    const char* backKeys;  // from item 6
    int16_t familyAfter;
    const char* setUpAfter;
  };
  const Case cases[] = {
      {kBruker, "Right", kBruker, "IBM/Bruker Scan Mode"},
      {kVarianInternal, "Right", kVarianExternal, "Varian - external scan"},
      {kVarianExternal, "Right Right", kVarianInternal, "Varian - internal scan"},
  };
  for (const Case& c : cases) {
    SpectrometerFixture f(std::string("keys Down Left Enter\ndump\nkeys ") + c.backKeys +
                              " Enter\ndump\nkeys Up Up Enter",
                          c.family, 0);
    SpectrometerTypeMenu(f.ws, f.t.p());
    const auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0][0], kTitle + "Fast scan") << c.family;
    EXPECT_EQ(dumps[1][0], kTitle + c.setUpAfter) << c.family;
    EXPECT_EQ(f.ws.Acquisition.SpectrometerFamily, c.familyAfter);
    EXPECT_EQ(f.ws.Acquisition.ScanMode, 0);
  }
}

TEST(AskSequentialArrays, AnswersOnA32ArrayWorkspace) {
  const std::string longNumber(300, '9');
  struct Case {
    std::string script;
    int16_t expected;
  };
  const Case cases[] = {
      {"line 32", 31},
      {"line 33\nline 32", 31},  // 33 is asked again
      {"line 0", 0},
      {"line 1", 0},
      {"line 2", 1},
      {"line", 0},  // empty counts as 0
      {"line 1.5", 1},
      {"line 2.5", 1},  // halves to even: 2
      {"line -1\nline 3", 2},
      {"line 1e30\nline 3", 2},
      {"line -1e30\nline 3", 2},
      {"line 1e99\nline 3", 2},       // beyond a single: Redo from start
      {"line 4 arrays\nline 3", 2},   // not a number: Redo from start
      {"line " + longNumber + "\nline 3", 2},
      {"keys Ctrl-A Ctrl-X Esc\nline 5", 4},  // control characters are not taken
  };
  for (const Case& c : cases) {
    SpectrometerFixture f(c.script, kBruker, 0);
    ASSERT_EQ(f.ws.MaxArray, 31);
    f.ws.Acquisition.SequentialArrays = 7;
    AskSequentialArrays(f.ws, f.t.p());
    EXPECT_EQ(f.ws.Acquisition.SequentialArrays, c.expected) << c.script.substr(0, 40);
    EXPECT_TRUE(f.t.keys->finished()) << c.script.substr(0, 40);
  }
}

TEST(AskSequentialArrays, PromptAndRedo) {
  SpectrometerFixture f("line 33\nline 32", kBruker, 0);
  AskSequentialArrays(f.ws, f.t.p());
  // The last question is asked on line 1 again, after the out-of-range 33.
  EXPECT_EQ(f.t.row(1), "Enter the number of sequential scans to store (0- 32 )  ? 32");
  EXPECT_EQ(f.t.row(2), "");
}

TEST(AskSequentialArrays, NonNumberSaysRedoFromStart) {
  SpectrometerFixture f("line many\nline 3", kBruker, 0);
  AskSequentialArrays(f.ws, f.t.p());
  EXPECT_EQ(f.t.row(1), "Enter the number of sequential scans to store (0- 32 )  ? many");
  EXPECT_EQ(f.t.row(2), "Redo from start");
  EXPECT_EQ(f.t.row(3), "? 3");
}

TEST(SpectrometerTypeMenu, SequentialArraysInTheTitle) {
  SpectrometerFixture f("keys Right Enter\nline 32\ndump\nkeys Enter\nline 1\ndump\nkeys Up Enter",
                        kVarianExternal, 1);
  SpectrometerTypeMenu(f.ws, f.t.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][0], kTitle + "Fast scan  in  32  sequential arrays.");
  EXPECT_EQ(dumps[1][0], kTitle + "Fast scan");  // one array: nothing about sequences
  EXPECT_EQ(f.ws.Acquisition.SequentialArrays, 0);
}

}  // namespace
}  // namespace tavi
