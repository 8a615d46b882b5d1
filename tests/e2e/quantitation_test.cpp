// The simulated spectrometer's samples counted end to end as an operator would: the DPPH
// standard (its known spins) acquired and saved in one session, the nitroxide acquired at
// another gain, power, modulation and number of scans in the next, the standard read back beside it and " Quantitation" run: the count
// and the concentration come back to the spins the simulator's sample holds, within the
// uncertainty the report states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/constants.h"
#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"
#include "simulator/epr_sample.h"
#include "simulator/epr_spectrometer.h"

namespace tavi {
namespace {

std::string parameter(const std::string& keys, const std::string& prompt, const std::string& answer) {
  return "keys " + keys + " Enter\nwait " + prompt + "\nline " + answer + "\nwait PARAMETER MENU\n";
}

// The Bruker's 1024 points, and array 0's header as the console was set.
std::string startAndComment(const std::string& gain, const std::string& power, const std::string& modulation) {
  std::string script = startupToMainMenu();
  const std::string arraySize = "wait CONTINUE ON\n";
  script.insert(script.find(arraySize) + arraySize.size(), "keys Enter\n");
  return script +
         "keys Right*5 Enter\n"
         "wait PARAMETER MENU  for Array  0\n" +
         parameter("Down*4", "Input the array number (0 -", "0") +
         parameter("Up*3", "Enter center field value", "3350") + parameter("Right", "Enter sweep in gauss", "100") +
         parameter("Right*5", "Enter frequency in GHz", "9.4") +
         parameter("Right", "Enter microwave power in milliwatts", power) +
         parameter("Left*4", "Enter modulation amplitude", modulation) +
         parameter("Right", "Enter receiver gain", gain) +
         "keys Up*2 Enter\n"
         "wait MAIN MENU\n"
         "keys Left*5 Enter\n"
         "wait DATA ACQUISITION MENU\n";
}

// From the acquisition menu: scans, then the acquisition, back in the main menu.
std::string acquire(int scans) {
  return "keys Down Right Enter\n"
         "wait Enter the number of scans (1-32767) \n"
         "line " +
         std::to_string(scans) +
         "\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Up Left Enter\n"
         "wait Hit CTRL-X to ABORT scan\n"
         "sleep 1\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Left Enter\n"
         "wait MAIN MENU\n";
}

double csvFigure(const std::string& csv, const std::string& record, int field) {
  const size_t at = csv.find(record);
  if (at == std::string::npos) return std::nan("");
  size_t p = at + record.size();
  for (int i = 0; i < field; ++i) p = csv.find(',', p) + 1;
  return std::stod(csv.substr(p));
}

TEST(QuantitationE2e, TheSimulatedNitroxideCountedAgainstTheDpphStandard) {
  TempDirectory drive;
  // Each console as the header says it: the standard at gain 5, 8 mW, 0.3 G, two scans.
  const std::string standard = startAndComment("5", "8", "0.3") + acquire(2) +
                               "keys Right Right Enter\n"
                               "wait FILE MENU\n"
                               "keys Right Right\n" +
                               saveDataFromFileMenu("STD", 0) + "keys Left*3 Enter\nwait MAIN MENU\nkeys Right*5 Enter\n" +
                               confirmExitAndEnd();
  const HeadlessRun first = runHeadless(standard, {"--drive", "B=" + drive.path.string(), "--sim-sample", "dpph",
                                                   "--sim-console", "gain=5,power=8,modulation=0.3"});
  ASSERT_EQ(first.status, 0) << first.errors << first.screen;
  ASSERT_TRUE(std::filesystem::exists(drive.path / "STD.FLS")) << first.screen;

  const std::string sample =
      startAndComment("3", "0.5", "0.4") + acquire(4) +
      "keys Right Right Enter\n"
      "wait FILE MENU\n"
      "keys Right Right Right\n" +
      readDataFromFileMenu("STD", 1) +
      "keys Left*4 Enter\n"
      "wait MAIN MENU\n"
      "keys Left*3 Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Right*4 Enter\n"
      "wait Input the sample array number\n"
      "line 0\n"
      "wait Count against 1 a standard array, 2 a calibration \n"
      "line 1\n"
      "wait Input the standard array number\n"
      "line 1\n"
      "wait Number of spins in the standard \n"
      "line 1E15\n"
      "wait Number of points at each end for the baselines \n"
      "line 100\n"
      // Gain, power and modulation from the headers; the scans' mean, as the acquisition
      // stores it.
      "wait Receiver gain of array 1\n"
      "line\n"
      "wait Scans of array 1\n"
      "line 2\n"
      "line\nline\nline\nline\nline\nline\n"
      "wait Receiver gain of array 0\n"
      "line\n"
      "wait Scans of array 0\n"
      "line 4\n"
      "line\nline\nline\nline\nline\nline\n"
      "wait g dependence: 1 g/2, 2 g^2 \n"
      "line 1\n"
      "wait Does a sample saturate at its power? 0 no, 1 yes \n"
      "line 0\n"
      "wait Sample volume in microlitres (the tube's, or none) \n"
      "line 50\n"
      "wait Keep the standard as calibration NAME (none) \n"
      "line SIM\n"
      "wait Write the report as CSV file NAME (none) \n"
      "line SIMQ\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"
      "until Enter EPR ANALYSIS MENU\n"
      "keys Left*5 Enter\n"
      "wait MAIN MENU\n"
      "keys Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun second = runHeadless(sample, {"--drive", "B=" + drive.path.string(), "--sim-sample", "nitroxide",
                                                  "--sim-console", "gain=3,power=0.5,modulation=0.4"});
  ASSERT_EQ(second.status, 0) << second.errors << second.screen;
  const std::string csv = readHostFile(drive.path / "SIMQ.CSV");
  ASSERT_FALSE(csv.empty()) << second.screen;
  EXPECT_EQ(csv.find("refusal"), std::string::npos) << csv;

  // Told that neither saturates, the count takes sqrt(P) for the power; the simulated lines do
  // saturate a little (the nitroxide at 0.5 mW, the DPPH at 8 mW), so the count the program must
  // give is the spins times the two lines' departures from sqrt(P).
  const auto departure = [](const EprSpecies& species, double power_mw) {
    return saturationFactor(power_mw, kReferencePowerMw, species.half_saturation_mw, species.inhomogeneity_b) /
           std::sqrt(power_mw / kReferencePowerMw);
  };
  const double truth = speciesSpins(nitroxideSpecies(), 9.4) * departure(nitroxideSpecies(), 0.5) /
                       departure(dpphSpecies(), 8);
  const double spins = csvFigure(csv, "result,spins,", 3);
  const double error = csvFigure(csv, "result,spins,", 4);
  EXPECT_NEAR(spins, truth, 3 * error) << csv;
  EXPECT_GT(error, 0) << csv;
  // The simulator's baseline drift over a scan bends the baselines: over the whole sweep that
  // is the largest share of the budget, and the warnings say the integrals are not settled.
  EXPECT_LT(error / spins, 0.1) << csv;
  const double concentration = csvFigure(csv, "result,concentration uM,", 3);
  EXPECT_NEAR(concentration, truth / kAvogadroConstant / 50e-6 * 1e6,
              3 * csvFigure(csv, "result,concentration uM,", 4)) << csv;
  // The chain's factors: the two gains, powers and modulations.
  EXPECT_NE(csv.find("factor,gain,3.0000E+00,5.0000E+00,1.66666667E+00"), std::string::npos) << csv;
  EXPECT_NE(csv.find("factor,sqrt(power),0.5 mW,8 mW,4.00000000E+00"), std::string::npos) << csv;
  EXPECT_NE(csv.find("factor,modulation,0.4 G,0.3 G,7.5000"), std::string::npos) << csv;
  EXPECT_NE(csv.find("factor,scans,4 averaged,2 averaged,1.00000000E+00"), std::string::npos) << csv;
  // The calibration kept from the standard.
  EXPECT_NE(readHostFile(drive.path / "SIM.CAL").find("spins per corrected integral = "), std::string::npos);
}

}  // namespace
}  // namespace tavi
