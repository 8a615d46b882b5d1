// " Power saturation" from the EPR ANALYSIS MENU, answered as an operator answers it: eight
// arrays of one line at eight powers, saturating as a nitroxide does; the report gives back the
// half-saturation power and the inhomogeneity placed, and the table and the picture are written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "analysis/analysis_menu.h"
#include "core/menu_bar.h"
#include "rigs/manipulation_fixture.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

constexpr double kHalfPower = 10, kInhomogeneity = 1.2;

TEST(SeriesMenu, PowerSaturationOfEightArrays) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "series_menu";
  std::filesystem::create_directories(dir);
  const std::string csv = (dir / "SAT.CSV").string(), picture = (dir / "SAT.SVG").string();
  std::filesystem::remove(csv);
  std::filesystem::remove(picture);
  ManipulationFixture f(
      "keys Right*5 Enter\n"
      "wait First array of the series (0 -\n"
      "line 0\n"
      "wait Last array of the series (0 -\n"
      "line 7\n"
      "wait Measure by 1 double integral, 2 peak-to-peak amplitude \n"
      "line 1\n"
      "wait Number of points at each end for the baselines \n"
      "line 30\n"
      "wait File for the table, .CSV (Enter for none)\n"
      "line " + csv + "\n"
      "wait Picture of the fit, .SVG .PNG or .PDF (Enter for none)\n"
      "line " + picture + "\n"
      "wait Hit ENTER to continue.\n"
      "dump\n"
      "keys Enter\n"
      "wait EPR ANALYSIS MENU\n"
      "keys Left*6 Enter\n");
  const double powers[8] = {0.1, 0.3, 1, 3, 10, 30, 60, 100};
  for (int k = 0; k < 8; ++k) {
    ArrayHeader h = synthetic::headerOf(3400, 100, 1000, 9.5);
    h.power = static_cast<float>(powers[k]);
    const double area =
        6e3 * std::sqrt(powers[k]) / std::pow(1 + powers[k] / kHalfPower, kInhomogeneity / 2);
    const synthetic::Spectrum s = synthetic::spectrum(
        h, {{LineShape::gaussian, 3400, 3, area, 0}}, 2, 20 + k, 0, 0);
    f.ws.ArrayHeaders[k] = s.header;
    for (int i = 0; i <= 999; ++i) f.ws.sample(k, i) = s.samples[i];
  }
  f.cursors(0, 999);
  BuildHighlightBox(f.ws, f.p());
  f.run(analysisMenu);

  const std::string text = f.t.dumps.str();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(P1/2 = ([0-9.]+) \+- ([0-9.]+) mW)"))) << text;
  EXPECT_NEAR(std::stod(m[1]), kHalfPower, 3 * std::stod(m[2])) << text;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(b = ([0-9.]+) \+- ([0-9.]+))"))) << text;
  EXPECT_NEAR(std::stod(m[1]), kInhomogeneity, 3 * std::stod(m[2])) << text;
  EXPECT_NE(text.find("Power series of arrays 0 to 7, points 0 to 999, double integrals"), std::string::npos) << text;
  EXPECT_NE(text.find("x the noise: the model describes the data"), std::string::npos) << text;
  EXPECT_NE(text.find("Largest unsaturated power = "), std::string::npos) << text;
  for (const std::string& row : f.rows()) EXPECT_LE(row.size(), 80u) << row;

  std::ifstream table(csv);
  const std::string written{std::istreambuf_iterator<char>(table), {}};
  EXPECT_EQ(written.rfind("# Power series, Double integral\n", 0), 0u) << written;
  EXPECT_NE(written.find("\"P1/2\",\"mW\","), std::string::npos) << written;
  std::ifstream svg(picture);
  std::string first;
  std::getline(svg, first);
  EXPECT_EQ(first.rfind("<?xml", 0), 0u);
}

}  // namespace
}  // namespace tavi
