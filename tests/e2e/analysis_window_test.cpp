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
  Child& tavi = program.tavi;
  const auto step = [&](const std::string& shown, const std::vector<const char*>& keys) {
    return program.step(shown, keys);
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
