// The EPR ANALYSIS MENU in a real window on a virtual X server: the operator's keys reach an
// operation's questions and its report, and the menu again, as the side panel tells.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "rigs/program_window.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

TEST(AnalysisWindow, SignalToNoiseFromTheMainMenuInTheWindow) {
  ProgramWindow program("tavi-analysis-window");
  if (!program.skip.empty()) GTEST_SKIP() << program.skip;
  ASSERT_TRUE(program.start()) << "no window: " << program.errors();
  Child& tavi = program.tavi;
  const auto step = [&](const std::string& shown, const std::vector<const char*>& keys) {
    return program.step(shown, keys);
  };
  ASSERT_TRUE(program.toMainMenu());
  ASSERT_TRUE(step("MAIN MENU", {"Left", "Return"}));  // around to " EPR analysis"
  ASSERT_TRUE(step("EPR ANALYSIS MENU", {"Right", "Right", "Right", "Return"}));
  ASSERT_TRUE(step("Input the source array number", {"0", "Return"}));
  ASSERT_TRUE(step("First point of the noise region", {"minus", "1", "Return"}));
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));  // the report
  ASSERT_TRUE(step("EPR ANALYSIS MENU", {}));
  EXPECT_FALSE(tavi.ended()) << program.errors();
}

// A data file of the system's layout: a broad line of 1000 points on the field axis 3350 G,
// 100 G at 9.4 GHz, in the window's drive B:.
void writeBroadLine(const std::filesystem::path& file) {
  const ArrayHeader h = synthetic::headerOf(3350, 100, 1000, 9.4);
  const synthetic::Spectrum s =
      synthetic::spectrum(h, {{LineShape::gaussian, 3350, 20, 4e5, 0}}, 5, 3);
  std::ofstream out(file, std::ios::binary);
  out << "FLS\r\n 999 \r\n"
      << "Tester                                  ,01-03-2027          ,12:00:00            \r\n"
      << " 3350          100           20000         200           1             90            9.4"
         "           2             TE102               \r\n"
      << "A broad line" << std::string(68, ' ') << "\r\n";
  for (int16_t v : s.samples) out << (v < 0 ? "" : " ") << v << " \r\n";
}

// A hyperfine fit of 85 x 85 lines over 1000 points runs while the panel says its iteration;
// two closes of the window end the program then, without waiting for the fit.
TEST(AnalysisWindow, AConfirmedCloseDuringAFitEndsTheProgram) {
  ProgramWindow program("tavi-fit-close");
  if (!program.skip.empty()) GTEST_SKIP() << program.skip;
  writeBroadLine(program.sandbox.dir / "data" / "BROAD.FLS");
  ASSERT_TRUE(program.start()) << "no window: " << program.errors();
  XClient& x = *program.x;
  const XWindowId w = program.window;
  Child& tavi = program.tavi;
  const auto step = [&](const std::string& shown, const std::vector<const char*>& keys) {
    return program.step(shown, keys);
  };
  ASSERT_TRUE(program.toMainMenu());
  ASSERT_TRUE(step("MAIN MENU", {"Right", "Right", "Return"}));
  ASSERT_TRUE(step("FILE MENU", {"Right", "Right", "Right", "Return"}));  // " Read data"
  ASSERT_TRUE(step("Hit ENTER", {"Return"}));
  ASSERT_TRUE(step("NAME alone reads the data file", {"B", "R", "O", "A", "D", "Return"}));
  ASSERT_TRUE(step("Input the destination array", {"0", "Return"}));
  ASSERT_TRUE(step("Hit RETURN to load files", {"Return"}));
  ASSERT_TRUE(step("Hit ENTER to continue.", {"Return"}));
  ASSERT_TRUE(step("FILE MENU", {"Left", "Left", "Left", "Left", "Return"}));
  ASSERT_TRUE(step("MAIN MENU", {"Up", "Left", "Return"}));  // item 3, then around to item 11
  ASSERT_TRUE(step("EPR ANALYSIS MENU", {"Right", "Return"}));
  ASSERT_TRUE(step("Input the source array number", {"0", "Return"}));
  ASSERT_TRUE(step("Number of groups", {"2", "Return"}));
  ASSERT_TRUE(step("number of nuclei", {"1", "2", "Return"}));
  ASSERT_TRUE(step("nuclear spin I", {"3", "period", "5", "Return"}));
  ASSERT_TRUE(step("start value of a", {"0", "period", "5", "Return"}));
  ASSERT_TRUE(step("number of nuclei", {"1", "2", "Return"}));
  ASSERT_TRUE(step("nuclear spin I", {"3", "period", "5", "Return"}));
  ASSERT_TRUE(step("start value of a", {"0", "period", "3", "Return"}));
  ASSERT_TRUE(step("Line shape", {"3", "Return"}));
  ASSERT_TRUE(step("Array for the fitted curve", {"minus", "1", "Return"}));
  ASSERT_TRUE(step("Array for the residual", {"minus", "1", "Return"}));
  ASSERT_TRUE(waitUntil([&] { return tavi.ended() || program.panel().find("Fitting: iteration") != std::string::npos; }))
      << program.panel();
  ASSERT_FALSE(tavi.ended()) << program.errors();
  const auto closed = std::chrono::steady_clock::now();
  sendCloseRequest(x, w);
  ASSERT_TRUE(waitUntil([&] { return tavi.ended() || windowTitle(x, w).starts_with("TAVI - close again"); }))
      << "the first close was not taken in";
  sendCloseRequest(x, w);
  ASSERT_TRUE(waitUntil([&] { return tavi.ended(); })) << "two closes did not end the program during the fit";
  // Said, not asserted: how long the close took.
  std::printf("the program ended %.2f s after the first close\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
  EXPECT_TRUE(WIFEXITED(tavi.status) && WEXITSTATUS(tavi.status) == 0)
      << "wait status " << tavi.status << ": " << program.errors();
}

}  // namespace
}  // namespace tavi
