// The EPR ANALYSIS MENU from the main menu: Left from the first item wraps to " EPR analysis";
// a spectrum read from a file is measured, the simulated sample acquired and fitted back to the
// lines the simulator placed, and the program left through EXIT to DOS.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"
#include "simulator/epr_sample.h"
#include "simulator/epr_spectrometer.h"

namespace tavi {
namespace {

TEST(AnalysisE2e, SignalToNoiseOfAFileFromTheMainMenu) {
  TempDirectory drive;
  std::filesystem::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  const std::string script =
      startupToMainMenu() + openFileMenu() + "keys Right Right Right\n" +
      readDataFromFileMenu("PLAIN", 0) +  // points 0 to 4: 0, 12, -7, 32767, -32768
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Up Left Enter\n"  // item 3, then around to item 11
      "wait EPR ANALYSIS MENU\n"
      "dump\n"  // 2
      "keys Right Right Right Enter\n"
      "wait Input the source array number\n"
      "line 0\n"
      "wait First point of the noise region (negative for the first tenth) \n"
      "line 0\n"
      "wait Last point of the noise region \n"
      "line 2\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 3
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 4u) << run.screen;
  const auto menu = run.dump(2);
  EXPECT_EQ(menu[0], "EPR ANALYSIS MENU");
  EXPECT_EQ(menu[1], " EXIT to MAIN MENU        Fit lines                Fit hyperfine pattern");
  EXPECT_EQ(menu[2], " Spin count               Signal to noise          Quantitation");
  EXPECT_EQ(menu[3], " Power saturation         Modulation series        Kinetics");
  EXPECT_EQ(menu[4], " Temperature series       Keep fit results");
  const auto report = run.dump(3);
  EXPECT_TRUE(screenShows(report, "Signal (peak to peak) = 65535 counts")) << run.screen;
  // About the line through 0, 12, -7 (5/3 at point 1, slope -3.5): sqrt(160.1667 / 3).
  EXPECT_TRUE(screenShows(report, "Signal from point 0 to 4, noise from point 0 to 2")) << run.screen;
  EXPECT_TRUE(screenShows(report, "Noise RMS =             7.31 counts")) << run.screen;
  EXPECT_TRUE(screenShows(report, "Signal to noise =       8969.1")) << run.screen;
}

// One numeric entry of the parameter menu: move, wait for the prompt, answer, back in the menu.
std::string parameter(const std::string& keys, const std::string& prompt, const std::string& answer) {
  return "keys " + keys + " Enter\nwait " + prompt + "\nline " + answer + "\nwait PARAMETER MENU\n";
}

struct ReportedLine {
  double centre, centreError, g, gError, width, widthError, area;
};

// The "Line k" rows of a fit's report: B0 and g on the first, dBpp on the second.
std::vector<ReportedLine> reportedLines(const std::vector<std::string>& report) {
  const std::regex first(R"(^Line \d +B0 = +(\S+) \+- (\S+) G +g = +(\S+) \+- (\S+))");
  const std::regex second(R"(^ +dBpp = +(\S+) \+- (\S+) G +area = +(\S+) \+- \S+ counts x G\^2)");
  std::vector<ReportedLine> lines;
  std::smatch m;
  for (const std::string& row : report) {
    if (std::regex_search(row, m, first))
      lines.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), 0, 0, 0});
    else if (!lines.empty() && std::regex_search(row, m, second))
      lines.back().width = std::stod(m[1]), lines.back().widthError = std::stod(m[2]),
      lines.back().area = std::stod(m[3]);
  }
  return lines;
}

// The operator gives array 0 the simulated spectrometer's field and frequency, records the
// sample on the Bruker's point clock, and fits four pseudo-Voigt lines: the nitroxide triplet
// and the DPPH line come back at the g-values, widths and coupling the simulator placed them.
TEST(AnalysisE2e, TheAcquiredSimulatedSampleFitsBackToItsLines) {
  const SpectrometerSettings sim;  // the launcher's simulator: 3350 G, 100 G, 9.4 GHz
  std::string script = startupToMainMenu();
  const std::string arraySize = "wait CONTINUE ON\n";
  script.insert(script.find(arraySize) + arraySize.size(), "keys Enter\n");  // Bruker
  script +=
      "keys Right*5 Enter\n"  // " Comment arrays"
      "wait PARAMETER MENU  for Array  0\n" +
      parameter("Down*4", "Input the array number (0 -", "0") +
      parameter("Up*3", "Enter center field value", "3350") +
      parameter("Right", "Enter sweep in gauss", "100") +
      parameter("Right*5", "Enter frequency in GHz", "9.4") +
      "keys Up*2 Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left*5 Enter\n"  // " Collect data Menu"
      "wait DATA ACQUISITION MENU\n"
      "keys Enter\n"
      "wait Hit CTRL-X to ABORT scan\n"
      "sleep 1\n"
      "wait DATA ACQUISITION MENU\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n"  // around to " EPR analysis"
      "wait EPR ANALYSIS MENU\n"
      "keys Enter\n"  // " Fit lines"
      "wait Input the source array number\n"
      "line 0\n"
      "wait Number of lines (1 - 4) \n"
      "line 4\n"
      "wait Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt \n"
      "line 3\n"
      "wait Array for the fitted curve (negative for none) \n"
      "line 1\n"
      "wait Array for the residual (negative for none) \n"
      "line 2\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"  // 0
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  // A small modulation, as for a line-shape measurement: at the console's 1 G the lines come
  // out broadened by the modulation, as a real spectrometer's do.
  const double modulation = 0.2;
  const HeadlessRun run = runHeadless(script, {"--sim-console", "modulation=0.2"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 1u) << run.screen;
  const std::vector<std::string> report = run.dump(0);
  EXPECT_TRUE(screenShows(report, "Points = 1024")) << run.screen;
  const std::vector<ReportedLine> lines = reportedLines(report);
  ASSERT_EQ(lines.size(), 4u) << run.screen;

  const EprSpecies nitroxide = nitroxideSpecies(), dpph = dpphSpecies();
  const double centre = resonanceFieldG(nitroxide.g, sim.frequency_ghz);
  const double a = nitroxide.hyperfine[0].coupling_g;
  // The double integral of a line the simulator draws: 204.8 counts a volt, and per unit of
  // peak-to-peak amplitude pi w^2 / sqrt 3 for its Lorentzian part, sqrt(2 pi e) w^2 / 8 for its
  // Gaussian part, w its peak-to-peak width; the listed amplitude is the one at 1 G modulation,
  // and the double integral goes as the modulation.
  const auto area = [&](const EprSpecies& s) {
    const double w2 = s.width_pp_g * s.width_pp_g;
    return 204.8 * s.amplitude_v * modulation / kReferenceModulationG * w2 *
           ((1 - s.gaussian_fraction) * M_PI / std::sqrt(3.0) +
            s.gaussian_fraction * std::sqrt(2 * M_PI * std::exp(1.0)) / 8);
  };
  struct Placed {
    double field, g, width, area;
  };
  // By field: the triplet's low line, its centre, the DPPH line, the triplet's high line.
  const Placed placed[] = {
      {centre - a, gValueAt(centre - a, sim.frequency_ghz), nitroxide.width_pp_g, area(nitroxide)},
      {centre, nitroxide.g, nitroxide.width_pp_g, area(nitroxide)},
      {resonanceFieldG(dpph.g, sim.frequency_ghz), dpph.g, dpph.width_pp_g, area(dpph)},
      {centre + a, gValueAt(centre + a, sim.frequency_ghz), nitroxide.width_pp_g, area(nitroxide)}};
  // The header's axis puts point i at i / 1023 of the sweep, the Bruker's point clock at
  // (i + 1/2) / 1024: they part by up to 0.05 G at the ends, 0.02 G at these lines.
  const double axis = 0.02;
  for (size_t k = 0; k < 4; ++k) {
    const ReportedLine& l = lines[k];
    const double gAxis = placed[k].g * axis / placed[k].field;
    EXPECT_NEAR(l.centre, placed[k].field, axis + 4 * l.centreError) << "line " << k << run.screen;
    EXPECT_NEAR(l.g, placed[k].g, gAxis + 4 * l.gError + 1e-5) << "line " << k;
    // A point averages the signal over its own 0.1 G of the sweep, which widens a line a little.
    EXPECT_NEAR(l.width, placed[k].width, 4 * l.widthError + 0.01) << "line " << k;
    EXPECT_NEAR(l.area / placed[k].area, 1, 0.01) << "line " << k;
    EXPECT_GT(l.centreError, 0) << "line " << k;
  }
  EXPECT_NEAR((lines[3].centre - lines[0].centre) / 2, a,
              0.02 + 2 * (lines[0].centreError + lines[3].centreError));
}

}  // namespace
}  // namespace tavi
