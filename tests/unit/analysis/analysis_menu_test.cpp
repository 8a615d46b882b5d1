// The EPR ANALYSIS MENU on the scripted keyboard: its layout, its loop, and each operation's
// prompts and report as the operator meets them.
#include "analysis/analysis_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "platform/headless/scripted_keys.h"
#include "rigs/manipulation_fixture.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

// Runs the menu until the keys run out, so that the screen holds what waits for the next key.
void runUntilKeysEnd(ManipulationFixture& f) {
  BuildHighlightBox(f.ws, f.p());
  try {
    analysisMenu(f.ws, f.p());
    ADD_FAILURE() << "the menu returned\n" << f.screenText();
  } catch (const HarnessEnd&) {
  }
}

TEST(AnalysisMenu, LayoutAndExit) {
  ManipulationFixture f("keys Left Enter\n");
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  const std::vector<std::string> rows = f.rows();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "EPR ANALYSIS MENU");
  EXPECT_EQ(rows[1], " EXIT to MAIN MENU        Fit lines                Fit hyperfine pattern");
  EXPECT_EQ(rows[2], " Spin count               Signal to noise          Quantitation");
  EXPECT_EQ(rows[3], " Power saturation         Modulation series        Kinetics");
  EXPECT_EQ(rows[4], " Temperature series");
}

// A step with noise of 10 counts in its first tenth: peak to peak 1000 - (-1010).
void stepWithNoise(ManipulationFixture& f) {
  for (int i = 0; i <= 999; ++i) f.ws.sample(0, i) = static_cast<int16_t>(i < 500 ? -1000 : 1000);
  for (int i = 0; i < 100; ++i) f.ws.sample(0, i) = static_cast<int16_t>(i % 2 == 0 ? -990 : -1010);
  f.ws.ArrayHeaders[0].lastPoint = 999;
}

TEST(AnalysisMenu, SignalToNoiseOverTheFirstTenth) {
  ManipulationFixture f(
      "keys Right*3 Enter\n"
      "line 0\n"
      "line -1\n");
  stepWithNoise(f);
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Signal to noise of array 0")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal from point 0 to 999, noise from point 0 to 99")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal (peak to peak) = 2010 counts")) << f.screenText();
  EXPECT_TRUE(f.shows("Noise RMS =             10.00 counts")) << f.screenText();
  EXPECT_TRUE(f.shows("Signal to noise =       201.0")) << f.screenText();
  EXPECT_TRUE(f.shows(" Hit ENTER to continue.")) << f.screenText();
}

// The region's prompts refuse what lies outside the array and ask again; the range is the
// cursors'; after the pause the menu is back and the array untouched.
TEST(AnalysisMenu, SignalToNoiseOverAChosenRegionAndBack) {
  ManipulationFixture f(
      "keys Right*3 Enter\n"
      "line 0\n"
      "wait First point of the noise region (negative for the first tenth) \n"
      "line 5000\n"
      "line 600\n"
      "wait Last point of the noise region \n"
      "line 601\n"
      "line 699\n"
      "wait Signal from point 400 to 650, noise from point 600 to 699\n"
      "wait Signal (peak to peak) = 2001 counts\n"
      "wait Noise RMS =             0.82 counts\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left*4 Enter\n");
  stepWithNoise(f);
  for (int i = 600; i < 700; ++i) f.ws.sample(0, i) = static_cast<int16_t>(1000 + i % 3 - 1);
  f.cursors(400, 650);
  const std::vector<int16_t> before = f.samples(0, 0, 999);
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  EXPECT_EQ(f.samples(0, 0, 999), before);
  EXPECT_EQ(f.rows()[0], "EPR ANALYSIS MENU");
}

// The number after label on the first row that holds it, or NaN.
double numberAfter(const ManipulationFixture& f, const std::string& label) {
  for (const std::string& row : f.rows())
    if (const size_t at = row.find(label); at != std::string::npos)
      return std::stod(row.substr(at + label.size()));
  return std::nan("");
}

void loadSpectrum(ManipulationFixture& f, int k, const synthetic::Spectrum& s) {
  f.ws.ArrayHeaders[k] = s.header;
  for (int i = 0; i <= s.header.lastPoint; ++i) f.ws.sample(k, i) = s.samples[i];
}

const ArrayHeader kHeader = synthetic::headerOf(3400, 100, 1000, 9.5);

// One Lorentzian line: its centre, g and width come back within a few standard errors, the
// curve and the residual land in their arrays and add up to the data.
TEST(AnalysisMenu, FitLinesOneLorentzian) {
  ManipulationFixture f(
      "keys Enter\n"
      "line 0\n"
      "wait Number of lines (1 - 4) \n"
      "line 5\n"
      "line 1\n"
      "wait Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt \n"
      "line 1\n"
      "wait Array for the fitted curve (negative for none) \n"
      "line 1\n"
      "wait Array for the residual (negative for none) \n"
      "line 2\n");
  loadSpectrum(f, 0, synthetic::spectrum(kHeader, {{LineShape::lorentzian, 3395, 2.0, 2e5, 1}}, 20));
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Fit of 1 Lorentzian derivative line(s) to array 0, points 0 to 999"))
      << f.screenText();
  EXPECT_TRUE(f.shows("Points = 1000")) << f.screenText();
  EXPECT_TRUE(f.shows(" Hit ENTER to continue.")) << f.screenText();
  const double centre = numberAfter(f, "B0 =");
  EXPECT_NEAR(centre, 3395, 4 * numberAfter(f, "+- ")) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "g ="), 9.5 * 714.4773 / 3395, 3e-5) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "dBpp ="), 2.0, 0.05) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "RMS residual ="), 20, 2) << f.screenText();
  for (int i = 0; i <= 999; ++i)
    ASSERT_EQ(f.ws.sample(1, i) + f.ws.sample(2, i), f.ws.sample(0, i)) << i;
  EXPECT_EQ(f.ws.Session.CurrentArray, 1);
}

// Two pseudo-Voigt lines between the cursors, no arrays stored: both lines and their
// Lorentzian fractions are reported, in field order.
TEST(AnalysisMenu, FitLinesTwoPseudoVoigtWithoutStoring) {
  ManipulationFixture f(
      "keys Enter\n"
      "line 0\n"
      "line 2\n"
      "line 3\n"
      "line -1\n"
      "line -1\n");
  loadSpectrum(f, 0, synthetic::spectrum(kHeader, {{LineShape::pseudoVoigt, 3380, 3.0, 7.5e4, 0.6},
                                                   {LineShape::pseudoVoigt, 3410, 2.0, 5e4, 0.3}},
                                         5));
  const std::vector<int16_t> others = f.samples(1, 0, 999);
  f.cursors(100, 900);
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Fit of 2 pseudo-Voigt derivative line(s) to array 0, points 100 to 900"))
      << f.screenText();
  EXPECT_TRUE(f.shows("Line 2")) << f.screenText();
  EXPECT_TRUE(f.shows("Points = 801")) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "B0 ="), 3380, 0.05) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "Lorentzian fraction ="), 0.6, 0.05) << f.screenText();
  EXPECT_EQ(f.samples(1, 0, 999), others);
}

// The same spectrum as sample and standard, the standard's header with twice the gain, half the
// modulation and four times the power: twice the standard's spins, and the concentration.
TEST(AnalysisMenu, SpinCountAgainstItselfScaled) {
  ManipulationFixture f(
      "keys Right Right Enter\n"
      "wait Input the sample array number (0 - 31 ) \n"
      "line 0\n"
      "wait Input the standard array number (0 - 31 ) \n"
      "line 1\n"
      "wait Number of spins in the standard \n"
      "line 1E15\n"
      "wait Number of points at each end for the baselines \n"
      "line 499\n"
      "line 50\n"
      "wait Spin S of the sample (0 for 1/2) \n"
      "line 0\n"
      "wait Spin S of the standard (0 for 1/2) \n"
      "line 0\n"
      "wait Temperature of sample / standard (0 for equal) \n"
      "line 0\n"
      "wait Q of sample / standard (0 for equal) \n"
      "line 0\n"
      "wait Sample volume in microlitres (0 for none) \n"
      "line 100\n");
  const synthetic::Spectrum spectrum =
      synthetic::spectrum(kHeader, {{LineShape::gaussian, 3400, 3.0, 5e4, 0}}, 0);
  loadSpectrum(f, 0, spectrum);
  loadSpectrum(f, 1, spectrum);
  for (ArrayHeader* h : {&f.ws.ArrayHeaders[0], &f.ws.ArrayHeaders[1]}) {
    h->recGain = 1e4f;
    h->modAmp = 1;
    h->power = 2;
  }
  f.ws.ArrayHeaders[1].recGain = 2e4f;
  f.ws.ArrayHeaders[1].modAmp = 0.5f;
  f.ws.ArrayHeaders[1].power = 8;
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Spin count of array 0 against standard array 1, points 0 to 999, 50 end points"))
      << f.screenText();
  EXPECT_NEAR(numberAfter(f, "Spins in sample ="), 2e15, 1e11) << f.screenText();
  // 2E15 spins in 100 microlitres: 2E15 / 6.02214076E23 / 1E-4 mol/L.
  EXPECT_NEAR(numberAfter(f, "Concentration ="), 33.21, 0.01) << f.screenText();
  EXPECT_TRUE(f.shows("umol/L")) << f.screenText();
  for (const char* factor : {"gain", "modulation", "power", "g", "spin", "temperature", "Q",
                             "Double integral of sample =", "Double integral of standard ="})
    EXPECT_TRUE(f.shows(factor)) << factor;
}

const char* const kSpinCountAnswers =
    "keys Right Right Enter\n"
    "line 0\n"
    "line 1\n"
    "wait Number of spins in the standard \n"
    "line 1E15\n"
    "line 50\n"
    "line 0\n"
    "line 0\n"
    "line 0\n"
    "line 0\n"
    "wait Sample volume in microlitres (0 for none) \n"
    "line 0\n";

// A sample of 800 points scaled into 16 bits (as a BES3T file is read) against a standard of
// 1000 points and factor 1, the cursors at the workspace's ends: each array counted over its
// own points and on its values.
TEST(AnalysisMenu, SpinCountOfAShorterScaledSample) {
  ManipulationFixture f(kSpinCountAnswers);
  const ArrayHeader shorter = synthetic::headerOf(3400, 80, 800, 9.5);
  const synthetic::Spectrum standard =
      synthetic::spectrum(kHeader, {{LineShape::gaussian, 3400, 3.0, 5e4, 0}}, 0);
  // The same line, its values 1.3758E-5 x its samples: 2.5E-5 times the standard's area.
  const synthetic::Spectrum sample =
      synthetic::spectrum(shorter, {{LineShape::gaussian, 3400, 3.0, 5e4 * 2.5e-5 / 1.3758e-5, 0}}, 0);
  loadSpectrum(f, 0, sample);
  loadSpectrum(f, 1, standard);
  f.ws.ArrayHeaders[0].comment = "BES3T (values x 1.3758E-05)";
  for (ArrayHeader* h : {&f.ws.ArrayHeaders[0], &f.ws.ArrayHeaders[1]}) {
    h->recGain = 1e4f;
    h->modAmp = 1;
    h->power = 2;
  }
  f.cursors(0, 999);
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Standard array 1: points 0 to 999")) << f.screenText();
  EXPECT_FALSE(f.shows("do not fit")) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "Spins in sample ="), 2.5e10, 2.5e10 * 0.01) << f.screenText();
  EXPECT_TRUE(f.shows("(values x G^2)")) << f.screenText();
}

// The sample's line upside down: no negative count, the reason said.
TEST(AnalysisMenu, SpinCountOfANegativeIntegralSaysSo) {
  ManipulationFixture f(kSpinCountAnswers);
  const synthetic::Spectrum spectrum =
      synthetic::spectrum(kHeader, {{LineShape::gaussian, 3400, 3.0, 5e4, 0}}, 0);
  loadSpectrum(f, 0, spectrum);
  loadSpectrum(f, 1, spectrum);
  for (int i = 0; i <= 999; ++i) f.ws.sample(0, i) = static_cast<int16_t>(-f.ws.sample(0, i));
  for (ArrayHeader* h : {&f.ws.ArrayHeaders[0], &f.ws.ArrayHeaders[1]}) {
    h->recGain = 1e4f;
    h->modAmp = 1;
    h->power = 2;
  }
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("the sample's double integral is negative: no signal, or a baseline to correct"))
      << f.screenText();
  EXPECT_FALSE(f.shows("Spins in sample =")) << f.screenText();
}

// A factor the header does not hold is refused by its name, and the count ends there.
TEST(AnalysisMenu, SpinCountRefusesAnUnsetPower) {
  ManipulationFixture f(
      "keys Right Right Enter\n"
      "line 0\n"
      "line 2\n"
      "wait Power of array 2 is not set\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left*3 Enter\n");
  for (int k : {0, 2}) {
    f.ws.ArrayHeaders[k] = kHeader;
    f.ws.ArrayHeaders[k].recGain = 1e4f;
    f.ws.ArrayHeaders[k].modAmp = 1;
    f.ws.ArrayHeaders[k].power = 2;
  }
  f.ws.ArrayHeaders[2].power = 0;
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  EXPECT_EQ(f.rows()[0], "EPR ANALYSIS MENU");
}

// A nitroxide, one nitrogen-14 (n = 1, I = 1): three equal lines 15 G apart. A spin that is not
// a half-integer is asked again.
TEST(AnalysisMenu, FitHyperfineNitroxide) {
  ManipulationFixture f(
      "keys Right Enter\n"
      "line 0\n"
      "wait Number of groups of equivalent nuclei (1 - 3) \n"
      "line 1\n"
      "wait Group 1: number of nuclei (1 - 12) \n"
      "line 1\n"
      "wait Group 1: nuclear spin I (0.5 - 3.5) \n"
      "line 1.2\n"
      "line 1\n"
      "wait Group 1: start value of a in G \n"
      "line 14.4\n"
      "wait Line shape: 1 Lorentzian, 2 Gaussian, 3 pseudo-Voigt \n"
      "line 1\n"
      "line 4\n"
      "line -1\n");
  std::vector<synthetic::Absorption> lines;
  for (double centre : {3385.0, 3400.0, 3415.0})
    lines.push_back({LineShape::lorentzian, centre, 1.5, 4e4, 1});
  loadSpectrum(f, 0, synthetic::spectrum(kHeader, lines, 10));
  runUntilKeysEnd(f);
  EXPECT_TRUE(f.shows("Hyperfine pattern of array 0, points 0 to 999, line positions to first order"))
      << f.screenText();
  EXPECT_NEAR(std::fabs(numberAfter(f, "a1 =")), 15, 0.02) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "g ="), 9.5 * 714.4773 / 3400, 2e-5) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "dBpp ="), 1.5, 0.02) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "area ="), 1.2e5, 2e3) << f.screenText();
  EXPECT_TRUE(f.shows("MHz")) << f.screenText();
  EXPECT_TRUE(f.shows("Points = 1000")) << f.screenText();
  for (int i = 0; i <= 999; ++i)
    ASSERT_NEAR(f.ws.sample(4, i), f.ws.sample(0, i), 60) << i;  // the curve, within the noise
  EXPECT_EQ(f.ws.Session.CurrentArray, 4);
}

// Two groups of protons, two with 6 G and one with 2.5 G: 1:2:1 by 1:1, six lines; a2 asked
// and reported as a1 is.
TEST(AnalysisMenu, FitHyperfineTwoGroupsOfProtons) {
  ManipulationFixture f(
      "keys Right Enter\n"
      "line 0\n"
      "line 2\n"
      "line 2\nline .5\nline 5.8\n"
      "line 1\nline .5\nline 2.4\n"
      "line 2\n"
      "line -1\n"
      "line -1\n");
  std::vector<synthetic::Absorption> lines;
  for (int m1 = -1; m1 <= 1; ++m1)
    for (double m2 : {-0.5, 0.5})
      lines.push_back({LineShape::gaussian, 3400 - 6.0 * m1 - 2.5 * m2, 0.8, (m1 == 0 ? 2 : 1) * 5e3, 0});
  loadSpectrum(f, 0, synthetic::spectrum(kHeader, lines, 5));
  runUntilKeysEnd(f);
  EXPECT_NEAR(std::fabs(numberAfter(f, "a1 =")), 6.0, 0.02) << f.screenText();
  EXPECT_NEAR(std::fabs(numberAfter(f, "a2 =")), 2.5, 0.02) << f.screenText();
  EXPECT_NEAR(numberAfter(f, "dBpp ="), 0.8, 0.02) << f.screenText();
  EXPECT_TRUE(f.shows("2 x I = 1/2")) << f.screenText();
}

// A header without the field axis is told, and nothing is asked or changed after it.
TEST(AnalysisMenu, FitLinesRefusesAnArrayWithoutAFieldAxis) {
  ManipulationFixture f(
      "keys Enter\n"
      "line 3\n"
      "wait Field axis not set for array 3: enter it with Comments\n"
      "wait Hit ENTER to continue.\n"
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left Enter\n");
  f.ws.ArrayHeaders[3] = kHeader;
  f.ws.ArrayHeaders[3].fieldSweep = 0;
  const std::vector<int16_t> before = f.samples(3, 0, 999);
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);
  EXPECT_EQ(f.samples(3, 0, 999), before);
}

}  // namespace
}  // namespace tavi
