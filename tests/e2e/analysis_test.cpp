// The EPR ANALYSIS MENU from the main menu: Left from the first item wraps to " EPR analysis";
// a spectrum read from a file is measured, and the program left through EXIT to DOS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

TEST(AnalysisE2e, SignalToNoiseOfAFileFromTheMainMenu) {
  TempDirectory drive;
  std::filesystem::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  const std::string script =
      startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
      readDataFromFileMenu("PLAIN", 0) +  // points 0 to 4: 0, 12, -7, 32767, -32768
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Up Left Enter\n"  // item 3, then around to item 11
      "wait EPR ANALYSIS MENU\n"
      "dump\n"  // 2
      "keys Right Right Right Enter\n"
      "wait Input the source array number\n"
      "line 0\n"
      "wait First point of the noise region (negative for the first tenth) \n"
      "line 0\n"
      "wait Last point of the noise region \n"
      "line 2\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 3
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 4u) << run.screen;
  const auto menu = run.dump(2);
  EXPECT_EQ(menu[0], "EPR ANALYSIS MENU");
  EXPECT_EQ(menu[1], " EXIT to MAIN MENU        Fit lines                Fit hyperfine pattern");
  EXPECT_EQ(menu[2], " Spin count               Signal to noise");
  const auto report = run.dump(3);
  EXPECT_TRUE(screenShows(report, "Signal (peak to peak) = 65535 counts")) << run.screen;
  // About the line through 0, 12, -7 (5/3 at point 1, slope -3.5): sqrt(160.1667 / 3).
  EXPECT_TRUE(screenShows(report, "Signal from point 0 to 4, noise from point 0 to 2")) << run.screen;
  EXPECT_TRUE(screenShows(report, "Noise RMS =             7.31 counts")) << run.screen;
  EXPECT_TRUE(screenShows(report, "Signal to noise =       8969.1")) << run.screen;
}

}  // namespace
}  // namespace tavi
