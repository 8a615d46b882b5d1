// The spectrometer type menu from the main menu, driven by key scripts as an operator would.
#include <gtest/gtest.h>

#include "rigs/e2e_support.h"

namespace tavi {
namespace {

// From the main menu's first item: down twice to " Set spectrometer type".
const char* kOpenSpectrometerMenu = "keys Down Down Enter\nwait SELECT SPECTROMETER\n";
// From item 9 of the main menu: EXIT to DOS and confirm.
const std::string kLeaveProgram = "keys Right Enter\n" + confirmExitAndEnd();

TEST(SpectrometerTypeE2e, ChooseBrukerSequentialAndFastScan) {
  const HeadlessRun run = runHeadless(startupToMainMenu() + kOpenSpectrometerMenu +
                                      "dump\n"
                                      // Item 4: from Varian external scan to Bruker.
                                      "keys Enter\n"
                                      "wait IBM/Bruker Scan Mode\n"
                                      "dump\n"
                                      // Item 5: a word, then 33 (too many), then 32.
                                      "keys Right Enter\n"
                                      "wait Enter the number of sequential scans\n"
                                      "line lots\n"
                                      "wait Redo from start\n"
                                      "line 33\n"
                                      "line 32\n"
                                      "wait in  32  sequential\n"
                                      "dump\n"
                                      // Item 6: fast scan.
                                      "keys Right Enter\n"
                                      "wait Fast scan  in\n"
                                      "dump\n"
                                      // EXIT, back in the main menu on the same item.
                                      "keys Up Enter\n"
                                      "wait MAIN MENU\n"
                                      "dump\n" +
                                      kLeaveProgram);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 5u) << run.screen;

  const auto varian = run.dump(0);
  EXPECT_EQ(varian[0], "SELECT SPECTROMETER - Currently set to Varian - external scan");
  EXPECT_EQ(varian[1], " EXIT to SPECROMETER MENU Varian                   Sequential arrays");
  EXPECT_EQ(varian[2], " Fast scan ext trigger    Varian-external scan     Varian-internal scan");

  const auto bruker = run.dump(1);
  EXPECT_EQ(bruker[0], "SELECT SPECTROMETER - Currently set to IBM/Bruker Scan Mode");
  EXPECT_EQ(bruker[1], " EXIT to SPECROMETER MENU Bruker                   Sequential arrays");
  EXPECT_EQ(bruker[2], " Fast scan ext trigger    Bruker Scan Mode");

  // The title is longer than a line: its end wraps under the first item, as on the old screen.
  const auto sequential = run.dump(2);
  EXPECT_EQ(sequential[0],
            "SELECT SPECTROMETER - Currently set to IBM/Bruker Scan Mode in  32  sequential a");
  EXPECT_EQ(sequential[1], bruker[1]);

  const auto fast = run.dump(3);
  EXPECT_EQ(fast[0], "SELECT SPECTROMETER - Currently set to Fast scan  in  32  sequential arrays.");

  const auto mainMenu = run.dump(4);
  EXPECT_EQ(mainMenu[0], " MAIN MENU");
}

TEST(SpectrometerTypeE2e, VarianInternalScanStaysChosen) {
  const HeadlessRun run = runHeadless(startupToMainMenu() + kOpenSpectrometerMenu +
                                      // Item 8, out to the main menu, and in again.
                                      "keys Down Down Enter\n"
                                      "wait Varian - internal scan\n"
                                      "keys Up Up Enter\n"
                                      "wait MAIN MENU\n"
                                      "keys Enter\n"
                                      "wait SELECT SPECTROMETER\n"
                                      "dump\n"
                                      "keys Up Enter\n"
                                      "wait MAIN MENU\n" +
                                      kLeaveProgram);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 1u) << run.screen;
  EXPECT_EQ(run.dump(0)[0], "SELECT SPECTROMETER - Currently set to Varian - internal scan");
}

}  // namespace
}  // namespace tavi
