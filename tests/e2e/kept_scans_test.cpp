// `--keep-scans DIR` as an operator meets it, headless: the kept scans of a 3-scan slow run and
// fast run, averaged back, are the array the run stored and saved; a paused and resumed run
// appends to the same file; a directory that cannot be written costs the kept scans only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "convert/arguments.h"
#include "interchange/conversion.h"
#include "rigs/e2e_support.h"
#include "rigs/kept_scans_reader.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// The values of a data file, one a line after its five header lines.
std::vector<long> dataFileValues(const stdfs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::vector<long> values;
  for (int n = 0; std::getline(in, line); ++n)
    if (n >= 5) values.push_back(std::stol(line));
  return values;
}

const std::string kFastScanMode =
    "keys Down Down Enter\nwait SELECT SPECTROMETER\nkeys Down Left Enter\n"
    "wait Fast scan\nkeys Up*3 Enter\nwait MAIN MENU\nkeys Up Up\n";

// From the main menu: three scans of the mode in force into array 0, saved as B:\NAME.FLS, and
// out of the program.
std::string threeScansSavedAs(const std::string& name, bool fast) {
  return "keys Enter\n"  // " Collect data Menu"
         "wait DATA ACQUISITION MENU\n"
         "keys Right Right Right Right Enter\n"  // " Scans = "
         "wait Enter the number of scans\n"
         "line 3\n"
         "wait Scans =  3\n"
         "keys Left*4 Enter\n"  // " Acquire data"
         "wait " +
         std::string(fast ? "Scan 3  of 3  complete." : "Hit CTRL-X to ABORT scan") +
         "\n"
         "sleep 1\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Right Right Enter\n"  // " Save data to disk "
         "wait FILE MENU\n"
         "keys Right Right\n" +
         saveDataFromFileMenu(name, 0) +
         "keys Left Left Left Enter\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Left Left Left Enter\n"
         "wait MAIN MENU\n"
         "keys Left Left Enter\n" +
         confirmExitAndEnd();
}

TEST(KeptScansE2e, ThreeScansAveragedBackAreTheStoredArray) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast scan" : "slow scan");
    TempDirectory dir;
    const std::string script =
        startupToMainMenu() + (fast ? kFastScanMode : "") + threeScansSavedAs("RUN", fast);
    const HeadlessRun run = runHeadless(script, {"--drive", "B=" + dir.path.string(),
                                                 "--keep-scans", (dir.path / "kept").string()});
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    EXPECT_EQ(run.errorsAfterConsole(), "");

    const std::vector<stdfs::path> files = filesIn(dir.path / "kept");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex("20260615-10[0-5][0-9][0-5][0-9]-A00\\.scans\\.csv")))
        << files[0];
    const KeptScansRead kept = readKeptScans(files[0]);
    ASSERT_TRUE(kept.wellFormed);
    EXPECT_EQ(kept.description[3], fast ? "scan mode,fast scan" : "scan mode,Varian external scan");
    EXPECT_EQ(kept.description[5], "points,1000");
    ASSERT_EQ(kept.rows.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(kept.rows[s].scan, s);
      ASSERT_EQ(kept.rows[s].values.size(), 1000u);
    }
    // The scans differ (noise, drift), and each slow scan is referred to its first point.
    EXPECT_NE(kept.rows[0].values, kept.rows[1].values);
    if (!fast) {
      for (const KeptScanRow& row : kept.rows) EXPECT_EQ(row.values[0], 0);
    }
    const std::vector<long> stored = dataFileValues(dir.path / "RUN.FLS");
    ASSERT_EQ(stored.size(), 1000u);
    EXPECT_EQ(roundedMeans(kept.rows), stored);

    // tavi-convert averages the kept scans again: all of them give the stored array, and
    // --scans leaves a scan out.
    for (const std::string chosen : {"", "0,2"}) {
      std::vector<std::string> args = {files[0].string(), (dir.path / "AVG.FLS").string()};
      if (!chosen.empty()) args.insert(args.end(), {"--scans", chosen});
      convert::Options options;
      std::string error;
      std::vector<std::string> notes;
      ASSERT_EQ(convert::parseArguments(args, options, error), interchange::kConverted) << error;
      ASSERT_EQ(interchange::convertFile(options, notes, error), interchange::kConverted) << error;
      EXPECT_EQ(dataFileValues(dir.path / "AVG.FLS"),
                chosen.empty() ? stored : roundedMeans({kept.rows[0], kept.rows[2]}))
          << chosen;
    }
  }
}

TEST(KeptScansE2e, APausedAndResumedRunAppendsToItsFile) {
  // Three scans 5 s apart: Ctrl-W in the wait before the second, then " Acquire data" resumes.
  TempDirectory dir;
  const std::string script = startupToMainMenu() +
                             "keys Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "keys Right Right Right Right Enter\n"
                             "wait Enter the number of scans\n"
                             "line 3\n"
                             "wait Scans =  3\n"
                             "keys Left*7 Enter\n"  // 8 down to 3, then 13 and 12
                             "wait Enter the time to wait between scan\n"
                             "line 5\n"
                             "wait 5  sec between scans\n"
                             "keys Right Right Right Enter\n"  // " Acquire data"
                             "wait Scan 1  of 3  complete.\n"
                             "keys Ctrl-W\n"
                             "wait Pause during data acquisition.\n"
                             "keys Enter\n"
                             "wait scans left\n"
                             "sleep 30\n"  // a pause of half a minute
                             "keys Enter\n"
                             "wait Starting scan  2\n"
                             "wait DATA ACQUISITION MENU\n"
                             "keys Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Left Left Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--keep-scans", dir.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::vector<stdfs::path> files = filesIn(dir.path);
  ASSERT_EQ(files.size(), 1u);
  const KeptScansRead kept = readKeptScans(files[0]);
  ASSERT_TRUE(kept.wellFormed);
  EXPECT_EQ(kept.description.size(), 18u);
  ASSERT_EQ(kept.rows.size(), 3u);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(kept.rows[s].scan, s);
  // The resumed scans started after the pause: over half a minute after the first.
  EXPECT_EQ(kept.rows[0].start.substr(0, 16), "2026-06-15 10:00");
  EXPECT_GE(kept.rows[1].start.substr(11), "10:00:30");
}

TEST(KeptScansE2e, ADirectoryThatCannotBeWrittenCostsTheKeptScansOnly) {
  TempDirectory dir;
  std::ofstream(dir.path / "plain") << "not a directory";
  const std::string kept = (dir.path / "plain" / "kept").string();
  const HeadlessRun run = runHeadless(startupToMainMenu() + threeScansSavedAs("RUN", false),
                                      {"--drive", "B=" + dir.path.string(), "--keep-scans", kept});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  EXPECT_EQ(dataFileValues(dir.path / "RUN.FLS").size(), 1000u);
  // Told once, with the file and the reason.
  EXPECT_TRUE(std::regex_match(
      run.errorsAfterConsole(), std::regex("tavi: cannot keep the scans in " + kept +
                             "/20260615-10[0-9]{4}-A00\\.scans\\.csv \\(Not a directory\\); the "
                             "run goes on without keeping them\n")))
      << run.errors;
}

}  // namespace
}  // namespace tavi
