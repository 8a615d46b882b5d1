// Plotting from the main menu, driven by key scripts as an operator would: the plot settings,
// a plot on the emulated pen plotter, a plot into a file, and recorder plots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/workspace.h"
#include "e2e_support.h"
#include "plotting/hpgl_stream.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;

// From the main menu's first item into the PLOT MENU, on " PLOT this array".
const char* kOpenPlotMenu =
    "keys Right Enter\n"
    "wait PLOTTER MENU\n"
    "keys Enter\n"
    "wait PLOT MENU\n";
// From " PLOT this array" back to the main menu (on " Plot Menu"), then out of the program.
const std::string kLeaveFromPlotItem =
    "keys Left Enter\n"
    "wait PLOTTER MENU\n"
    "keys Left Enter\n"
    "wait MAIN MENU\n"
    "keys Down Down Enter\n" +
    confirmExitAndEnd();

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh directory for one test.
fs::path freshDirectory(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The workspace a session starts with: 32 arrays of 1000 points.
Workspace startupWorkspace() {
  Workspace ws;
  initialiseWorkspace(ws, "Tester");
  return ws;
}

TEST(PlottingE2e, TitlesThenAPlotOnThePenPlotter) {
  const fs::path dir = freshDirectory("plotting_e2e_pen");
  const fs::path capture = dir / "plotter.plt";
  const HeadlessRun run = runHeadless(startupToMainMenu() + kOpenPlotMenu +
                                          "keys Right*9 Enter\n"  // " Enter axes titles"
                                          "wait Enter NEW X axis label\n"
                                          "line Time (s)\n"
                                          "wait Enter NEW Y axis label\n"
                                          "line Signal\n"
                                          "wait PLOT MENU\n"
                                          "keys Up Up Up Enter\n"  // " PLOT this array"
                                          "wait PLOT MENU\n"
                                          "dump\n" +
                                          kLeaveFromPlotItem,
                                      {"--plotter", capture.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 1u);
  EXPECT_EQ(run.dump(0)[0], "PLOT MENU");

  Workspace ws = startupWorkspace();
  ws.Plotting.XAxisLabel = "Time (s)";
  ws.Plotting.YAxisLabel = "Signal";
  EXPECT_EQ(readFile(capture), "\r\n" + hpglStream(ws, 0).bytes);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavi
