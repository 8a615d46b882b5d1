// The manipulation menu as an operator uses it: load a spectrum, offset it, smooth the result,
// subtract half of the original from that, save it, and read the saved values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

TEST(ManipulationE2e, LoadThreeOperationsSaveAndReadBack) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  const std::string script =
      startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
      readDataFromFileMenu("PLAIN", 0) +  // 0, 12, -7, 32767, -32768; the cursors on 0 and 999
      // From " Read data" back to the main menu, then its item 6.
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Right Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Vertical offset, highlighted on entry: array 1 = array 0 + 100.
      "keys Enter\n"
      "wait Input the source\n"
      "line 0\n"
      "line 1\n"
      "wait Enter the constant\n"
      "line 100\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 2
      "keys Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Smooth, three points: array 2.
      "keys Down Down Right Enter\n"
      "wait Input the source\n"
      "line 1\n"
      "line 2\n"
      "wait number of points in smooth\n"
      "line 3\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Spectral subtraction: array 3 = array 2 - .5 * array 0.
      "keys Up Left Left Enter\n"
      "wait Input the source\n"
      "line 2\n"
      "wait second array\n"
      "line 0\n"
      "wait destination\n"
      "line 3\n"
      "wait size of the constant\n"
      "line .5\n"
      "wait Hit RETURN key for OK\n"
      "keys Enter\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 3
      "keys Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Back to the main menu, to the file menu, and array 3 saved as RESULT.
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n"
      "wait FILE MENU\n"
      "keys Right Right\n" +
      saveDataFromFileMenu("RESULT", 3) +  // 4
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Down Down Down Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 5u) << run.screen;

  EXPECT_TRUE(screenShows(run.dump(2), " 100  added to array  0  and stored in array  1 ."));
  const auto subtraction = run.dump(3);
  EXPECT_TRUE(screenShows(subtraction, "Array ( 3 ) = Array( 2 ) - (Array( 0 ) *  .5 )"));
  EXPECT_TRUE(screenShows(subtraction, " 50 % of Array  0  subtracted from Array  2"));
  EXPECT_TRUE(screenShows(subtraction, "and saved in Array  3 ."));
  EXPECT_EQ(run.dump(4)[0], "File RESULT   written to B:\\ from array  3 .");

  // Offset: 100, 112, 93, 32767 (saturated), -32668, and 100 from point 5 on.
  // Smoothed in place, each point after the smoothed one before it: (100 + 224 + 93) / 4 = 104,
  // (104 + 186 + 32767) / 4 = 8264, 41130 / 4 = 10282.5 -> 10282, -54954 / 4 -> -13738.
  // Less half the original: 100, 98, 8267.5 -> 8268, -6101.5 -> -6102, 2646.
  const std::vector<std::string> lines = crlfLines(readHostFile(drive.path / "RESULT.FLS"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[4].substr(0, 24), "Copper sulphate standard");  // the header came with the copy
  const std::vector<std::string> values(lines.end() - 5, lines.end());
  EXPECT_EQ(values, (std::vector<std::string>{" 100 ", " 98 ", " 8268 ", "-6102 ", " 2646 "}));
}

}  // namespace
}  // namespace tavi
