// The acquisition menu from the main menu, driven by key scripts as an operator would: each
// spectrometer family and the fast scan record the simulated sample, whose lines lie where the
// simulated field puts them, save it and read it back; the menu of each mode; pause, resume and
// abort of both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rigs/e2e_support.h"
#include "rigs/scan_modes.h"
#include "simulator/epr_sample.h"
#include "simulator/epr_spectrometer.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

TEST(AcquisitionE2e, EachFamilyRecordsTheSampleWhereTheFieldPutsItsLines) {
  const std::vector<double> expected = sampleLineCentres();
  for (const ScanModeCase& c : scanModeCases()) {
    TempDirectory drive;
    const std::string script = scanModeScript(c);
    const HeadlessRun run = runHeadless(script, drive.option());
    ASSERT_EQ(run.status, 0) << c.name << run.errors << run.screen;
    EXPECT_TRUE(screenShows(run.dump(0), "Array size =  " + std::to_string(c.points))) << c.name;
    EXPECT_TRUE(screenShows(run.dump(1), "written")) << c.name;
    EXPECT_TRUE(screenShows(run.dump(3), "read into array  1")) << c.name << run.screen;

    const std::vector<double> values = dataFileValues(drive.path / (std::string(c.name) + ".FLS"));
    ASSERT_EQ(values.size(), static_cast<size_t>(c.points)) << c.name;
    if (!c.fastScan) {
      EXPECT_EQ(values[0], 0) << c.name;  // every scan is referred to its first point
    }
    const std::vector<double> centres = lineCentres(values, c.field);
    ASSERT_EQ(centres.size(), expected.size()) << c.name;
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(centres[k], expected[k], 0.03) << c.name << " line " << k;
  }
}

// The spectrometer-type menu sets each mode in turn; the acquisition menu shows its items.
TEST(AcquisitionE2e, MenuOfEachMode) {
  const std::string toAcquisition = "keys Up Up Enter\nwait DATA ACQUISITION MENU\ndump\n";
  const std::string toType =
      "keys Left Enter\nwait MAIN MENU\nkeys Down Down Enter\nwait SELECT SPECTROMETER\n";
  const std::string script = startupToMainMenu() +
                             "keys Enter\nwait DATA ACQUISITION MENU\n"
                             "dump\n" +  // Varian external scan
                             toType +
                             "keys Down Right Enter\nkeys Up*3 Enter\nwait MAIN MENU\n" +
                             toAcquisition +  // Varian internal scan
                             toType + "keys Down Left Enter\nkeys Up*3 Enter\nwait MAIN MENU\n" +
                             toAcquisition +  // fast scan
                             "keys Left Enter\nwait MAIN MENU\nkeys Left Left Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string title = "DATA ACQUISITION MENU  Spectrometer is ";
  const std::vector<std::string> common = {
      " EXIT to MAIN MENU        Acquire data             Comments",
      " Save data to disk        Array =  0               Scans =  1",
  };
  const std::vector<std::vector<std::string>> expected = {
      {title + "Varian - external scan", common[0], common[1],
       " Display/Plot on          Array size =  1000       EPR data only",
       " 0  sec between scans     1  sec/scan", ""},
      {title + "Varian - internal scan", common[0], common[1],
       " Display/Plot on          Array size =  1000       EPR data only", "", ""},
      {title + " Fast scan", common[0], common[1],
       " Display/Plot on          Array size =  1000       0  sec between scans",
       " 100  microseconds/point  Don't Send Trigger       Don't Sense", " Sense line  2"},
  };
  ASSERT_EQ(run.dumpCount(), 4u) << run.screen;
  for (size_t d = 0; d < expected.size(); ++d) {
    const std::vector<std::string> rows = run.dump(d);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6), expected[d]) << d;
  }
}

TEST(AcquisitionE2e, SlowScanPauseResumeAndAbort) {
  // Three scans 5 s apart: Ctrl-W in the wait before the second, then " Acquire data" resumes;
  // the next run gets a Ctrl-X in its first wait.
  const std::string script =
      startupToMainMenu() +
      "keys Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Right Right Right Right Enter\n"  // " Scans = "
      "wait Enter the number of scans\n"
      "line 3\n"
      "wait Scans =  3\n"
      "keys Left*7 Enter\n"  // 8 down to 3, then 13 and 12: the seconds between scans
      "wait Enter the time to wait between scan\n"
      "line 5\n"
      "wait 5  sec between scans\n"
      "keys Right Right Right Enter\n"  // 12, 13, 3, 4: " Acquire data"
      "wait Scan 1  of 3  complete.\n"
      "keys Ctrl-W\n"
      "wait Pause during data acquisition.\n"
      "keys Enter\n"
      "wait scans left\n"
      "dump\n"  // 0
      "keys Enter\n"
      "wait Starting scan  2\n"
      "wait DATA ACQUISITION MENU\n"
      "dump\n"  // 1
      "keys Enter\n"
      "wait Starting scan  1\n"
      "keys Ctrl-X\n"
      "wait Data acquisition is aborted!\n"
      "keys Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "dump\n"  // 2
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dump(0).size(), 6u);
  EXPECT_EQ(run.dump(0)[5].substr(50), " 2  scans left");
  EXPECT_FALSE(screenShows(run.dump(1), "scans left"));
  EXPECT_FALSE(screenShows(run.dump(2), "scans left"));
  // The completed run's array is in the legend (line 8); the aborted run took it off.
  ASSERT_GE(run.dump(2).size(), 8u);
  EXPECT_EQ(run.dump(1)[7], std::string(75, ' ') + "0");
  EXPECT_EQ(run.dump(2)[7], "");
}

// Ctrl-X typed 3 s into a Varian scan of two points of 100 s, or of 1000 s, ends the run at
// once: both sessions end at the same moment of the program's clock, long before the first point
// of either would have.
TEST(AcquisitionE2e, CtrlXInsideALongPointAbortsAtOnce) {
  // From the acquisition menu's " Acquire data" to the session report, dumped.
  const std::string abortAndLeave =
      "keys Right Right Enter\n"  // 3, 4: " Acquire data"
      "wait Hit CTRL-X to ABORT scan\n"
      "sleep 3\n"
      "keys Ctrl-X\n"
      "wait Data acquisition is aborted!\n"
      "dump\n"
      "keys Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Left Enter\n"
      "wait Do you really\n"
      "line Y\n"
      "wait Total time\n"
      "dump\n"
      "line\n";
  const auto sessionSeconds = [&](const std::string& scanSeconds) {
    const std::string scanTime =
        "line " + scanSeconds + "\nwait " + std::to_string(std::stoi(scanSeconds)) + "  sec/scan\n";
    const std::string script = startupToMainMenu() +
                               "keys Enter\n"
                               "wait DATA ACQUISITION MENU\n"
                               "keys Right*6 Enter\n"  // " Array size = "
                               "wait Enter the number of points\n"
                               "line 2\n"
                               "wait Array size =  2\n"
                               "keys Right*3 Enter\n"  // seconds per scan
                               "wait Enter the time per scan\n" +
                               scanTime + abortAndLeave;
    const HeadlessRun run = runHeadless(script);
    EXPECT_EQ(run.status, 0) << run.errors << run.screen;
    EXPECT_TRUE(screenShows(run.dump(0), "Data acquisition is aborted!")) << run.screen;
    const std::string report = run.dump(1).empty() ? "" : run.dump(1)[0];
    const std::string is = " is ";
    const size_t at = report.find(is);
    if (at == std::string::npos) return -1.0;
    return std::stod(report.substr(at + is.size())) * 3600;  // the report is in hours
  };
  const double hundred = sessionSeconds("0200");
  const double thousand = sessionSeconds("2000");
  EXPECT_GT(hundred, 3);
  EXPECT_LT(hundred, 30);
  EXPECT_NEAR(thousand, hundred, 0.01);
}

TEST(AcquisitionE2e, FastScanPauseResumeAndAbort) {
  // Five scans of 1000 points at 100 us: Ctrl-W typed during scan 3 is seen after it, the run
  // resumes, and the next run gets a Ctrl-X after its first scan.
  const std::string script = startupToMainMenu() +
                             "keys Down Down Enter\n"
                             "wait SELECT SPECTROMETER\n"
                             "keys Down Left Enter\n"
                             "wait Fast scan\n"
                             "keys Up*3 Enter\n"
                             "wait MAIN MENU\n"
                             "keys Up Up Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "keys Right Right Right Right Enter\n"
                             "wait Enter the number of scans\n"
                             "line 5\n"
                             "wait Scans =  5\n"
                             "keys Up Left Enter\n"
                             "wait Scan 2  of 5  complete.\n"
                             "keys Ctrl-W\n"
                             "wait Data acquisition PAUSE.\n"
                             "keys Enter\n"
                             "wait scans left\n"
                             "dump\n"  // 0
                             "keys Enter\n"
                             "wait Scan 5  of 5  complete.\n"
                             "sleep 1\n"  // the menu's title stays on line 1 during a fast scan
                             "dump\n"     // 1
                             "keys Enter\n"
                             "wait Scan 1  of 5  complete.\n"
                             "keys Ctrl-X\n"
                             "wait Data acquisition ABORT.\n"
                             "keys Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "dump\n"  // 2
                             "keys Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Left Left Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dump(0).size(), 8u);
  EXPECT_EQ(run.dump(0)[5].substr(0, 14), " Sense line  2");
  EXPECT_EQ(run.dump(0)[5].substr(50), " 3  scans left");  // paused after scan 3 (k = 2)
  EXPECT_FALSE(screenShows(run.dump(1), "scans left"));
  EXPECT_EQ(run.dump(1)[7], std::string(75, ' ') + "0");
  EXPECT_FALSE(screenShows(run.dump(2), "scans left"));
}

TEST(AcquisitionE2e, SequentialRunOfThreeArrays) {
  TempDirectory drive;
  const std::string script = startupToMainMenu() +
                             "keys Down Down Enter\n"  // " Set spectrometer type"
                             "wait SELECT SPECTROMETER\n"
                             "keys Right Enter\n"  // " Sequential arrays"
                             "wait Enter the number of sequential scans\n"
                             "line 3\n"
                             "wait external scan in  3  seq\n"  // the title is cut at column 80
                             "keys Left Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Up Up Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "keys Down Enter\n"  // " Array = "
                             "wait Input the destination array number (0 - 29 )\n"
                             "line 4\n"
                             "wait Array =  4\n"
                             "keys Down Down Enter\n"  // seconds per scan
                             "wait Enter the time per scan\n"
                             "line 10\n"
                             "wait 10  sec/scan\n"
                             "keys Right Right\n" +
                             acquire("Sequential arrays: array 6 is 3 of 3") +
                             "dump\n"  // 0
                             "keys Right Right Enter\n"
                             "wait FILE MENU\n"
                             "keys Right Right\n" +
                             saveDataFromFileMenu("SEQ", 4) +
                             "keys Left Left Left Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "keys Left Left Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Left Left Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dump(0).size(), 11u);
  EXPECT_EQ(run.dump(0)[0],  // cut at column 80
            "DATA ACQUISITION MENU  Spectrometer is Varian - external scan in  3  sequential");
  EXPECT_EQ(run.dump(0)[2].substr(25, 11), " Array =  4");
  for (int line = 8; line <= 10; ++line)  // arrays 4 to 6 in the legend
    EXPECT_EQ(run.dump(0)[line - 1], std::string(75, ' ') + std::to_string(line - 4));

  // The three arrays in one image file, each with the sample's lines.
  const std::vector<double> values = dataFileValues(drive.path / "SEQ.FLS", 6);
  ASSERT_EQ(values.size(), 3000u);
  const std::vector<double> expected = sampleLineCentres();
  const SpectrometerSettings sim;
  const double low = sim.center_field_g - sim.sweep_width_g / 2;
  for (int k = 0; k < 3; ++k) {
    const std::vector<double> block(values.begin() + 1000 * k, values.begin() + 1000 * (k + 1));
    const std::vector<double> centres = lineCentres(block, [&](int i) {
      return low + sim.sweep_width_g * std::nearbyint((i - 1) * 4.096) / 4096;
    });
    ASSERT_EQ(centres.size(), expected.size()) << k;
    for (size_t n = 0; n < expected.size(); ++n)
      EXPECT_NEAR(centres[n], expected[n], 0.03) << "array " << 4 + k << " line " << n;
  }
}

}  // namespace
}  // namespace tavi
