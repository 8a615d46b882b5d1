// The parameter menu from the main menu's " Comment arrays", driven by key scripts.
#include <gtest/gtest.h>

#include <string>

#include "rigs/e2e_support.h"

namespace tavi {
namespace {

// One numeric entry: move with `keys`, wait for the prompt, type the answer, back in the menu.
std::string entry(const std::string& keys, const std::string& prompt, const std::string& answer) {
  // The highlight stays on the item just set, so the next call's `keys` count from there. The
  // final `wait` names only the start of the menu title, so it is met whichever array is current.
  return "keys " + keys + " Enter\nwait " + prompt + "\nline " + answer + "\nwait PARAMETER MENU\n";
}

TEST(ParametersEndToEnd, FullSetAndCommentForArray3) {
  // Every move is relative to the item used before it, so entries cannot be reordered or dropped
  // without recounting the keys. The items stand three to a row and Right runs on into the next
  // row: Up*3 goes from " Array = " to the field center above it, and Right from there reaches the
  // field sweep. A sweep of -1 asks for the two field limits instead of a width.
  const std::string script =
      startupToMainMenu() +
      "keys Right*5 Enter\n"  // " Comment arrays"
      "wait PARAMETER MENU  for Array  0\n"
      "keys Down*4 Enter\n"   // " Array = "
      "wait Input the array number (0 -\n"
      "line 3\n"
      "wait PARAMETER MENU  for Array  3\n" +
      entry("Up*3", "Enter center field value", "3350") +
      "keys Right Enter\n"
      "wait Enter sweep in gauss\n"
      "line -1\n"
      "wait Low field limit set - enter field value\n"
      "line 3300\n"
      "wait High field limit set - enter field value\n"
      "line 3400\n"
      "wait PARAMETER MENU\n" +
      entry("Right", "Enter scan time in minutes", "4") +
      entry("Right", "Enter modulation amplitude", "0.5") +
      entry("Right", "Enter receiver gain", "20000") +
      entry("Right", "Enter receiver phase", "90") +
      entry("Right", "Enter frequency in GHz", "9.5") +
      entry("Right", "Enter microwave power in milliwatts", "20") +
      entry("Right", "Enter cavity designation", "TE102") +
      "keys Up*3 Enter\n"  // " Comments (on last line)"
      "wait Fixed part 1 = ->:\n"
      "line CuSO4 \n"
      "line run 1\n"
      "line , 9.5 GHz\n"
      "line , 20 K\n"
      "wait PARAMETER MENU\n"
      "dump\n"
      // Out to the main menu and in again: the array chosen stays the current one.
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Enter\n"
      "wait PARAMETER MENU\n"
      "dump\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Down Down Left Enter\n"
      "wait Do you really want to exit\n"
      "line Y\n"
      "wait Total time for session\n"
      "line\n";
  const HeadlessRun run = runHeadless(script);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  // Two dumps come from the script and the third is taken at the end of the run.
  ASSERT_EQ(run.dumpCount(), 3u) << run.screen;
  // Dump 0 precedes leaving the menu and dump 1 follows coming back, so equal expectations show
  // that the values were kept.
  for (size_t d = 0; d < 2; ++d) {
    const auto menu = run.dump(d);
    ASSERT_GE(menu.size(), 6u);
    EXPECT_EQ(menu[0], "PARAMETER MENU  for Array  3");
    // 3350 was typed, but it is also the midpoint of 3300 and 3400, so the limits agree with it.
    EXPECT_EQ(menu[1], " EXIT to higher MENU      Comments (on last line)  Field center= 3350");
    // The sweep is the distance between the limits, 3400 - 3300 = 100.
    EXPECT_EQ(menu[2], " Field sweep= 100         Scan time= 4             Mod amp= .5");
    EXPECT_EQ(menu[3], " Rec gain= 20000          Rec phase= 90            Frequency= 9.5");
    EXPECT_EQ(menu[4], " Power= 20                Cav:TE102                Array =  3");
    // The four comment parts are joined with nothing added: the space after CuSO4 and the commas
    // were typed.
    EXPECT_EQ(menu[5], "CuSO4 run 1, 9.5 GHz, 20 K");
  }
}

TEST(ParametersEndToEnd, ArrayChoiceRefusesPastTheLastArray) {
  // The start-up defaults give 32 arrays: 32 is one past the last and asked again.
  const HeadlessRun run = runHeadless(startupToMainMenu() +
                                      "keys Right*5 Enter\n"
                                      "wait PARAMETER MENU\n"
                                      "keys Down*4 Enter\n"
                                      "wait Input the array number (0 -\n"
                                      "dump\n"
                                      "line 32\n"
                                      "line 2\n"
                                      "wait PARAMETER MENU  for Array  2\n"
                                      "dump\n");
  // The script stops inside the menu without leaving the program, so only the dumps are checked,
  // not the exit status.
  ASSERT_EQ(run.dumpCount(), 3u) << run.errors << run.screen;
  EXPECT_EQ(run.dump(0)[0], "Input the array number (0 - 31 ) ?");
  EXPECT_EQ(run.dump(1)[0], "PARAMETER MENU  for Array  2");
}

}  // namespace
}  // namespace tavi
