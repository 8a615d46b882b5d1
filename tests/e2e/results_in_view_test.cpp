// Results in view: the array an operation writes goes on the display by itself, each legend
// number in its curve's colour, and F6 fits the vertical scale to the arrays shown.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// 1000 points of 600 sin(2 pi i / 200): from -600 to 600 exactly, PLAIN.FLS's header.
void writeSine(const stdfs::path& file) {
  const std::vector<std::string> plain = crlfLines(readHostFile(fixturePath("PLAIN.FLS")));
  std::ofstream out(file, std::ios::binary);
  out << plain[0] << "\r\n 999 \r\n" << plain[2] << "\r\n" << plain[3] << "\r\n" << plain[4] << "\r\n";
  for (int i = 0; i < 1000; ++i) {
    const long v = std::lround(600 * std::sin(2 * M_PI * i / 200));
    out << (v < 0 ? "" : " ") << v << " \r\n";
  }
}

TEST(ResultsInViewE2e, ASmoothedArrayIsShownAndF6FitsTheScale) {
  TempDirectory drive;
  writeSine(drive.path / "SINE.FLS");
  const std::string script =
      startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
      readDataFromFileMenu("SINE", 0) +
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Right Enter\n"
      "wait DATA MANIPULATION MENU\n"
      // Array 0 on the display by Ins.
      "keys Home Ins\n"
      "wait Enter spectrum number to display\n"
      "line 0\n"
      "keys Home\n"
      "wait DATA MANIPULATION MENU\n"
      // Smooth array 0 into array 1, which nobody put on the display.
      "keys Down Down Right Enter\n"
      "wait Input the source\n"
      "line 0\n"
      "line 1\n"
      "wait number of points in smooth\n"
      "line 5\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait DATA MANIPULATION MENU\n"
      "dump\n"  // 2
      "keys Home\n"
      "wait DISPLAY MENU\n"
      "dump\n"  // 3: the +-4096 view
      "keys F6\n"
      "wait Top cursor     660\n"
      "dump\n"  // 4
      "keys Home\n"
      "wait DATA MANIPULATION MENU\n"
      "keys Up Up Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Down Down Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 5u) << run.screen;
  // The legend: both arrays, 0 from Ins and 1 from the smoothing.
  const std::vector<std::string> menu = run.dump(2);
  ASSERT_GE(menu.size(), 9u);
  EXPECT_EQ(menu[6].substr(73), "Array") << run.screen;
  EXPECT_EQ(menu[7].substr(74), " 0");
  EXPECT_EQ(menu[8].substr(74), " 1");
  EXPECT_TRUE(screenShows(run.dump(3), "WORKING array is  1"));
  // The samples span -600 to 600: a twentieth of that more on each side.
  EXPECT_TRUE(screenShows(run.dump(4), "Top cursor     660"));
  EXPECT_TRUE(screenShows(run.dump(4), "Bottom cursor -660"));
}

}  // namespace
}  // namespace tavi
