// Keys typed ahead in the window wait for the screens that read them, as the PC's keyboard
// buffer kept them: one burst at the main menu takes the program through the LIST MENU into the
// listing of the arrays before either screen has been drawn.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "rigs/program_window.h"

namespace tavi {
namespace {

TEST(TypeAheadWindow, KeysTypedAheadReachTheScreensAfter) {
  ProgramWindow program("tavi-type-ahead");
  if (!program.skip.empty()) GTEST_SKIP() << program.skip;
  ASSERT_TRUE(program.start()) << "no window: " << program.errors();
  Child& tavi = program.tavi;
  const auto step = [&](const std::string& shown, const std::vector<const char*>& keys) {
    return program.step(shown, keys);
  };
  ASSERT_TRUE(program.toMainMenu());
  // One burst: " List arrays or disk", then " List Data Arrays" in the menu not yet drawn.
  ASSERT_TRUE(step("MAIN MENU", {"Right", "Right", "Right", "Right", "Return", "Right", "Right",
                                 "Return"}));
  // The listing's first pause: every key of the burst was read where it was meant.
  ASSERT_TRUE(step("Hit ENTER to continue, any other key to", {"x", "Return"}));
  ASSERT_TRUE(step("LIST MENU", {}));
  EXPECT_FALSE(tavi.ended()) << program.errors();
}

}  // namespace
}  // namespace tavi
