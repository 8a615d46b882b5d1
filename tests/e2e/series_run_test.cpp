// Series experiments on the simulated spectrometer, as an operator runs them: the series listed
// at start-up, a sequential run of its arrays (each setting asked for before its array and set at
// the console by the simulated operator, or the arrays taken at fixed intervals), the fit taken
// when the run's end offers it, and the figures it gives back against those the simulated sample
// was given.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "rigs/e2e_support.h"
#include "simulator/epr_sample.h"

namespace tavi {
namespace {

// From the main menu: a sequential run of `arrays` arrays, 10 s a scan, started.
std::string startSequentialRun(int arrays) {
  const std::string shown = arrays < 10 ? " " + std::to_string(arrays) + " " : std::to_string(arrays);
  return startupToMainMenu() +
         "keys Down Down Enter\n"  // " Set spectrometer type"
         "wait SELECT SPECTROMETER\n"
         "keys Right Enter\n"  // " Sequential arrays"
         "wait Enter the number of sequential scans\n"
         "line " + std::to_string(arrays) + "\n"
         "wait in " + shown + " seq\n"
         "keys Left Left Enter\n"
         "wait MAIN MENU\n"
         "keys Up Up Enter\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Down Down Down Enter\n"  // seconds per scan
         "wait Enter the time per scan\n"
         "line 10\n"
         "wait 10  sec/scan\n"
         "keys Up Up Up Enter\n";  // " Acquire data"
}

// The offer at the run's end answered Y, the series measured by its peak-to-peak amplitude,
// `quantities` (the answers to the quantity's questions, if any), nothing written, the report
// dumped, and the program left.
std::string fitOfferedSeries(const std::string& kind, const std::string& quantities = "",
                             const std::string& measure = "line 2\n") {
  return "wait Fit the " + kind + " series now (Y/N)? \n"
         "line Y\n"
         "wait Measure by 1 double integral, 2 peak-to-peak amplitude \n" +
         measure + quantities +
         "wait File for the table, .CSV (Enter for none)\n"
         "line\n"
         "wait Picture of the fit, .SVG .PNG or .PDF (Enter for none)\n"
         "line\n"
         "wait Hit ENTER to continue.\n"
         "dump\n"
         "keys Enter\n"
         "wait DATA ACQUISITION MENU\n"
         "keys Left Enter\n"
         "wait MAIN MENU\n"
         "keys Left*2 Enter\n" +
         confirmExitAndEnd();
}

std::string reportOf(const HeadlessRun& run) {
  std::string text;
  for (const std::string& row : run.dump(0)) text += row + "\n";
  return text;
}

// The figure `name` = value +- error on the line after the model's name line.
bool figureOf(const std::string& text, const std::string& model, const std::string& name, double& value,
              double& error) {
  const size_t at = text.find("\n" + model + " ");
  if (at == std::string::npos) return false;
  const size_t line = text.find('\n', at + 1);
  const size_t end = text.find('\n', line + 1);
  const std::string figures = text.substr(line + 1, end - line - 1);
  std::smatch m;
  if (!std::regex_search(figures, m, std::regex("(^| )" + name + R"( = (-?[0-9.]+) \+- ([0-9.]+))")))
    return false;
  value = std::stod(m[2]);
  error = std::stod(m[3]);
  return true;
}

// The verdict line of a model: the second line after its name line.
std::string verdictOf(const std::string& text, const std::string& model) {
  size_t at = text.find("\n" + model + " ");
  if (at == std::string::npos) return "";
  for (int line = 0; line < 2 && at != std::string::npos; ++line) at = text.find('\n', at + 1);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(SeriesRunE2e, APowerSeriesAcquiredAndFittedGivesBackTheSamplesSaturation) {
  TempDirectory drive;
  const char* powers[] = {"0.5", "1.0", "2.0", "5.0", "10.0", "20.0", "50.0", "100.0", "200.0"};
  std::string script = startSequentialRun(9);
  for (const char* p : powers)
    script += std::string("wait Set the microwave power to ") + p + " mW, then hit ENTER\nkeys Enter\n";
  script += fitOfferedSeries("power saturation");
  // The nitroxide alone, at a gain that keeps its lines within the converter at 200 mW, and the
  // saturation given to it on the command line.
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string(), "--sim-sample",
                                               "nitroxide,half-saturation=8,inhomogeneity=1.2",
                                               "--sim-console", "gain=0.2", "--power-series",
                                               "0.5,1,2,5,10,20,50,100,200"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string text = reportOf(run);
  double value = 0, error = 0;
  ASSERT_TRUE(figureOf(text, "Power saturation", "P1/2", value, error)) << text;
  EXPECT_NEAR(value, 8.0, 3 * error) << text;
  EXPECT_LT(error, 0.3 * 8.0) << text;
  ASSERT_TRUE(figureOf(text, "Power saturation", "b", value, error)) << text;
  EXPECT_NEAR(value, 1.2, 3 * error) << text;
  EXPECT_LT(error, 0.3) << text;
  EXPECT_NE(text.find("Power series of arrays 0 to 8"), std::string::npos) << text;
}

TEST(SeriesRunE2e, AKineticsRunAtIntervalsGivesBackTheDecayRate) {
  TempDirectory drive;
  const double placed = 0.002;  // per s
  const std::string script = startSequentialRun(8) + fitOfferedSeries("kinetics");
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string(), "--sim-sample",
                                               "nitroxide,decay=0.002", "--kinetics-interval", "60"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string text = reportOf(run);
  // The arrays' times from their headers' dates and times, a minute apart.
  EXPECT_NE(text.find("Time series of arrays 0 to 7"), std::string::npos) << text;
  EXPECT_NE(text.find("1: 60 s "), std::string::npos) << text;
  EXPECT_NE(text.find("7: 420 s "), std::string::npos) << text;
  double value = 0, error = 0;
  ASSERT_TRUE(figureOf(text, "First order", "k", value, error)) << text;
  EXPECT_NEAR(value, placed, 3 * error) << text;
  EXPECT_LT(error, 0.1 * placed) << text;
  // A first-order decay is the stretched law at beta 1; beta, the figure that does not fit
  // beside the others, starts a line of its own.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\n  beta = ([0-9.]+) \+- ([0-9.]+)\n)"))) << text;
  EXPECT_NEAR(std::stod(m[1]), 1.0, 3 * std::stod(m[2])) << text;
}

TEST(SeriesRunE2e, AKineticsRunWaitingForItsNextArrayStopsOnCtrlX) {
  const std::string script = startSequentialRun(3) +
                             "wait Kinetics: array 1 starts at 10:10:\n"
                             "dump\n"
                             "keys Ctrl-X\n"
                             "wait Data acquisition is aborted!\n"
                             "keys Enter\n"
                             "wait DATA ACQUISITION MENU\n"
                             "dump\n"
                             "keys Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Left*2 Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--clock", "01-03-2027 10:00:00", "--kinetics-interval", "600"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 2u);
  EXPECT_TRUE(screenShows(run.dump(0), ". Hit CTRL-X to ABORT")) << run.screen;
  // No fit is offered for a run that did not take all its arrays.
  EXPECT_EQ(run.screen.find("Fit the kinetics series now"), std::string::npos) << run.screen;
}

TEST(SeriesRunE2e, ATemperatureSeriesFollowsTheCurieLaw) {
  TempDirectory drive;
  const char* temperatures[] = {"100.0", "140.0", "200.0", "250.0", "295.0"};
  std::string script = startSequentialRun(5);
  for (const char* t : temperatures)
    script += std::string("wait Set the temperature to ") + t + " K, then hit ENTER\nkeys Enter\n";
  std::string kept;  // each array's temperature offered from the run, taken with Enter
  for (int a = 0; a < 5; ++a)
    kept += "wait Temperature of array " + std::to_string(a) + " in K (Enter for " +
            std::to_string(std::stoi(temperatures[a])) + ") \nline\n";
  script += fitOfferedSeries("temperature", kept);
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string(), "--sim-sample",
                                               "nitroxide", "--sim-console", "gain=0.3",
                                               "--temperature-series", "100,140,200,250,295"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string text = reportOf(run);
  EXPECT_NE(text.find("Temperature series of arrays 0 to 4"), std::string::npos) << text;
  EXPECT_NE(text.find("0: 100 K"), std::string::npos) << text;
  // The sample follows 1/T itself: the Curie law describes the series, and a Weiss temperature
  // or a gap fitted is well below a hundredth of the lowest temperature. (Not within 3 errors of
  // 0: the peak-to-peak of a noisy line is biased up by the noise's extremes, a value or two
  // whatever the signal, which reads as a Weiss temperature of a few tenths of a kelvin.)
  EXPECT_NE(verdictOf(text, "Curie").find("the model describes the data"), std::string::npos) << text;
  double value = 0, error = 0;
  ASSERT_TRUE(figureOf(text, "Curie-Weiss", "theta", value, error)) << text;
  EXPECT_LT(std::abs(value), 1.0) << text;
  ASSERT_TRUE(figureOf(text, "Boltzmann", "E", value, error)) << text;
  EXPECT_LT(std::abs(value), 1.0) << text;
}

// The simulated line broadens as a real one does, so the width law gives back its own width.
TEST(SeriesRunE2e, AModulationSeriesKeepsEachAmplitudeInItsHeaderAndFindsTheLinesWidth) {
  TempDirectory drive;
  const char* amplitudes[] = {"0.2", "0.4", "0.7", "1.0", "1.5", "2.0", "3.0", "4.5"};
  std::string script = startSequentialRun(8);
  for (const char* g : amplitudes)
    script += std::string("wait Set the modulation amplitude to ") + g + " G, then hit ENTER\nkeys Enter\n";
  script += fitOfferedSeries("modulation", "wait Broadening the line may take, in % \nline 10\n");
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string(), "--sim-sample", "dpph",
                                               "--modulation-series", "0.2,0.4,0.7,1,1.5,2,3,4.5"});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  const std::string text = reportOf(run);
  EXPECT_NE(text.find("Modulation series of arrays 0 to 7"), std::string::npos) << text;
  // The series' quantities are the headers' modulation amplitudes: those asked for.
  const std::string shown[] = {"0.2", "0.4", "0.7", "1", "1.5", "2", "3", "4.5"};
  for (int a = 0; a < 8; ++a)
    EXPECT_NE(text.find(std::to_string(a) + ": " + shown[a] + " G "), std::string::npos) << a << "\n" << text;
  double w0 = 0, error = 0;
  ASSERT_TRUE(figureOf(text, "Width", "w0", w0, error)) << text;
  EXPECT_NEAR(w0, dpphSpecies().width_pp_g, 3 * error) << text;
  EXPECT_LT(error, 0.1 * w0) << text;
  // The line's own law, the better: its width, and its height per gauss of modulation, 204.8
  // counts a volt of the listed peak-to-peak at 1 G.
  EXPECT_NE(text.find("Lorentzian line s x the first harmonic's p-p, line width w  (the better)"),
            std::string::npos) << text;
  double w = 0, s = 0, sError = 0;
  ASSERT_TRUE(figureOf(text, "Lorentzian line", "w", w, error)) << text;
  EXPECT_NEAR(w, dpphSpecies().width_pp_g, 3 * error) << text;
  ASSERT_TRUE(figureOf(text, "Lorentzian line", "s", s, sError)) << text;
  EXPECT_NEAR(s, 204.8 * dpphSpecies().amplitude_v, 3 * sError) << text;
  EXPECT_NE(verdictOf(text, "Lorentzian line").find("the model describes the data"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavi
