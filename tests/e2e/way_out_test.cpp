// Esc on an empty answer leaves a question of the manipulation, analysis, file and parameter
// menus: the menu comes back, no pause is asked for, and nothing the questions touched changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

TEST(WayOutE2e, EscLeavesEveryKindOfQuestionWithNothingChanged) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  const std::string script =
      startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
      readDataFromFileMenu("PLAIN", 0) +
      // The load name.
      "keys Enter\n"
      "wait Either no .FLS or no .ASC\n"
      "keys Enter\n"
      "wait to load or RETURN to exit.\n"
      "keys Esc\n"
      "wait FILE MENU\n"
      "dump\n"  // 2
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Right Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Vertical offset: array 0 onto itself, left at the constant.
      "keys Enter\n"
      "wait Input the source\n"
      "line 0\n"
      "line 0\n"
      "wait Enter the constant\n"
      "keys Esc\n"
      "wait DATA MANIPULATION MENU\n"
      "dump\n"  // 3
      // Spectral subtraction into array 5, left at the constant: array 0 stays current.
      "keys Down Left Enter\n"
      "wait Input the source\n"
      "line 0\n"
      "wait second array\n"
      "line 0\n"
      "wait destination\n"
      "line 5\n"
      "wait size of the constant\n"
      "keys Esc\n"
      "wait DATA MANIPULATION MENU\n"
      // Baseline adjust, left at the end points; then a typed answer erased and Esc again.
      "keys Right Enter\n"
      "wait Input the source\n"
      "line 0\n"
      "line 0\n"
      "wait number of point at each end\n"
      "type 12\n"
      "keys Esc Esc\n"
      "wait DATA MANIPULATION MENU\n"
      "keys Up Left Enter\n"
      "wait MAIN MENU\n"
      // The parameter menu of the current array: the field centre, typed, erased and left.
      "keys Right Right Enter\n"
      "wait PARAMETER MENU\n"
      "keys Right Enter\n"
      "wait Enter center field value\n"
      "type 12\n"
      "keys Esc Esc\n"
      "wait PARAMETER MENU\n"
      "dump\n"  // 4
      "keys Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Up Enter\n"
      "wait FILE MENU\n"
      "keys Right Right\n"
      // The save name, left; then array 0 saved as it stands.
      "keys Enter\n"
      "wait FILE TYPE MENU\n"
      "keys Enter\n"
      "wait to save or RETURN to exit.\n"
      "keys Esc\n"
      "wait FILE TYPE MENU\n"
      "keys Left Enter\n"
      "wait FILE MENU\n" +
      saveDataFromFileMenu("OUT", 0) +
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      // Fit lines, left at its first question.
      "keys Down Down Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Enter\n"
      "wait Input the source\n"
      "keys Esc\n"
      "wait EPR ANALYSIS MENU\n"
      "dump\n"  // 6
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 7u) << run.screen;

  for (const size_t k : {2u, 3u, 4u, 6u})
    EXPECT_FALSE(screenShows(run.dump(k), "Hit ENTER to continue.")) << k;
  EXPECT_TRUE(screenShows(run.dump(4), "PARAMETER MENU  for Array  0"));
  EXPECT_TRUE(screenShows(run.dump(4), " Field center= 3400"));

  // Array 0 as it was read: the file's header and values.
  const std::vector<std::string> lines = crlfLines(readHostFile(drive.path / "OUT.FLS"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3].substr(0, 5), " 3400");
  const std::vector<std::string> values(lines.end() - 5, lines.end());
  EXPECT_EQ(values, (std::vector<std::string>{" 0 ", " 12 ", "-7 ", " 32767 ", "-32768 "}));
}

}  // namespace
}  // namespace tavi
