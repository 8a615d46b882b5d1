// The program from its title screen to the end of the session, driven by key scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "rigs/e2e_support.h"

namespace tavi {
namespace {

// Key scripts go through runHeadless, and the tests judge the run by its exit status and by the
// screens it dumped. A dump line in a script saves the screen at that moment, and run.dump(n)
// returns them in script order from 0, so adding a dump shifts the later indexes. The wait lines
// hold the keys back until the text they name is on the screen. Status 0 means the program ended
// by itself, 2 a refused option or script, 3 a script that ran out first, and 4 a wait that was
// never met.
TEST(Session, StartUpToMainMenuAndOut) {
  // Right runs on into the next row: from Collect data the keys pass Plot, File, Comment arrays
  // and Set spectrometer type, and Enter falls on EXIT to DOS.
  const HeadlessRun run = runHeadless(startupToMainMenu("Ada Lovelace") +
                                      "dump\n"
                                      "keys Right Right Down Right Right Enter\n"
                                      "wait Do you really want to exit this program?\n"
                                      "dump\n"
                                      "line Y\n"
                                      "wait Total time for session by\n"
                                      "dump\n"
                                      "line\n");
  // The ASSERT lines stop the test here, because the indexing below needs three dumps and four
  // menu rows.
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 3u) << run.screen;
  const auto menu = run.dump(0);
  ASSERT_GE(menu.size(), 4u);
  EXPECT_EQ(menu[0], " MAIN MENU");
  EXPECT_EQ(menu[1], " Collect data Menu        Plot Menu                File Menu");
  EXPECT_EQ(menu[2], " Data manipulation Menu   List arrays or disk      Comment arrays");
  EXPECT_EQ(menu[3], " Set spectrometer type    EXIT to DOS              EPR analysis");
  const auto question = run.dump(1);
  EXPECT_EQ(question[0], "Do you really want to exit this program?");
  EXPECT_EQ(question[1], "Type Y (Capital Y) if you do, any other key to return to program ?");
  const auto report = run.dump(2);
  // rfind with position 0 tests for a prefix; the hours figure after it is left unchecked.
  EXPECT_EQ(report[0].rfind("Total time for session by Ada Lovelace is  ", 0), 0u) << report[0];
  EXPECT_NE(report[0].find(" hours."), std::string::npos) << report[0];
  EXPECT_EQ(report[1], " Hit ENTER to continue.");
}

TEST(Session, OnlyCapitalYEnds) {
  // From the first item, Left Left wraps backwards past EPR analysis to EXIT to DOS. The same keys
  // work after each refusal only if the menu comes back with its first item highlighted. A small y
  // and an empty line are both refused before Y ends the run.
  const HeadlessRun run = runHeadless(startupToMainMenu() +
                                      "keys Left Left Enter\n"
                                      "wait Do you really\n"
                                      "line y\n"
                                      "wait MAIN MENU\n"
                                      "dump\n"
                                      "keys Left Left Enter\n"
                                      "wait Do you really\n"
                                      "line\n"
                                      "wait MAIN MENU\n"
                                      "keys Left Left Enter\n"
                                      "wait Do you really\n"
                                      "line Y\n"
                                      "wait Total time\n"
                                      "line\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  const auto back = run.dump(0);
  EXPECT_EQ(back[0], " MAIN MENU");
}

TEST(Session, TitleLoginAndArraySizeScreens) {
  const HeadlessRun run = runHeadless("wait Display adapter is\n"
                                      "dump\n"
                                      "line\n"
                                      "wait Hit ENTER\n"
                                      "dump\n"
                                      "line\n"
                                      "wait Please enter your name\n"
                                      "line Grace\n"
                                      "wait Current time is\n"
                                      "dump\n"
                                      "line\n"
                                      "wait CONTINUE ON\n"
                                      "keys Enter\n"
                                      "wait Bruker\n"
                                      "dump\n");
  EXPECT_EQ(run.status, 3) << run.errors;  // the script ends at the array-size screen
  const auto adapter = run.dump(0);
  EXPECT_EQ(adapter[0], "Display adapter is VGA.");
  EXPECT_EQ(adapter[1], " Hit ENTER to continue.");
  const auto title = run.dump(1);
  // Rows up to 19 are read below, so a short screen must stop the test first.
  ASSERT_GE(title.size(), 23u);
  EXPECT_NE(title[11].find("T A V I"), std::string::npos);
  EXPECT_NE(title[13].find("Version"), std::string::npos);
  EXPECT_NE(title[19].find("Weil"), std::string::npos);
  const auto login = run.dump(2);
  EXPECT_EQ(login[14], "              Please enter your name Grace");
  // The exact second holds only while the run's clock is fixed and the start-up steps take the
  // same time on it.
  EXPECT_EQ(login[15], "Current time is 10:00:02 on date 06-15-2026 for user Grace");
  const auto sizes = run.dump(3);
  EXPECT_EQ(sizes[0].rfind("Maximum array size =  1024  with  32  arrays. Minimum scan time is ", 0), 0u)
      << sizes[0];
  EXPECT_EQ(sizes[1], " CONTINUE ON              Bruker                   1024");
}

// The example of README.md is a real script: it must take the program in and out.
TEST(Session, ReadmeExampleRuns) {
  // A README that cannot be opened gives no lines, so the script stays empty and the assertion
  // after the loop reports it.
  std::ifstream in(std::string(TAVI_SOURCE_DIR) + "/README.md");
  std::string line, script;
  bool inExample = false;
  while (std::getline(in, line)) {
    // Text between the heading and the first indented line is passed over, since the script is
    // still empty. Indented lines lose their four blanks, so "    line Y" becomes "line Y". Blank
    // lines are skipped, and the first unindented text after the block ends it.
    if (line.rfind("Example, from the title screen", 0) == 0) inExample = true;
    else if (inExample && line.rfind("    ", 0) == 0) script += line.substr(4) + "\n";
    else if (inExample && !script.empty() && !line.empty()) break;
  }
  ASSERT_FALSE(script.empty());
  const HeadlessRun run = runHeadless(script);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.dump(0).at(0), " MAIN MENU");
}

// Keys written without waits still reach their prompts: the pauses that drop a key typed ahead
// never drop one of the script's.
TEST(Session, KeysWithoutWaits) {
  // Enter alone on the array-size screen switches it to Bruker, as the test of that screen shows,
  // so Left is needed first to reach CONTINUE ON.
  const HeadlessRun run = runHeadless("line\nline\nline Ada\nline\nkeys Left Enter\nwait MAIN MENU\ndump\n");
  EXPECT_EQ(run.status, 3) << run.errors;
  EXPECT_EQ(run.dump(0).at(0), " MAIN MENU");
}

TEST(Session, NoGraphicsAdapter) {
  // The script is empty, so status 0 shows that the program ends without waiting for a key.
  const HeadlessRun run = runHeadless("", {"--adapter", "none"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      screenShows(run.lastDump(), "Cannot use this program without at least a CGA adapter."));
}

TEST(Session, EgaMemoryQuestion) {
  const HeadlessRun run = runHeadless("wait Enter 1 if 64K\nline 1\nwait Display adapter is\ndump\n",
                                      {"--adapter", "ega64"});
  EXPECT_EQ(run.status, 3);
  const auto d = run.dump(0);
  EXPECT_TRUE(screenShows(d, "Tavi thinks your EGA adapter has 64k")) << run.screen;
  EXPECT_TRUE(screenShows(d, "Display adapter is EGA in EGA resolution mode with 64K."))
      << run.screen;
}

TEST(Harness, BadOptionsAndScripts) {
  EXPECT_EQ(runHeadless("", {"--adapter", "hercules"}).status, 2);
  const HeadlessRun bad = runHeadless("line\nkeys Sideways\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.errors.find("line 2"), std::string::npos) << bad.errors;
}

TEST(Harness, PngPictureOfTheScreen) {
  const std::string picture = testing::TempDir() + "tavi-e2e-screen.png";
  // A picture left by an earlier run would otherwise pass the signature check.
  std::remove(picture.c_str());
  const HeadlessRun run = runHeadless("wait Display adapter is\npng " + picture + "\nline\n");
  EXPECT_EQ(run.status, 3);
  std::ifstream in(picture, std::ios::binary);
  // The zeroed buffer makes a missing or short file fail the comparison. A PNG file has its three
  // letters at bytes 1 to 3, after one non-text byte.
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  std::remove(picture.c_str());
}

TEST(Harness, WaitThatNeverShowsGivesFour) {
  // The script has no dump line, so a dump counted below can only come from the run's own ending.
  const HeadlessRun run = runHeadless("wait Display adapter is\nline\nwait NO SUCH TEXT\nline\n");
  EXPECT_EQ(run.status, 4);
  EXPECT_GE(run.dumpCount(), 1u);  // the final dump
}

}  // namespace
}  // namespace tavi
