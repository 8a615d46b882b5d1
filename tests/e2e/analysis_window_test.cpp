// The EPR ANALYSIS MENU in a real window on a virtual X server: the operator's keys reach an
// operation's questions and its report, and the menu again, as the side panel tells.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "rigs/program_window.h"

namespace tavi {
namespace {

TEST(AnalysisWindow, SignalToNoiseFromTheMainMenuInTheWindow) {
  ProgramWindow program("tavi-analysis-window");
  if (!program.skip.empty()) GTEST_SKIP() << program.skip;
  ASSERT_TRUE(program.start()) << "no window: " << program.errors();
  XClient& x = *program.x;
  const XWindowId w = program.window;
  Child& tavi = program.tavi;
  const auto picture = [&] {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    if (!windowPixels(x, w, width, height, rgb)) rgb.clear();
    return rgb;
  };
  // Presses the keys once the window changed since the last ones, holds still, and its panel
  // shows `shown`: a pause for Enter drops a key that waits before it, and two pauses in a row
  // look the same in the panel.
  std::vector<uint32_t> before;
  const auto step = [&](const std::string& shown, const std::vector<const char*>& keys) {
    const bool seen = waitUntil([&] {
      if (tavi.ended()) return true;
      const std::vector<uint32_t> now = picture();
      if (now.empty() || now == before) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return picture() == now && program.panel().find(shown) != std::string::npos;
    });
    EXPECT_TRUE(seen && !tavi.ended()) << "waited for \"" << shown << "\":\n" << program.panel() << program.errors();
    before = picture();
    for (const char* k : keys) sendKey(x, w, k);
    return seen && !tavi.ended();
  };
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));  // the display adapter found
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));  // the title
  ASSERT_TRUE(step("Please enter your name", {"T", "Return"}));
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));  // the time
  ASSERT_TRUE(step("Maximum array size", {"Left", "Return"}));  // " CONTINUE ON"
  ASSERT_TRUE(step("MAIN MENU", {"Left", "Return"}));  // around to " EPR analysis"
  ASSERT_TRUE(step("EPR ANALYSIS MENU", {"Right", "Right", "Right", "Return"}));
  ASSERT_TRUE(step("Input the source array number", {"0", "Return"}));
  ASSERT_TRUE(step("First point of the noise region", {"minus", "1", "Return"}));
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));  // the report
  ASSERT_TRUE(step("EPR ANALYSIS MENU", {}));
  EXPECT_FALSE(tavi.ended()) << program.errors();
}

}  // namespace
}  // namespace tavi
