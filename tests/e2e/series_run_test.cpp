// A power saturation experiment on the simulated spectrometer, as an operator runs it: the
// powers listed at start-up, a sequential run of as many arrays, each power asked for before
// its array and set at the console by the simulated operator, and " Power saturation" over the arrays, which gives back
// the nitroxide's own P1/2 and b.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "rigs/e2e_support.h"
#include "rigs/scan_modes.h"
#include "simulator/epr_sample.h"

namespace tavi {
namespace {

TEST(SeriesRunE2e, APowerSeriesAcquiredAndFittedGivesBackTheSamplesSaturation) {
  TempDirectory drive;
  const char* powers[] = {"0.5", "1.0", "2.0", "5.0", "10.0", "20.0", "50.0", "100.0", "200.0"};
  std::string script = startupToMainMenu() +
                       "keys Down Down Enter\n"  // " Set spectrometer type"
                       "wait SELECT SPECTROMETER\n"
                       "keys Right Enter\n"  // " Sequential arrays": one a power
                       "wait Enter the number of sequential scans\n"
                       "line 9\n"
                       "wait in  9  seq\n"
                       "keys Left Left Enter\n"
                       "wait MAIN MENU\n"
                       "keys Up Up Enter\n"
                       "wait DATA ACQUISITION MENU\n"
                       "keys Down Down Down Enter\n"  // seconds per scan
                       "wait Enter the time per scan\n"
                       "line 10\n"
                       "wait 10  sec/scan\n"
                       "keys Up Up Up Enter\n";  // " Acquire data"
  for (const char* p : powers)
    script += std::string("wait Set the microwave power to ") + p + " mW, then hit ENTER\nkeys Enter\n";
  script += "wait Sequential arrays: array 8 is 9 of 9\n"
            "sleep 1\n"
            "wait DATA ACQUISITION MENU\n"
            "keys Left Enter\n"
            "wait MAIN MENU\n"
            "keys Left Enter\n"  // from " Collect data Menu" round to " EPR analysis"
            "wait EPR ANALYSIS MENU\n"
            "keys Right*5 Enter\n"  // " Power saturation"
            "wait First array of the series (0 -\n"
            "line 0\n"
            "wait Last array of the series (0 -\n"
            "line 8\n"
            "wait Measure by 1 double integral, 2 peak-to-peak amplitude \n"
            "line 2\n"
            "wait File for the table, .CSV (Enter for none)\n"
            "line\n"
            "wait Picture of the fit, .SVG .PNG or .PDF (Enter for none)\n"
            "line\n"
            "wait Hit ENTER to continue.\n"
            "dump\n"
            "keys Enter\n"
            "wait EPR ANALYSIS MENU\n"
            "keys Left*6 Enter\n"
            "wait MAIN MENU\n"
            "keys Left Enter\n" +
            confirmExitAndEnd();
  // The nitroxide alone, at a gain that keeps its lines within the converter at 200 mW.
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string(), "--sim-sample", "nitroxide",
                                               "--sim-console", "gain=0.2", "--power-series",
                                               "0.5,1,2,5,10,20,50,100,200"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  std::string text;
  for (const std::string& row : run.dump(0)) text += row + "\n";
  std::smatch m;
  const EprSpecies placed = nitroxideSpecies();
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(P1/2 = ([0-9.]+) \+- ([0-9.]+) mW)"))) << text;
  EXPECT_NEAR(std::stod(m[1]), placed.half_saturation_mw, 3 * std::stod(m[2])) << text;
  EXPECT_LT(std::stod(m[2]), 0.3 * placed.half_saturation_mw) << text;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(b = ([0-9.]+) \+- ([0-9.]+))"))) << text;
  EXPECT_NEAR(std::stod(m[1]), placed.inhomogeneity_b, 3 * std::stod(m[2])) << text;
  EXPECT_LT(std::stod(m[2]), 0.3) << text;
  EXPECT_NE(text.find("Power series of arrays 0 to 8"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavi
