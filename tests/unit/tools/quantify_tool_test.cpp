// The built tavi-quantify, run as a user runs it on files the program writes: a count against a
// standard file that keeps a calibration, a later count against that calibration, the CSV
// report, and the refusals with their statuses.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interchange/workstation_files.h"
#include "rigs/processes.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolRun {
  int status = -1;
  std::string out, errors;
};

struct ToolDir {
  ToolDir() {
    char name[] = "/tmp/tavi-quantify-XXXXXX";
    dir = ::mkdtemp(name);
  }
  ~ToolDir() { fs::remove_all(dir); }
  ToolDir(const ToolDir&) = delete;
  ToolDir& operator=(const ToolDir&) = delete;

  // A data file of one Gaussian line of `area` (values x G^2), written by the program's own
  // writer, scaled into 16 bits where the values ask for it.
  void spectrum(const std::string& name, double area, float gain, float power, unsigned seed) const {
    ArrayHeader h = synthetic::headerOf(3400, 100, 1024, 9.5);
    h.recGain = gain;
    h.power = power;
    h.modAmp = 0.5f;
    const synthetic::Spectrum s = synthetic::spectrum(h, {{LineShape::gaussian, 3400, 3.0, area, 0}}, 0, seed);
    interchange::Spectra sp;
    sp.header = h;
    sp.source = name;
    interchange::setPoints(sp, 1024);
    std::mt19937 random(seed);
    // In thousandths: no whole numbers, so the file holds them scaled, its factor noted.
    std::normal_distribution<double> noise(0, 2e-3 * std::fabs(area) / 5e4);
    for (double v : s.clean) sp.values.push_back(v * 1e-3 + noise(random));
    std::string text, error;
    std::vector<std::string> notes;
    ASSERT_TRUE(interchange::dataFileText(name, sp, {true}, text, error, notes)) << error;
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  ToolRun run(std::vector<std::string> args) const {
    const fs::path out = fs::path(dir.string() + ".out"), err = fs::path(dir.string() + ".err");
    args.insert(args.begin(), TAVI_QUANTIFY);
    ProcessFiles files = outputTo(out, err);
    files.dir = dir;
    ToolRun r;
    r.status = runProcess(std::move(args), files);
    r.out = readAll(out);
    r.errors = readAll(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path dir;
};

double after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

// The standard holds 1E15 spins; the sample 3 times as many, measured at 4 times the gain and 4
// times the power (2 x its signal), its values scaled into 16 bits in its file.
TEST(QuantifyTool, StandardThenCalibrationThenCsv) {
  ToolDir d;
  d.spectrum("STD.FLS", 5e4, 1e4f, 2, 1);
  d.spectrum("SAMPLE.FLS", 5e4 * 3 * 4 * 2, 4e4f, 8, 2);
  const ToolRun counted = d.run({"SAMPLE.FLS", "--standard", "STD.FLS", "--spins", "1E15+-2E13", "--q", "4000+-100",
                             "--standard-q", "4000+-100", "--make-calibration", "XBAND.CAL"});
  ASSERT_EQ(counted.status, 0) << counted.errors << counted.out;
  const double spins = after(counted.out, "Spins in sample = ");
  EXPECT_NEAR(spins / 3e15, 1, 0.01) << counted.out;
  EXPECT_NE(counted.out.find("values x"), std::string::npos) << counted.out;
  EXPECT_NE(counted.out.find("standard Q"), std::string::npos) << counted.out;
  const std::string calibration = readAll(d.dir / "XBAND.CAL");
  EXPECT_NE(calibration.find("name = XBAND\n"), std::string::npos) << calibration;

  const ToolRun later = d.run({"SAMPLE.FLS", "--calibration", "XBAND.CAL", "--q", "4000+-100"});
  ASSERT_EQ(later.status, 0) << later.errors << later.out;
  EXPECT_NEAR(after(later.out, "Spins in sample = ") / spins, 1, 1e-4) << later.out;

  const ToolRun csv = d.run({"SAMPLE.FLS", "--calibration", "XBAND.CAL", "--q", "4000+-100", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.out.rfind("record,name,", 0), 0u) << csv.out;
  EXPECT_NEAR(after(csv.out, "result,spins,,,,") / spins, 1, 1e-4) << csv.out;
}

TEST(QuantifyTool, RefusalsSayWhy) {
  ToolDir d;
  d.spectrum("STD.FLS", 5e4, 1e4f, 2, 1);
  d.spectrum("NEG.FLS", -5e4, 1e4f, 2, 2);
  std::ofstream(d.dir / "BAD.CAL") << "name = X\n";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error, or in the report
  } cases[] = {
      {{"NONE.FLS", "--standard", "STD.FLS", "--spins", "1E15"}, 1, "NONE.FLS: no such file"},
      {{"NEG.FLS", "--standard", "STD.FLS", "--spins", "1E15"}, 1,
       "the sample's double integral is negative: no signal, or a baseline to correct"},
      {{"STD.FLS", "--calibration", "BAD.CAL"}, 1, "BAD.CAL: no \"spins per corrected integral\" above 0"},
      {{"STD.FLS", "--standard", "STD.FLS", "--spins", "1E15", "--tube-diameter", "4"}, 1,
       "given for both spectra or for neither"},
      {{"STD.FLS", "--standard", "STD.FLS", "--spins", "1E15", "--g-form", "g3"}, 2, "--g-form wants g/2 or g^2"},
  };
  for (const auto& c : cases) {
    const ToolRun r = d.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.errors << r.out;
    EXPECT_NE((r.errors + r.out).find(c.says), std::string::npos) << r.errors << r.out;
  }
}

}  // namespace
}  // namespace tavi
