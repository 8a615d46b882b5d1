// " Quantitation" on the scripted keyboard: a count against a standard array that keeps a
// calibration and a CSV report, then a later count against that calibration alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/analysis_menu.h"
#include "core/menu_bar.h"
#include "platform/files/files.h"
#include "platform/headless/scripted_keys.h"
#include "rigs/datafile_support.h"
#include "rigs/manipulation_fixture.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

const ArrayHeader kHeader = synthetic::headerOf(3400, 100, 1000, 9.5);

// Every row of every screen the run showed is in the fixture's screen only at the end; the
// report's pages are dumped by the script's waits instead, so the figures are read there.
std::string allScreens;

void runUntilKeysEnd(ManipulationFixture& f) {
  BuildHighlightBox(f.ws, f.p());
  try {
    analysisMenu(f.ws, f.p());
    ADD_FAILURE() << "the menu returned\n" << f.screenText();
  } catch (const HarnessEnd&) {
  }
}

void load(ManipulationFixture& f, int k, double area, float gain) {
  const synthetic::Spectrum s = synthetic::spectrum(kHeader, {{LineShape::gaussian, 3400, 3.0, area, 0}}, 2, k + 1);
  f.ws.ArrayHeaders[k] = s.header;
  for (int i = 0; i <= s.header.lastPoint; ++i) f.ws.sample(k, i) = s.samples[i];
  f.ws.ArrayHeaders[k].recGain = gain;
  f.ws.ArrayHeaders[k].modAmp = 0.5f;
  f.ws.ArrayHeaders[k].power = 2;
}

// The number after label on the screen, or NaN.
double numberAfter(const std::string& screen, const std::string& label) {
  const size_t at = screen.find(label);
  return at == std::string::npos ? std::nan("") : std::stod(screen.substr(at + label.size()));
}

const std::string kSampleConditions =
    "wait Receiver gain of array 0, DB after it if in dB (2.0000E+04) \n"
    "line 86.0206 dB\n"
    "wait Scans of array 0, S after it if the array holds their sum (1) \n"
    "line 4\n"
    "line\n"
    "line\n"
    "wait Q of array 0 \n"
    "line 4000\n"
    "wait Temperature of array 0 in K (295) \n"
    "line\n"
    "line\n"
    "wait Tube inner diameter of array 0 in mm (none) \n"
    "line\n";

// The sample: twice the standard's spins at twice its gain (typed in dB), four scans averaged.
TEST(QuantitationMenu, AgainstAStandardThenItsCalibration) {
  TempDirectory drive;
  {
    ManipulationFixture f(
        "keys Right*4 Enter\n"
        "wait Input the sample array number (0 - 31 ) \n"
        "line 0\n"
        "wait Count against 1 a standard array, 2 a calibration \n"
        "line 1\n"
        "wait Input the standard array number (0 - 31 ) \n"
        "line 1\n"
        "wait Number of spins in the standard \n"
        "line 1E15 +- 2E13\n"
        "wait Number of points at each end for the baselines \n"
        "line 50\n"
        "wait Receiver gain of array 1, DB after it if in dB (1.0000E+04) \n"
        "line\n"
        "line\n"
        "line\n"
        "line\n"
        "wait Q of array 1 (1) \n"
        "line 4000 +- 100\n"
        "line\n"
        "line\n"
        "line\n" +
        kSampleConditions +
        "wait g dependence: 1 g/2, 2 g^2 \n"
        "line 1\n"
        "wait Does a sample saturate at its power? 0 no, 1 yes \n"
        "line 0\n"
        "wait Sample volume in microlitres (the tube's, or none) \n"
        "line 100 +- 2\n"
        "wait Keep the standard as calibration NAME (none) \n"
        "line xband\n"
        "wait Write the report as CSV file NAME (none) \n"
        "line report\n"
        "wait Hit ENTER to continue.\n");
    ASSERT_EQ(mapDrive(f.p().files, 'B', drive.path), kNoError);
    load(f, 0, 5e4 * 2 * 2, 2e4f);
    load(f, 1, 5e4, 1e4f);
    runUntilKeysEnd(f);
    const std::string first = f.screenText();
    EXPECT_NE(first.find("Spin count of the sample (array 0) against the standard (array 1)"), std::string::npos)
        << first;
    EXPECT_NE(first.find("gain (dB: 10^(dB/20)) 86.0 dB"), std::string::npos) << first;
    EXPECT_NE(first.find("scans                 4 averaged"), std::string::npos) << first;
  }
  // The files: the calibration and the report, in the WRITE path.
  const std::string calibration = readHostFile(drive.path / "XBAND.CAL");
  EXPECT_NE(calibration.find("name = XBAND\n"), std::string::npos) << calibration;
  EXPECT_NE(calibration.find("standard = array 1, 1.0000E+15 spins\n"), std::string::npos) << calibration;
  const std::string csv = readHostFile(drive.path / "REPORT.CSV");
  const size_t at = csv.find("result,spins,,,,");
  ASSERT_NE(at, std::string::npos) << csv;
  const double spins = std::stod(csv.substr(at + 16));
  const double error = std::stod(csv.substr(csv.find(',', at + 17) + 1));
  EXPECT_NEAR(spins, 2e15, 3 * error) << csv;
  EXPECT_LT(error / spins, 0.05) << csv;
  // 2E15 spins in 100 uL.
  const size_t c = csv.find("result,concentration uM,,,,");
  ASSERT_NE(c, std::string::npos) << csv;
  EXPECT_NEAR(std::stod(csv.substr(c + 27)), spins / 6.02214076e23 / 1e-4 * 1e6, 1e-6 * 33) << csv;

  // Later: the sample alone against the calibration.
  ManipulationFixture f(
      "keys Right*4 Enter\n"
      "line 0\n"
      "wait Count against 1 a standard array, 2 a calibration \n"
      "line 2\n"
      "wait Calibrations: XBAND\n"
      "wait Calibration name \n"
      "line xband\n"
      "wait Number of points at each end for the baselines \n"
      "line 50\n" +
      kSampleConditions +
      "wait Does a sample saturate at its power? 0 no, 1 yes \n"
      "line 0\n"
      "wait Sample volume in microlitres (the tube's, or none) \n"
      "line\n"
      "wait Write the report as CSV file NAME (none) \n"
      "line\n"
      "wait Hit ENTER to continue.\n");
  ASSERT_EQ(mapDrive(f.p().files, 'B', drive.path), kNoError);
  load(f, 0, 5e4 * 2 * 2, 2e4f);
  runUntilKeysEnd(f);
  const std::string later = f.screenText();
  const double counted = numberAfter(later, "Spins in sample = ");
  EXPECT_NEAR(counted / spins, 1, 0.01) << later;
  EXPECT_NE(later.find("Budget: source"), std::string::npos) << later;
  EXPECT_NE(later.find("calibration XBAND"), std::string::npos) << later;
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// Answers that are no answer are asked again with the reason; a name that would reach outside
// the path is refused; Esc leaves the questions with nothing written.
TEST(QuantitationMenu, BadAnswersAndTheWayOut) {
  TempDirectory drive;
  ManipulationFixture f(
      "keys Right*4 Enter\n"
      "line 0\n"
      "wait Count against 1 a standard array, 2 a calibration \n"
      "line 1\n"
      "line 1\n"
      "wait Number of spins in the standard \n"
      "line many\n"
      "wait A number from 1E-30 to 1E+38, or one +- its error\n"
      "line 1E15 +-\n"
      "wait A number from 1E-30 to 1E+38, or one +- its error\n"
      "line 1E15\n"
      "wait Number of points at each end for the baselines \n"
      "line 50\n"
      "wait Receiver gain of array 1\n"
      "line\nline\nline\nline\n"
      "wait Q of array 1 (1) \n"
      "line -5\n"
      "wait A number from 1E-06 to 1E+09, or one +- its error\n"
      "keys Esc\n"
      "wait EPR ANALYSIS MENU\n");
  ASSERT_EQ(mapDrive(f.p().files, 'B', drive.path), kNoError);
  load(f, 0, 5e4, 1e4f);
  load(f, 1, 5e4, 1e4f);
  const std::vector<int16_t> before = f.samples(0, 0, 999);
  runUntilKeysEnd(f);
  EXPECT_EQ(f.rows()[0], "EPR ANALYSIS MENU") << f.screenText();
  EXPECT_EQ(f.samples(0, 0, 999), before);
  EXPECT_TRUE(drive.names().empty());
}

TEST(QuantitationMenu, ACalibrationNameOnlyNamesAFileOfThePath) {
  TempDirectory drive;
  ManipulationFixture f(
      "keys Right*4 Enter\n"
      "line 0\n"
      "wait Count against 1 a standard array, 2 a calibration \n"
      "line 2\n"
      "wait No calibrations in B:\\\n"
      "wait Calibration name \n"
      "line ..\\..\\ETC\n"
      "wait A calibration name is 1 to 8 letters, digits, - or _: nothing is counted.\n");
  ASSERT_EQ(mapDrive(f.p().files, 'B', drive.path), kNoError);
  load(f, 0, 5e4, 1e4f);
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("A calibration name is 1 to 8 letters")) << f.screenText();
}

}  // namespace
}  // namespace tavi
