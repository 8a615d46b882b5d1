// Plotting from the main menu, driven by key scripts as an operator would: the plot settings,
// a plot on the emulated pen plotter, a plot into a file, and recorder plots.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/workspace.h"
#include "plotting/hpgl_stream.h"
#include "rigs/e2e_support.h"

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
    "keys Down Down Down Left Enter\n" +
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
                                      {"--plotter", capture.string(), "--plot-picture",
                                       (dir / "page.png").string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 1u);
  EXPECT_EQ(run.dump(0)[0], "PLOT MENU");
  // The emulated plotter drew the plot it received: a letter-size page with the pen's ink on it.
  png_image page{};
  page.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&page, (dir / "page.png").c_str())) << run.errors;
  page.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(page));
  ASSERT_TRUE(png_image_finish_read(&page, nullptr, grey.data(), 0, nullptr));
  EXPECT_EQ(std::max(page.width, page.height), 1100u);
  EXPECT_GT(std::count_if(grey.begin(), grey.end(), [](uint8_t v) { return v < 128; }), 2000);

  Workspace ws = startupWorkspace();
  ws.Plotting.XAxisLabel = "Time (s)";
  ws.Plotting.YAxisLabel = "Signal";
  EXPECT_EQ(readFile(capture), "\r\n" + hpglStream(ws, 0).bytes);
  fs::remove_all(dir);
}

// Six pens and the big paper, then type Other: the plot goes into the WRITE path.
TEST(PlottingE2e, PlotterTypeOtherWritesAFile) {
  const fs::path dir = freshDirectory("plotting_e2e_other");
  const HeadlessRun run = runHeadless(startupToMainMenu() + kOpenPlotMenu +
                                          "keys Right*3 Enter\n"  // " # of pens="
                                          "wait # of pens=  6\n"
                                          "keys Left Enter\n"  // " Plotter is "
                                          "wait Plotter is Other\n"
                                          "keys Right Right Enter\n"  // " Paper "
                                          "wait Paper 11 X 17\n"
                                          "dump\n"
                                          "keys Left*4 Enter\n"  // " PLOT this array"
                                          "wait Plot written to\n"
                                          "dump\n"
                                          "keys Enter\n"
                                          "wait PLOT MENU\n" +
                                          kLeaveFromPlotItem,
                                      {"--drive", "B=" + dir.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 2u);
  const auto menu = run.dump(0);
  EXPECT_EQ(menu[2].substr(0, 36), " Plotter is Other         # of pens=");
  EXPECT_EQ(menu[2].substr(50), " Paper 11 X 17");
  EXPECT_EQ(run.dump(1)[0], "Plot written to B:\\PLOT00.PLT");
  EXPECT_EQ(run.dump(1)[1], " Hit ENTER to continue.");

  Workspace ws = startupWorkspace();
  ws.Plotting.PenCount = 6;
  ws.Plotting.PlotterType = kOtherPlotter;
  ws.Plotting.Paper = kPaperB;
  const std::string plot = readFile(dir / "PLOT00.PLT");
  EXPECT_EQ(plot, hpglStream(ws, 0).bytes);
  EXPECT_NE(plot.find("PS" + std::string(13, ' ') + "1" + std::string(12, ' ') + ";\r\n"),
            std::string::npos);
  fs::remove_all(dir);
}

// The start-up with the Bruker family chosen on the array-size screen (1024 points).
std::string startupWithBruker() {
  std::string script = startupToMainMenu();
  const std::string arraySize = "wait CONTINUE ON\nkeys Left Enter\n";
  script.replace(script.find(arraySize), arraySize.size(),
                 "wait CONTINUE ON\nkeys Enter\nwait 1024\nkeys Left Enter\n");
  return script;
}

// From the main menu's first item to the recorder plot of array 0.
const char* kRecorderPlotOfArrayZero =
    "keys Right Enter\n"
    "wait PLOTTER MENU\n"
    "keys Right Enter\n"  // " Spectrometer plotter"
    "wait Input the destination array number\n"
    "line 0\n";
// From " Spectrometer plotter" out of the program.
const std::string kLeaveFromRecorderItem =
    "keys Left Left Enter\nwait MAIN MENU\nkeys Down Down Down Left Enter\n" + confirmExitAndEnd();

TEST(PlottingE2e, BrukerRecorderPlotToTheEndAndStopped) {
  struct Case {
    const char* keys;  // once the plot has started
    const char* lastLine;
  };
  const Case cases[] = {
      {"", ""},
      {"sleep 7\nkeys Ctrl-X\nwait Key hit during plot\ndump\nkeys Enter\n", "Key hit during plot"},
  };
  for (const Case& c : cases) {
    const HeadlessRun run = runHeadless(startupWithBruker() + kRecorderPlotOfArrayZero +
                                        "wait Hit CTRL-X to abort\ndump\n" + c.keys +
                                        "wait PLOTTER MENU\ndump\n" + kLeaveFromRecorderItem);
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    ASSERT_GE(run.dumpCount(), 2u) << run.screen;
    EXPECT_EQ(run.dump(0)[0], "Plotting data in array  0  to Bruker");
    EXPECT_EQ(run.dump(0)[1], "Hit CTRL-X to abort");
    const bool stopped = *c.lastLine != '\0';
    if (stopped) {
      EXPECT_EQ(run.dump(1)[2], c.lastLine);
    }
    EXPECT_EQ(run.dump(stopped ? 2 : 1)[0], "PLOTTER MENU");
  }
}

TEST(PlottingE2e, VarianRecorderPlotStoppedWhileWaitingForTheScan) {
  const HeadlessRun run = runHeadless(startupToMainMenu() + kRecorderPlotOfArrayZero +
                                      "wait Spectrometer returning to start new scan\n"
                                      "dump\n"
                                      "keys Ctrl-X\n"
                                      "wait ABORTING PLOT\n"
                                      "dump\n"
                                      "keys Enter\n"
                                      "wait PLOTTER MENU\n" +
                                      kLeaveFromRecorderItem);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 2u);
  EXPECT_EQ(run.dump(0)[0], "Plotting data in array  0  to Varian");
  EXPECT_EQ(run.dump(0)[2], "Spectrometer returning to start new scan");
  EXPECT_EQ(run.dump(1)[0], "ABORTING PLOT - CTRL-X hit during plot");
}

// On the simulated spectrometer, with no internal scan run before, the Varian recorder plot
// waits for the scan the operator starts at the console and draws to its end.
TEST(PlottingE2e, VarianRecorderPlotDrawsOnTheScanTheOperatorStarts) {
  const HeadlessRun run = runHeadless(startupToMainMenu() + kRecorderPlotOfArrayZero +
                                      "wait Spectrometer returning to start new scan\n"
                                      "wait PLOTTER MENU\n"
                                      "dump\n" +
                                      kLeaveFromRecorderItem);
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  EXPECT_EQ(run.dump(0)[0], "PLOTTER MENU");
  EXPECT_EQ(run.screen.find("Device not ready"), std::string::npos) << run.screen;
}

}  // namespace
}  // namespace tavi
