// The LIST MENU's listings from the main menu, driven by key scripts as an operator would: every
// group of summaries, the last one too, stays on the screen at a pause until the operator answers,
// and only then does the display come back. Each script answers exactly the pauses expected: one
// pause more or less leaves a `wait` unmet, and the run does not end normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// From the main menu into the LIST MENU (item 7), which starts on " List Disk Files"; `choose`
// runs a listing, whose pauses are each dumped and answered with Enter; then out of the program.
std::string listingScript(const std::string& startup, const std::string& choose,
                          const std::string& prompt, size_t pauses) {
  std::string script = startup + "keys Right*4 Enter\nwait LIST MENU\n" + choose;
  for (size_t k = 0; k < pauses; ++k) script += "wait " + prompt + "\ndump\nline\n";
  return script + "wait LIST MENU\nkeys Up Enter\nwait MAIN MENU\nkeys Down Down Left Enter\n" +
         confirmExitAndEnd();
}

// What follows `start` on each row that begins with it.
std::vector<std::string> rowsAfter(const std::vector<std::string>& rows, const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& r : rows)
    if (r.rfind(start, 0) == 0) out.push_back(r.substr(start.size()));
  return out;
}

TEST(ListMenuE2e, DiskFilesPauseAfterTheirLastSummary) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> pauses;  // the files summarised on the screen at each
  } cases[] = {
      {{}, {}},  // nothing listed, nothing to wait for
      {{"A"}, {{"B:\\A.FLS"}}},
      {{"A", "B"}, {{"B:\\A.FLS", "B:\\B.FLS"}}},
      {{"A", "B", "C"}, {{"B:\\A.FLS", "B:\\B.FLS", "B:\\C.FLS"}}},  // at its own pause only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.size());
    TempDirectory drive;
    for (const std::string& name : c.files)
      stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / (name + ".FLS"));
    const HeadlessRun run =
        runHeadless(listingScript(startupToMainMenu(), "keys Enter\n",
                                  "Hit ENTER to continue, any other key to exit ", c.pauses.size()),
                    drive.option());
    EXPECT_EQ(run.status, 0) << run.errors << run.screen;
    EXPECT_EQ(run.dumpCount(), c.pauses.size() + 1) << run.screen;  // and the one at the end
    for (size_t k = 0; k < c.pauses.size(); ++k)
      EXPECT_EQ(rowsAfter(run.dump(k), "Filename = "), c.pauses[k]);
  }
}

TEST(ListMenuE2e, DataArraysPauseAfterTheirLastGroup) {
  // Varian sizes on the array-size screen: Right from the family item reaches size n at n presses.
  const struct {
    int rights;
    const char* arrays;  // as the array-size screen then says
    size_t pauses;
    std::vector<int> last;  // the arrays on the screen at the last pause
  } cases[] = {
      {9, " 6 ", 2, {4, 5}},             // 5000 points
      {6, " 16 ", 4, {12, 13, 14, 15}},  // 2000 points: at its own pause only
      {2, " 29 ", 8, {28}},              // 1111 points
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrays);
    std::string startup = startupToMainMenu();
    const std::string arraySize = "wait CONTINUE ON\nkeys Left Enter\n";
    startup.replace(startup.find(arraySize), arraySize.size(),
                    "wait CONTINUE ON\nkeys Right*" + std::to_string(c.rights) +
                        " Enter\nwait with " + c.arrays + " arrays\nkeys Up*4 Enter\n");
    const HeadlessRun run = runHeadless(listingScript(
        startup, "keys Down Enter\n", "Hit ENTER to continue, any other key to exit.", c.pauses));
    EXPECT_EQ(run.status, 0) << run.errors << run.screen;
    EXPECT_EQ(run.dumpCount(), c.pauses + 1) << run.screen;
    std::vector<int> shown;
    for (const std::string& rest : rowsAfter(run.dump(c.pauses - 1), "Array "))
      shown.push_back(std::stoi(rest));
    EXPECT_EQ(shown, c.last);
  }
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// The files of other programs " Read data" takes are listed by name after the data files, each
// kind a group of its own, in " List Disk Files" and in the listing of " Read data"; a kind the
// directory has none of shows no group and no message.
TEST(ListMenuE2e, BesAndCsvFilesHaveGroupsOfTheirOwn) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  for (const char* ext : {".DSC", ".DTA"})
    stdfs::copy_file(fixturePath(std::string("bes3t/D_LIT") + ext), drive.path / (std::string("D_LIT") + ext));
  stdfs::copy_file(fixturePath("csv/STACK.CSV"), drive.path / "STACK.CSV");
  const HeadlessRun run = runHeadless(
      listingScript(startupToMainMenu(), "keys Enter\n", "Hit ENTER to continue, any other key to exit ", 1),
      drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::vector<std::string> screen = run.dump(0);
  const auto row = [&](const std::string& text) {
    return std::find(screen.begin(), screen.end(), text) - screen.begin();
  };
  EXPECT_EQ(rowsAfter(screen, "Filename = "), std::vector<std::string>{"B:\\PLAIN.FLS"});
  const auto bes3t = row("Existing BES3T files"), csv = row("Existing CSV files");
  ASSERT_LT(csv, static_cast<long>(screen.size())) << run.screen;
  EXPECT_LT(row("Comments = Copper sulphate standard"), bes3t);
  EXPECT_EQ(screen[bes3t + 1], "D_LIT   .DSC");
  EXPECT_EQ(screen[csv + 1], "STACK   .CSV");

  // The same groups after the two of the load's listing, which keep their message.
  TempDirectory only;
  stdfs::copy_file(fixturePath("csv/STACK.CSV"), only.path / "STACK.CSV");
  const HeadlessRun read = runHeadless(startupToMainMenu() + openFileMenu() +
                                           "keys Right Right Right Enter\n"
                                           "wait Either no .FLS or no .ASC\n"
                                           "keys Enter\n"
                                           "wait Either no .FLS or no .ASC\n"
                                           "keys Enter\n"
                                           "wait to load or RETURN to exit.\n"
                                           "dump\n"
                                           "line\n"
                                           "wait FILE MENU\n"
                                           "keys Left Left Left Left Enter\n"
                                           "wait MAIN MENU\n"
                                           "keys Down Down Down Left Enter\n" +
                                           confirmExitAndEnd(),
                                       only.option());
  ASSERT_EQ(read.status, 0) << read.errors << read.screen;
  const std::vector<std::string> listing = read.dump(0);
  const std::vector<std::string> expected = {"Existing data files",
                                             "Either no .FLS or no .ASC files on this disk.",
                                             " Hit ENTER to continue.",
                                             "Existing ASCII files",
                                             "Either no .FLS or no .ASC files on this disk.",
                                             " Hit ENTER to continue.",
                                             "Existing CSV files",
                                             "STACK   .CSV",
                                             "",
                                             "Enter the name of the file (without extension) to load or RETURN to exit."};
  ASSERT_GE(listing.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(listing.begin(), listing.begin() + expected.size()), expected)
      << read.screen;
}

}  // namespace
}  // namespace tavi
