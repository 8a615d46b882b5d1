// 2-D BES3T pairs as series, as an operator uses them: a stack whose second axis is the power or
// the temperature of each spectrum, written by the program's own BES3T writer from lines of
// known saturation or Curie-Weiss law, read by " Read data" into consecutive arrays, and fitted
// by the EPR ANALYSIS MENU's series items with the quantity taken from that axis; an axis in a
// unit the series cannot take leaves the quantity to be typed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "interchange/bes3t.h"
#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// A stack of Gaussian lines whose areas are `areas` (3 G wide peak to peak, or `widths`), with
// noise of 20 in the file's units, and the Y axis given; written beside `drive` as NAME.DSC,
// NAME.DTA (and NAME.YGF).
void writeStack(const stdfs::path& drive, const std::string& name, const std::vector<double>& areas,
                const interchange::NamedAxis& y, float headerPower,
                const std::vector<double>& widths = {}) {
  interchange::Spectra s;
  s.header = synthetic::headerOf(3400, 60, 1000, 9.5);
  s.header.power = headerPower;
  s.header.modAmp = 1;
  s.header.comment = "Series";
  s.type = DataFileType::kImage;
  interchange::setPoints(s, 1000);
  std::mt19937 random(11);
  std::normal_distribution<double> normal(0, 20);
  for (size_t k = 0; k < areas.size(); ++k) {
    const synthetic::Absorption line{LineShape::gaussian, 3400, widths.empty() ? 3 : widths[k],
                                     areas[k], 0};
    for (int i = 0; i < 1000; ++i)
      s.values.push_back(synthetic::derivativeAt(line, synthetic::fieldOf(s.header, i)) + normal(random));
  }
  s.y = y;
  interchange::Bes3tOutput out;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(interchange::bes3tOutput(s, interchange::Axis::kDefault, out, error, notes)) << error;
  std::ofstream(drive / (name + ".DSC"), std::ios::binary) << out.dsc;
  std::ofstream(drive / (name + ".DTA"), std::ios::binary) << out.dta;
  if (!out.ygf.empty()) std::ofstream(drive / (name + ".YGF"), std::ios::binary) << out.ygf;
}

// From start-up: the pair read into arrays 0 on, then the series item `toItem` places right of
// the EPR ANALYSIS MENU's first over arrays 0 to last by peak-to-peak amplitude, `answers`
// typed where the quantity is asked; the report dumped.
std::string readAndFit(const std::string& file, int last, int toItem, const std::string& answers) {
  return startupToMainMenu() + openFileMenu() +
         "keys Right Right Right Enter\n"  // " Read data"
         "wait Either no .FLS or no .ASC\n"
         "keys Enter\n"
         "wait to load or RETURN to exit.\n"
         "line " + file + "\n"
         "wait Input the destination array\n"
         "line 0\n"
         "wait Hit RETURN to load files\n"
         "keys Enter\n"
         "wait Hit ENTER to continue.\n"
         "keys Enter\n"
         "wait FILE MENU\n"
         "keys Left*4 Enter\n"
         "wait MAIN MENU\n"
         "keys Left*3 Enter\n"
         "wait EPR ANALYSIS MENU\n"
         "keys Right*" + std::to_string(toItem) + " Enter\n"
         "wait First array of the series (0 -\n"
         "line 0\n"
         "wait Last array of the series (0 -\n"
         "line " + std::to_string(last) + "\n"
         "wait Measure by 1 double integral, 2 peak-to-peak amplitude \n"
         "line 2\n" +
         answers +
         "wait File for the table, .CSV (Enter for none)\n"
         "line\n"
         "wait Picture of the fit, .SVG .PNG or .PDF (Enter for none)\n"
         "line\n"
         "wait Hit ENTER to continue.\n"
         "dump\n"
         "keys Enter\n"
         "wait EPR ANALYSIS MENU\n"
         "keys Left*" + std::to_string(toItem + 1) + " Enter\n"
         "wait MAIN MENU\n"
         "keys Left Enter\n" +
         confirmExitAndEnd();
}

std::string text(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  return all;
}

// Figure `name` of the report within k of its standard errors of `truth`.
void expectFigure(const std::string& report, const std::string& name, double truth, double k = 3) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex(name + R"( = (-?[0-9.]+) \+- ([0-9.]+))")))
      << name << "\n" << report;
  EXPECT_NEAR(std::stod(m[1]), truth, k * std::stod(m[2])) << name << "\n" << report;
  EXPECT_LT(std::stod(m[2]), 0.3 * std::abs(truth)) << name << "\n" << report;
}

constexpr double kHalfPower = 10, kInhomogeneity = 1.2, kTheta = -8;

double saturated(double mw) {
  return 4e4 * std::sqrt(mw) / std::pow(1 + mw / kHalfPower, kInhomogeneity / 2);
}

TEST(SeriesFilesE2e, APowerSweepsSecondAxisGivesEachArrayItsPower) {
  // Powers from 0.1 to 150 mW, not evenly spaced: the axis goes in NAME.YGF, in W. The header's
  // power (the pair's MWPW) is one for the whole stack and must not be taken for the rows'.
  std::vector<double> mw, watts, areas;
  for (int k = 0; k < 10; ++k) {
    mw.push_back(0.1 * std::pow(1500.0, k / 9.0));
    watts.push_back(mw.back() / 1000);
    areas.push_back(saturated(mw.back()));
  }
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  writeStack(drive.path, "SAT", areas, {"Power", "W", watts}, 2);
  ASSERT_TRUE(stdfs::exists(drive.path / "SAT.YGF"));
  const HeadlessRun run = runHeadless(readAndFit("SAT.DSC", 9, 5, ""), drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string report = text(run.dump(0));
  EXPECT_NE(report.find("Power of 10 arrays from the second axis (Power, W) of B:\\SAT.DSC"),
            std::string::npos) << report;
  expectFigure(report, "P1/2", kHalfPower);
  expectFigure(report, "b", kInhomogeneity);
}

TEST(SeriesFilesE2e, AModulationSweepInMillitesla) {
  // The amplitude s Bm / (1 + (Bm/Bmax)^2), the width sqrt(w0^2 + (c Bm)^2), from 0.05 to 2 mT;
  // the operator allows the line 5 % of broadening.
  constexpr double kSlope = 2000, kBmax = 4, kW0 = 1.2, kC = 0.35;
  std::vector<double> millitesla, areas, widths;
  for (int k = 0; k < 12; ++k) {
    millitesla.push_back(0.05 * std::pow(40.0, k / 11.0));
    const double bm = 10 * millitesla.back();
    widths.push_back(std::sqrt(kW0 * kW0 + kC * kC * bm * bm));
    // A Gaussian derivative's peak to peak is 2 area / (sigma^2 sqrt(2 pi e)), sigma half the width.
    const double sigma = widths.back() / 2;
    areas.push_back(kSlope * bm / (1 + bm * bm / (kBmax * kBmax)) * sigma * sigma *
                    std::sqrt(2 * M_PI * std::exp(1.0)) / 2);
  }
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  writeStack(drive.path, "MOD", areas, {"Modulation amplitude", "mT", millitesla}, 2, widths);
  const HeadlessRun run = runHeadless(
      readAndFit("MOD.DSC", 11, 6, "wait Broadening the line may take, in % \nline 5\n"),
      drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string report = text(run.dump(0));
  EXPECT_NE(report.find("Modulation of 12 arrays from the second axis (Modulation amplitude, mT) of"),
            std::string::npos) << report;
  expectFigure(report, "Bmax", kBmax);
  // The widths, read from the places of the extremes, carry no uncertainty of their own: their
  // errors come from the residual of 10 degrees of freedom (a t distribution's tails), so 4.
  expectFigure(report, "c", kC, 4);
  expectFigure(report, R"(Modulation for 5 % broadening)", kW0 * std::sqrt(1.05 * 1.05 - 1) / kC, 4);
}

TEST(SeriesFilesE2e, ADecayInAWinEprStack) {
  // A WinEPR pair (little-endian floats) of ten slices 100 s apart, its second axis XYMI and
  // XYWI in s, of a first-order decay with k = 2e-3 per s.
  constexpr double kRate = 2e-3;
  const ArrayHeader h = synthetic::headerOf(3400, 60, 1000, 9.5);
  std::mt19937 random(5);
  std::normal_distribution<double> normal(0, 20);
  std::string spc;
  for (int k = 0; k < 10; ++k) {
    const synthetic::Absorption line{LineShape::gaussian, 3400, 3, 1.5e5 * std::exp(-kRate * 100 * k), 0};
    for (int i = 0; i < 1000; ++i) {
      const float v = static_cast<float>(synthetic::derivativeAt(line, synthetic::fieldOf(h, i)) + normal(random));
      char bytes[4];
      std::memcpy(bytes, &v, 4);  // the machine's order, little-endian as WinEPR's
      spc.append(bytes, 4);
    }
  }
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  std::ofstream(drive.path / "DECAY.PAR", std::ios::binary)
      << "DOS  Format\r\nANZ 10000\r\nRES 1000\r\nSSY 10\r\nHCF 3400\r\nHSW 60\r\n"
         "MF 9.5\r\nMP 2\r\nXYLB Time\r\nXYUN s\r\nXYMI 0\r\nXYWI 900\r\nJCO decay\r\n";
  std::ofstream(drive.path / "DECAY.SPC", std::ios::binary) << spc;
  const HeadlessRun run = runHeadless(readAndFit("DECAY.PAR", 9, 7, ""), drive.option());
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string report = text(run.dump(0));
  EXPECT_NE(report.find("Time of 10 arrays from the second axis (Time, s) of B:\\DECAY.PAR"),
            std::string::npos) << report;
  const size_t first = report.find("First order y0 exp(-k t)  (the better)");
  ASSERT_NE(first, std::string::npos) << report;
  expectFigure(report.substr(first), "k", kRate);
}

TEST(SeriesFilesE2e, ATemperatureSweepOnALinearAxisAndAnAxisTheSeriesCannotTake) {
  struct Case {
    const char* what;
    interchange::NamedAxis y;
    std::string answers;     // typed at the quantity's questions
    const char* fromAxis;    // the report's line naming the axis; null: none
  };
  // 5 to 50 K in even steps: a linear Y axis (YMIN, YWID), the Curie-Weiss law of theta -8 K.
  std::vector<double> kelvin, areas;
  std::string typed;
  for (int k = 0; k < 10; ++k) {
    kelvin.push_back(5 + 5 * k);
    areas.push_back(6e5 / (kelvin.back() - kTheta));
    typed += "wait Temperature of array " + std::to_string(k) + " in K \nline " +
             std::to_string(static_cast<int>(kelvin.back())) + "\n";
  }
  std::vector<double> celsius;
  for (double t : kelvin) celsius.push_back(t - 273.15);
  std::vector<double> index;
  for (int k = 0; k < 10; ++k) index.push_back(k);
  const Case cases[] = {
      {"kelvin", {"Temperature", "K", kelvin}, "",
       "Temperature of 10 arrays from the second axis (Temperature, K) of B:\\CW.DSC"},
      {"celsius", {"Temperature", "\xC2\xB0" "C", celsius}, "",
       "Temperature of 10 arrays from the second axis (Temperature, \xC2\xB0" "C) of B:\\CW.DSC"},
      // A plain index of slices is no temperature: each is asked, as for any array.
      {"slices", {"Slice", "", index}, typed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory drive;
    stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
    writeStack(drive.path, "CW", areas, c.y, 2);
    const HeadlessRun run =
        runHeadless(readAndFit("CW.DSC", 9, 8, c.answers), drive.option());
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
      const std::string report = text(run.dump(0));
    if (c.fromAxis)
      EXPECT_NE(report.find(c.fromAxis), std::string::npos) << report;
    else
      EXPECT_EQ(report.find("second axis"), std::string::npos) << report;
    EXPECT_NE(report.find("Curie-Weiss C / (T - theta)  (the better)"), std::string::npos) << report;
    expectFigure(report, "theta", kTheta);
  }
}

}  // namespace
}  // namespace tavi
