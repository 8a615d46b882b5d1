// The simulated spectrometer's console as a newcomer meets it: said at start-up, set with
// --sim-console, filling a header left 0 so that a fit gives the sample's own g-values, and a
// header typed against it named at the run's end.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "rigs/e2e_support.h"
#include "simulator/epr_sample.h"

namespace tavi {
namespace {

// From the main menu: a run of one scan into array 0, back at the main menu.
const std::string kOneScan =
    "keys Enter\n"  // " Collect data Menu"
    "wait DATA ACQUISITION MENU\n"
    "keys Enter\n"
    "wait Hit CTRL-X to ABORT scan\n"
    "sleep 1\n";

std::string brukerStartup() {
  std::string script = startupToMainMenu();
  const std::string arraySize = "wait CONTINUE ON\n";
  script.insert(script.find(arraySize) + arraySize.size(), "keys Enter\n");  // Bruker
  return script;
}

TEST(SimulatedConsoleE2e, AHeaderLeftZeroTakesTheConsoleAndFitsToTheSamplesGValues) {
  const std::string script =
      brukerStartup() + kOneScan +
      "wait DATA ACQUISITION MENU\n"
      "keys Right Enter\n"  // the acquisition's " Comments": array 0's header
      "wait PARAMETER MENU\n"
      "dump\n"  // 0
      "keys Left Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n"  // around to " EPR analysis"
      "wait EPR ANALYSIS MENU\n"
      "keys Enter\n"
      "wait Input the source array number\n"
      "line 0\n"
      "wait Number of lines (1 - 4) \n"
      "line 4\n"
      "wait Line shape\n"
      "line 3\n"
      "wait Array for the fitted curve\n"
      "line -1\n"
      "wait Array for the residual\n"
      "line -1\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 1
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--sim-console", "center=3500,frequency=9.8"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  EXPECT_EQ(run.errors,
            "tavi: simulated console: field centre 3500 G, sweep 100 G, frequency 9.8 GHz, "
            "power 2 mW, receiver gain 1, modulation 1 G, time constant 0 s\n");
  ASSERT_GE(run.dumpCount(), 2u) << run.screen;
  const std::vector<std::string> header = run.dump(0);
  EXPECT_TRUE(screenShows(header, " Field center= 3500")) << run.screen;
  EXPECT_TRUE(screenShows(header, " Field sweep= 100"));
  EXPECT_TRUE(screenShows(header, " Frequency= 9.8"));
  EXPECT_TRUE(screenShows(header, " Power= 2"));
  EXPECT_TRUE(screenShows(header, " Mod amp= 1"));

  // The fitted g-values are the sample's: the nitroxide's centre line and the DPPH line, both
  // within 4 standard errors and the axis' own 0.02 G.
  std::vector<double> g;
  const std::regex line(R"(^Line \d +B0 = +\S+ \+- \S+ G +g = +(\S+) \+- (\S+))");
  std::smatch m;
  for (const std::string& row : run.dump(1))
    if (std::regex_search(row, m, line)) g.push_back(std::stod(m[1])), g.push_back(std::stod(m[2]));
  ASSERT_EQ(g.size(), 8u) << run.screen;
  const double axis = 2.0 * 0.02 / 3500;
  EXPECT_NEAR(g[2], nitroxideSpecies().g, axis + 4 * g[3]) << run.screen;
  EXPECT_NEAR(g[4], dpphSpecies().g, axis + 4 * g[5]);
}

TEST(SimulatedConsoleE2e, AFieldAxisTypedAgainstTheConsoleIsNamedAtTheRunsEnd) {
  const std::string script =
      startupToMainMenu() +
      "keys Right*5 Enter\n"  // " Comment arrays", array 0
      "wait PARAMETER MENU  for Array  0\n"
      "keys Right Enter\n"
      "wait Enter center field value\n"
      "line 3500\n"
      "wait PARAMETER MENU\n"
      "keys Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left*5\n" + kOneScan +
      "wait header is not the console's\n"
      "dump\n"  // 0
      "keys Enter\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left*2 Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 1u);
  EXPECT_TRUE(screenShows(run.dump(0), "Array 0 header is not the console's: FC= 3500 (console 3350)"))
      << run.screen;
  EXPECT_TRUE(screenShows(run.dump(0), "Hit ENTER to continue."));
  // The fields still 0 were filled, and said on line 3.
  EXPECT_EQ(run.dump(0)[2], "Array 0 header from the console: FS= 100 FQ= 9.4 PW= 2 RG= 1 MA= 1");
}

TEST(SimulatedConsoleE2e, ASettingItCannotTakeIsRefusedAtStart) {
  struct Case {
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"centre=3400", "unknown console setting 'centre' (center, sweep, frequency, power, gain, "
                      "modulation, time-constant, temperature)"},
      {"sweep=wide", "sweep wants a number, not 'wide'"},
      {"power=0", "power must be above 0 and at most 200 mW, not 0"},
      {"time-constant=-1", "time-constant must be from 0 to 100 s, not -1"},
      {"temperature=0", "temperature must be above 0 and at most 1000 K, not 0"},
      {"center=40,sweep=100", "the sweep reaches 0 G"},
  };
  for (const Case& c : cases) {
    const HeadlessRun run = runTavi({"--headless", "--keys", "-", "--sim-console", c.value});
    EXPECT_EQ(run.status, 2) << c.value;
    EXPECT_NE(run.errors.find("--sim-console: " + std::string(c.says)), std::string::npos)
        << run.errors;
  }
  const HeadlessRun real = runTavi({"--board", "ports", "--sim-console", "gain=2"});
  EXPECT_EQ(real.status, 2);
  EXPECT_NE(real.errors.find("--sim-console sets the simulated spectrometer"), std::string::npos)
      << real.errors;
}

}  // namespace
}  // namespace tavi
