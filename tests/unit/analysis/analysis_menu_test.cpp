// The EPR ANALYSIS MENU on the scripted keyboard: its layout, its loop, and each operation's
// prompts and report as the operator meets them.
#include "analysis/analysis_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "platform/headless/scripted_keys.h"
#include "rigs/manipulation_fixture.h"

namespace tavi {
namespace {

// Runs the menu until the keys run out, so that the screen holds what waits for the next key.
void runUntilKeysEnd(ManipulationFixture& f) {
  BuildHighlightBox(f.ws, f.p());
  try {
    analysisMenu(f.ws, f.p());
    ADD_FAILURE() << "the menu returned\n" << f.screenText();
  } catch (const HarnessEnd&) {
  }
}

TEST(AnalysisMenu, LayoutAndExit) {
  ManipulationFixture f("keys Left Enter\n");
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  const std::vector<std::string> rows = f.rows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "EPR ANALYSIS MENU");
  EXPECT_EQ(rows[1], " EXIT to MAIN MENU        Fit lines                Fit hyperfine pattern");
  EXPECT_EQ(rows[2], " Spin count               Signal to noise");
}

// A step with noise of 10 counts in its first tenth: peak to peak 1000 - (-1010).
void stepWithNoise(ManipulationFixture& f) {
  for (int i = 0; i <= 999; ++i) f.ws.sample(0, i) = static_cast<int16_t>(i < 500 ? -1000 : 1000);
  for (int i = 0; i < 100; ++i) f.ws.sample(0, i) = static_cast<int16_t>(i % 2 == 0 ? -990 : -1010);
  f.ws.ArrayHeaders[0].lastPoint = 999;
}

TEST(AnalysisMenu, SignalToNoiseOverTheFirstTenth) {
  ManipulationFixture f(
      "keys Right*3 Enter\n"
      "line 0\n"
      "line -1\n");
  stepWithNoise(f);
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Signal to noise of array 0")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal from point 0 to 999, noise from point 0 to 99")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal (peak to peak) = 2010 counts")) << f.screenText();
  EXPECT_TRUE(f.shows("Noise RMS =             10.00 counts")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal to noise =       201.0")) << f.screenText();
  EXPECT_TRUE(f.shows(" Hit ENTER to continue.")) << f.screenText();
}

// The region's prompts refuse what lies outside the array and ask again; the range is the
// cursors'; after the pause the menu is back and the array untouched.
TEST(AnalysisMenu, SignalToNoiseOverAChosenRegionAndBack) {
  ManipulationFixture f(
      "keys Right*3 Enter\n"
      "line 0\n"
      "wait First point of the noise region (negative for the first tenth) \n"
      "line 5000\n"
      "line 600\n"
      "wait Last point of the noise region \n"
      "line 601\n"
      "line 699\n"
      "wait Signal from point 400 to 650, noise from point 600 to 699\n"
      "wait Signal (peak to peak) = 2001 counts\n"
      "wait Noise RMS =             0.82 counts\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left*4 Enter\n");
  stepWithNoise(f);
  for (int i = 600; i < 700; ++i) f.ws.sample(0, i) = static_cast<int16_t>(1000 + i % 3 - 1);
  f.cursors(400, 650);
  const std::vector<int16_t> before = f.samples(0, 0, 999);
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  EXPECT_EQ(f.samples(0, 0, 999), before);
  EXPECT_EQ(f.rows()[0], "EPR ANALYSIS MENU");
}

}  // namespace
}  // namespace tavi
